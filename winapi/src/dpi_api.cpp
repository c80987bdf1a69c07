// Per-thread DPI awareness. The simulated screen has no scaling, so it changes no coordinate.
#include "kernel_object.h"
#include "winapi/dpi.h"

namespace {

thread_local DPI_AWARENESS_CONTEXT awareness = DPI_AWARENESS_CONTEXT_UNAWARE;

}  // namespace

DPI_AWARENESS_CONTEXT SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) {
  // The defined contexts are -1 to -5.
  const auto value = reinterpret_cast<intptr_t>(context);
  if (value > -1 || value < -5) {
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, DPI_AWARENESS_CONTEXT{nullptr});
  }
  DPI_AWARENESS_CONTEXT previous = awareness;
  awareness = context;
  return previous;
}
