/*
 * Starts and stops the process-wide usrsctp stack by counting users, and maps numeric ids to
 * transports for its callbacks. One mutex guards the count and the running state, another the
 * registry, so that the stack's threads can still look up transports while a shutdown waits under
 * the first.
 */
#include "sctp_stack.hpp"
#include "log.hpp"
#include "sctp_transport.hpp"

#include <usrsctp.h>

#include <chrono>
#include <map>
#include <thread>

namespace rtc::impl {

namespace {

std::mutex gStackMutex;
int gUsers = 0;
bool gPreloaded = false;
bool gRunning = false; // also after a shutdown that gave up: the stack must not start twice

std::mutex gRegistryMutex;
std::map<uintptr_t, weak_ptr<SctpTransport>> gRegistry;
// Ids count up from 1 and are not handed out again, so a late packet cannot reach a newer
// transport.
uintptr_t gNextId = 1;

// The address usrsctp hands back is the registered id, not a real pointer. Find returns a strong
// reference, which keeps the transport alive during output().
int ConnOutput(void *addr, void *buffer, size_t length, uint8_t, uint8_t) {
	auto transport = SctpStack::Find(reinterpret_cast<uintptr_t>(addr));
	if (!transport) return -1;
	return transport->output(static_cast<const byte *>(buffer), length) ? 0 : -1;
}

void Start() {
	usrsctp_init(0, ConnOutput, nullptr);
	usrsctp_sysctl_set_sctp_ecn_enable(0);
	usrsctp_sysctl_set_sctp_pr_enable(1);
	usrsctp_sysctl_set_sctp_asconf_enable(0);
	usrsctp_sysctl_set_sctp_auth_enable(1); // stream reconfiguration needs AUTH
	usrsctp_sysctl_set_sctp_reconfig_enable(1);
	usrsctp_sysctl_set_sctp_nrsack_enable(0);
	usrsctp_sysctl_set_sctp_delayed_sack_time_default(20);
	usrsctp_sysctl_set_sctp_max_burst_default(10);
	usrsctp_sysctl_set_sctp_init_rto_max_default(10000);
	usrsctp_sysctl_set_sctp_rto_min_default(200);
	usrsctp_sysctl_set_sctp_rto_initial_default(1000);
	usrsctp_sysctl_set_sctp_heartbeat_interval_default(10000);
	usrsctp_sysctl_set_sctp_sendspace(1024 * 1024);
	usrsctp_sysctl_set_sctp_recvspace(1024 * 1024);
}

// False when the stack is still running.
bool Stop() {
	// Closed sockets are freed by the stack's own timer; finishing fails until they are gone.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (usrsctp_finish() != 0) {
		if (std::chrono::steady_clock::now() > deadline) {
			RTC_LOG(Warning) << "SCTP stack still busy, left running";
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

} // namespace

void SctpStack::Acquire() {
	std::lock_guard lock(gStackMutex);
	if (gUsers++ == 0 && !gRunning) {
		Start();
		gRunning = true;
	}
}

// The last user may wait here for about five seconds with gStackMutex held, blocking Acquire
// meanwhile. If Stop gives up, gRunning stays true, so the next Acquire reuses the stack and the
// next last Release tries again.
void SctpStack::Release() {
	std::lock_guard lock(gStackMutex);
	if (--gUsers == 0) gRunning = !Stop();
}

void SctpStack::Preload() {
	{
		std::lock_guard lock(gStackMutex);
		if (gPreloaded) return;
		gPreloaded = true;
	}
	// Preloading counts as one ordinary user. The lock is released first because Acquire takes the
	// same non-recursive mutex.
	Acquire();
}

void SctpStack::Cleanup() {
	{
		std::lock_guard lock(gStackMutex);
		if (!gPreloaded) return;
		gPreloaded = false;
	}
	Release();
}

uintptr_t SctpStack::Register(weak_ptr<SctpTransport> transport) {
	std::lock_guard lock(gRegistryMutex);
	const uintptr_t id = gNextId++;
	gRegistry.emplace(id, std::move(transport));
	return id;
}

void SctpStack::Unregister(uintptr_t id) {
	std::lock_guard lock(gRegistryMutex);
	gRegistry.erase(id);
}

shared_ptr<SctpTransport> SctpStack::Find(uintptr_t id) {
	std::lock_guard lock(gRegistryMutex);
	const auto it = gRegistry.find(id);
	return it == gRegistry.end() ? nullptr : it->second.lock();
}

} // namespace rtc::impl
