// Per-thread DPI awareness, which decides whether window rectangles are physical pixels.
#pragma once

#include "winapi/window_types.h"

#ifndef _WIN32

struct DPI_AWARENESS_CONTEXT__;
typedef DPI_AWARENESS_CONTEXT__* DPI_AWARENESS_CONTEXT;

#define DPI_AWARENESS_CONTEXT_UNAWARE (reinterpret_cast<DPI_AWARENESS_CONTEXT>(-1))
#define DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 (reinterpret_cast<DPI_AWARENESS_CONTEXT>(-4))

WINAPI_API DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context);

#endif
