// The Core Audio objects over the simulated render endpoint.
#pragma once

#include "winapi/audio.h"

namespace winapi_impl {

HRESULT CreateDeviceEnumerator(REFIID iid, void** object);

}  // namespace winapi_impl
