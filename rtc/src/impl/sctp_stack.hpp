#pragma once

#include "common.hpp"

namespace rtc::impl {

class SctpTransport;

// usrsctp is one stack per process with its own threads: it runs while a transport needs it (or
// from Preload() to Cleanup()) and is shut down, its threads with it, once none does. Transports are
// known to it by number, so that a packet or an upcall for a transport that is gone finds nothing.
class SctpStack {
public:
	static void Acquire();
	static void Release();
	static void Preload();
	static void Cleanup();

	static uintptr_t Register(weak_ptr<SctpTransport> transport);
	static void Unregister(uintptr_t id);
	static shared_ptr<SctpTransport> Find(uintptr_t id);
};

} // namespace rtc::impl
