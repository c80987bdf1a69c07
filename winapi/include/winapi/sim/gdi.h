// What the simulated GDI holds, so that a test can see that no object outlives its use.
#pragma once

#include "winapi/gdi.h"

// Device contexts not yet released or deleted, plus bitmaps not yet deleted.
WINAPI_API LONG WinSim_GdiObjectCount(void);
