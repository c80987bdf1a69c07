// The substitute editor host: every part the managed side would drive, on one main loop ticking
// at the editor's frame rate.
#pragma once

#include <atomic>
#include <string>

#include "host_options.h"

namespace demo_host {

// Runs until stop is set, then stops everything it started. 0 after a clean run, 1 when something
// could not start (the reason is logged).
int RunHost(const HostOptions& options, const std::atomic<bool>& stop);

}  // namespace demo_host
