/*
 * Counts live tokens under one mutex and runs SctpStack::Cleanup() when the count is zero: on the
 * calling thread if it is zero already, else on a detached thread woken by the last token's
 * destructor.
 */
#include "lifetime.hpp"
#include "sctp_stack.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace rtc::impl {

namespace {

struct State {
	std::mutex mutex;
	std::condition_variable gone;
	size_t live = 0;
	optional<std::shared_future<void>> pending;
};

// Never destroyed: a cleanup thread may still wait on it when the process exits.
State &TheState() {
	static State *state = new State;
	return *state;
}

} // namespace

LifetimeToken::LifetimeToken() {
	auto &state = TheState();
	std::lock_guard lock(state.mutex);
	++state.live;
}

LifetimeToken::~LifetimeToken() {
	auto &state = TheState();
	std::lock_guard lock(state.mutex);
	if (--state.live == 0) state.gone.notify_all();
}

std::shared_future<void> CleanupWhenAllGone() {
	auto &state = TheState();
	std::unique_lock lock(state.mutex);
	// A caller that comes while a cleanup is pending shares its future, so no second thread is
	// started.
	if (state.pending) return *state.pending;
	std::promise<void> done;
	auto future = done.get_future().share();
	if (state.live == 0) {
		lock.unlock();
		SctpStack::Cleanup();
		done.set_value();
		return future;
	}
	state.pending = future;
	std::thread([&state, done = std::move(done)]() mutable {
		pthread_setname_np(pthread_self(), "rtc-cleanup");
		std::unique_lock lock(state.mutex);
		state.gone.wait(lock, [&] { return state.live == 0; });
		lock.unlock();
		SctpStack::Cleanup();
		lock.lock();
		// Cleared before the future becomes ready, so a caller woken by it can ask for a new
		// cleanup.
		state.pending.reset();
		lock.unlock();
		done.set_value_at_thread_exit();
	}).detach();
	return future;
}

} // namespace rtc::impl
