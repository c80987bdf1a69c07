// The H.264 encoder transform over OpenH264: NV12 in, constrained baseline Annex B out.
#pragma once

#include "winapi/mftransform.h"

namespace winapi_impl {

HRESULT CreateH264EncoderTransform(IMFTransform** transform);

}  // namespace winapi_impl
