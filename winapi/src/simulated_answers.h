// How windows of the simulation, which no thread serves, answer messages sent to them.
#pragma once

#include "winapi/messages.h"

namespace winapi_impl {

// Counts the message; true when the window answers within milliseconds (INFINITE: no limit).
bool AwaitSimulatedAnswer(HWND window, DWORD milliseconds);

}  // namespace winapi_impl
