// COM's per-thread initialisation and the classes CoCreateInstance can make.
#include "audio_client.h"
#include "winapi/com.h"

namespace {

thread_local int initialisations = 0;

}  // namespace

HRESULT CoInitializeEx(LPVOID /*reserved*/, DWORD /*model*/) {
  // Only the thread's first call gives S_OK; nested calls give S_FALSE but still count, so each
  // needs its own CoUninitialize.
  return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize(void) {
  // Surplus calls stop at zero. A negative count would pass the check in CoCreateInstance.
  if (initialisations > 0) --initialisations;
}

HRESULT CoCreateInstance(REFGUID classId, IUnknown* outer, DWORD /*context*/, REFIID iid,
                         LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (initialisations == 0) return CO_E_NOTINITIALIZED;
  if (outer) return static_cast<HRESULT>(0x80040110L);  // CLASS_E_NOAGGREGATION
  if (classId == CLSID_MMDeviceEnumerator) return winapi_impl::CreateDeviceEnumerator(iid, object);
  return REGDB_E_CLASSNOTREG;
}
