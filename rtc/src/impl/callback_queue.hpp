#pragma once

#include "common.hpp"

#include <condition_variable>
#include <deque>
#include <thread>

namespace rtc::impl {

// The one thread on which a peer connection runs its user callbacks, in the order they were posted.
// Callbacks never run inside a call of the user, so they may take the user's locks and call back into
// the connection freely. stop() drops what is still queued and lets the thread end by itself; it
// does not wait for a callback that is running, since the caller may hold a lock that it takes.
class CallbackQueue {
public:
	static shared_ptr<CallbackQueue> Start();
	~CallbackQueue();

	void post(std::function<void()> task);
	void stop();
	bool onQueueThread() const;

private:
	CallbackQueue() = default;
	static void Run(shared_ptr<CallbackQueue> queue);

	mutable std::mutex mMutex;
	std::condition_variable mCondition;
	std::deque<std::function<void()>> mTasks;
	bool mStopping = false;
	std::thread::id mThreadId;
};

} // namespace rtc::impl
