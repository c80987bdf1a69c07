#include "callback_queue.hpp"
#include "lifetime.hpp"
#include "log.hpp"

#include <openssl/crypto.h>
#include <pthread.h>

#include <exception>
#include <thread>

namespace rtc::impl {

shared_ptr<CallbackQueue> CallbackQueue::Start() {
	shared_ptr<CallbackQueue> queue(new CallbackQueue());
	std::thread thread(&CallbackQueue::Run, queue);
	{
		std::lock_guard lock(queue->mMutex);
		queue->mThreadId = thread.get_id();
	}
	thread.detach();
	return queue;
}

CallbackQueue::~CallbackQueue() = default;

void CallbackQueue::Run(shared_ptr<CallbackQueue> queue) {
	const LifetimeToken lifetime;
	pthread_setname_np(pthread_self(), "rtc-callback");
	std::unique_lock lock(queue->mMutex);
	while (true) {
		queue->mCondition.wait(lock, [&] { return queue->mStopping || !queue->mTasks.empty(); });
		if (queue->mTasks.empty()) break;
		auto task = std::move(queue->mTasks.front());
		queue->mTasks.pop_front();
		lock.unlock();
		try {
			task();
		} catch (const std::exception &e) {
			RTC_LOG(Error) << "Callback threw: " << e.what();
		} catch (...) {
			RTC_LOG(Error) << "Callback threw an unknown exception";
		}
		task = nullptr; // release what it captured outside the lock
		lock.lock();
	}
	lock.unlock();
	// Callbacks may have sent, and so used OpenSSL, on this thread: free its per-thread state now,
	// as the thread is detached and may still be ending when the process exits.
	OPENSSL_thread_stop();
}

void CallbackQueue::post(std::function<void()> task) {
	std::lock_guard lock(mMutex);
	if (mStopping) return;
	mTasks.push_back(std::move(task));
	mCondition.notify_one();
}

void CallbackQueue::stop() {
	std::deque<std::function<void()>> dropped;
	{
		std::lock_guard lock(mMutex);
		mStopping = true;
		std::swap(dropped, mTasks);
		mCondition.notify_one();
	}
	// What the tasks hold is released here, outside the lock.
}

bool CallbackQueue::onQueueThread() const { return std::this_thread::get_id() == mThreadId; }

} // namespace rtc::impl
