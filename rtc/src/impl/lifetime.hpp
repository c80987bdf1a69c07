#pragma once

#include "common.hpp"

#include <future>

namespace rtc::impl {

// Held by everything Cleanup() waits for: connections, channels, tracks, transports and the layer's
// threads. Declared first in a class, so that it goes last.
class LifetimeToken {
public:
	LifetimeToken();
	~LifetimeToken();
	LifetimeToken(const LifetimeToken &) = delete;
	LifetimeToken &operator=(const LifetimeToken &) = delete;
};

// Ready once no token is left and the process-wide resources are released, on a thread that ends
// as it makes the future ready.
std::shared_future<void> CleanupWhenAllGone();

} // namespace rtc::impl
