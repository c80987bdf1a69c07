// DeleteObject for every kind of GDI object the simulation hands out.
#include "kernel_object.h"
#include "region.h"

BOOL DeleteObject(HGDIOBJ object) {
  if (winapi_impl::TakeRegion(static_cast<HRGN>(object))) return TRUE;
  return winapi_impl::Fail(ERROR_INVALID_HANDLE, FALSE);
}
