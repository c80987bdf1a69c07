// The Win32 error that stands for a POSIX errno value in file and pipe calls.
#pragma once

#include "winapi/base.h"

namespace winapi_impl {

DWORD ErrorFromErrno(int error);

}  // namespace winapi_impl
