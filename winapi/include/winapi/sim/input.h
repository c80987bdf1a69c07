// What SendInput was given on the simulated desktop, for tests to read.
#pragma once

#include "winapi/input.h"

// Takes up to capacity of the oldest records sent, in order; how many were taken. The newest 10000
// records are kept.
WINAPI_API int WinSim_TakeSentInput(INPUT* inputs, int capacity);
