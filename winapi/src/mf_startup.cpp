// Media Foundation start-up. Nothing needs starting here; the version check and a failure that
// tests can ask for are what callers can observe.
#include <atomic>

#include "winapi/mediafoundation.h"
#include "winapi/sim/mediafoundation.h"

namespace {
std::atomic<HRESULT> nextStartupFailure{S_OK};
}

HRESULT MFStartup(ULONG version, DWORD /*flags*/) {
  if (version != MF_VERSION) return MF_E_BAD_STARTUP_VERSION;
  return nextStartupFailure.exchange(S_OK);
}

void MFSim_FailNextStartup(HRESULT result) { nextStartupFailure = result; }
