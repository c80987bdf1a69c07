#pragma once

#include "common.hpp"
#include "configuration.hpp"
#include "lifetime.hpp"

#include <shared_mutex>
#include <thread>

typedef struct _NiceAgent NiceAgent;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;

namespace rtc::impl {

// One ICE stream with one component (BUNDLE and rtcp-mux), on libnice. It owns the connection's
// network thread: libnice, and everything fed by what it receives (DTLS, SCTP input, timers), runs
// there. The callbacks run on that thread.
class IceTransport {
public:
	static constexpr size_t kMaxRemoteCandidates = 25; // what the agent takes, at the most
	enum class State { New, Gathering, Checking, Connected, Failed };

	struct Callbacks {
		std::function<void(string candidate)> localCandidate; // "candidate:..." without "a="
		std::function<void()> gatheringDone;
		std::function<void(State state)> stateChange;
		std::function<void(const byte *data, size_t size)> receive;
	};

	// ICE servers are resolved when gathering starts; one that cannot be is left out.
	IceTransport(const Configuration &config, Callbacks callbacks);
	~IceTransport(); // stops the thread

	void stop();

	string localUfrag() const { return mUfrag; }
	string localPwd() const { return mPwd; }
	void setLocalCredentials(const string &ufrag, const string &pwd);

	void setControlling(bool controlling);
	void setRemoteCredentials(const string &ufrag, const string &pwd);
	// Throws std::invalid_argument when libnice cannot parse it.
	void addRemoteCandidate(const string &candidate);
	void remoteGatheringDone();
	void gather(const std::vector<IceServer> &extraServers = {});

	bool send(const byte *data, size_t size);

	// Runs a task on the network thread, after what is already queued there.
	void post(std::function<void()> task);
	// Runs a task on the network thread after the delay; cancelled by stop().
	void postDelayed(unsigned int milliseconds, std::function<void()> task);
	bool onNetworkThread() const;

	optional<string> localAddress() const;
	optional<string> remoteAddress() const;
	// The candidate lines, without "a=", of the selected pair: local, then remote.
	optional<std::pair<string, string>> selectedPair() const;

private:
	LifetimeToken mLifetime; // first, so that it goes last
	void addServers(const std::vector<IceServer> &servers);
	void attach(GSource *source, std::function<void()> task);
	static void OnCandidate(NiceAgent *agent, void *candidate, void *self);
	static void OnGatheringDone(NiceAgent *agent, unsigned int stream, void *self);
	static void OnComponentState(NiceAgent *agent, unsigned int stream, unsigned int component,
								 unsigned int state, void *self);
	static void OnReceive(NiceAgent *agent, unsigned int stream, unsigned int component,
						  unsigned int size, char *data, void *self);

	Callbacks mCallbacks;
	GMainContext *mContext = nullptr;
	GMainLoop *mLoop = nullptr;
	mutable std::shared_mutex mAgentMutex; // sending threads against the agent's release
	NiceAgent *mAgent = nullptr;
	unsigned int mStream = 0;
	string mUfrag, mPwd;
	std::vector<IceServer> mServers; // until gathering starts
	bool mStunSet = false;
	std::thread mThread;
	std::mutex mStopMutex;
	bool mStopped = false;
};

} // namespace rtc::impl
