/*
 * Runs one libnice agent on a GLib main loop that has a thread of its own, and passes candidates,
 * states and datagrams from it to the callbacks. Most changes to the agent are posted as tasks to
 * that loop, while sending, parsing, setting local credentials and address queries use it directly
 * under a shared lock. gather() hands over the servers and starts gathering; stop() releases the
 * agent in a last task under the exclusive lock, then joins the thread. After that mAgent is null,
 * which is what late callers and tasks check.
 */
#include "ice_transport.hpp"
#include "log.hpp"

#include <agent.h>
#include <netdb.h>
#include <pthread.h>

#include <shared_mutex>
#include <stdexcept>

namespace rtc::impl {

// The header repeats libnice's limit so that its users need not include agent.h; a libnice with a
// different limit stops the build here.
static_assert(IceTransport::kMaxRemoteCandidates == NICE_AGENT_MAX_REMOTE_CANDIDATES);

namespace {

// Blocks while DNS answers and keeps just the first address found, IPv4 or IPv6. The port only
// fills the service argument and is not part of the result.
optional<string> ResolveNumeric(const string &host, uint16_t port) {
	addrinfo hints{};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_DGRAM;
	hints.ai_flags = AI_NUMERICSERV;
	addrinfo *result = nullptr;
	const string service = std::to_string(port);
	if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) != 0 || !result) return nullopt;
	char address[NI_MAXHOST];
	const int rc = getnameinfo(result->ai_addr, result->ai_addrlen, address, sizeof(address),
							   nullptr, 0, NI_NUMERICHOST);
	freeaddrinfo(result);
	if (rc != 0) return nullopt;
	return string(address);
}

NiceRelayType RelayTypeOf(IceServer::RelayType type) {
	switch (type) {
	case IceServer::RelayType::TurnTcp: return NICE_RELAY_TYPE_TURN_TCP;
	case IceServer::RelayType::TurnTls: return NICE_RELAY_TYPE_TURN_TLS;
	default: return NICE_RELAY_TYPE_TURN_UDP;
	}
}

// Boxes a std::function on the heap, since a GLib callback carries a single pointer.
struct Task {
	std::function<void()> run;
};

// Returning G_SOURCE_REMOVE makes each source fire once; a timeout would otherwise repeat at its
// interval.
gboolean RunTask(gpointer data) {
	static_cast<Task *>(data)->run();
	return G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, whether or not it ran, so a cancelled task is
// freed too.
void FreeTask(gpointer data) { delete static_cast<Task *>(data); }

} // namespace

// The thread starts last: the agent, its stream and the handlers are complete before the loop can
// dispatch anything.
IceTransport::IceTransport(const Configuration &config, Callbacks callbacks)
	: mCallbacks(std::move(callbacks)) {
	mContext = g_main_context_new();
	mLoop = g_main_loop_new(mContext, FALSE);
	mAgent =
		nice_agent_new_full(mContext, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_ICE_TRICKLE);
	g_object_set(G_OBJECT(mAgent), "ice-tcp", config.enableIceTcp ? TRUE : FALSE, "ice-udp", TRUE,
				 "force-relay", config.iceTransportPolicy == TransportPolicy::Relay ? TRUE : FALSE,
				 nullptr);
	// No port mapping through UPnP routers: it needs its own threads and multicast discovery, and
	// the STUN and TURN servers of the configuration are what reaches beyond the local network.
	if (g_object_class_find_property(G_OBJECT_GET_CLASS(mAgent), "upnp"))
		g_object_set(G_OBJECT(mAgent), "upnp", FALSE, nullptr);
	// The stream's one component has number 1, the literal passed to the libnice calls below.
	mStream = nice_agent_add_stream(mAgent, 1);
	// The full range 1024 to 65535 counts as no restriction and is not passed on; 50000 to 50100,
	// for example, is.
	if (config.portRangeBegin != 1024 || config.portRangeEnd != 65535)
		nice_agent_set_port_range(mAgent, mStream, 1, config.portRangeBegin, config.portRangeEnd);

	gchar *ufrag = nullptr, *pwd = nullptr;
	nice_agent_get_local_credentials(mAgent, mStream, &ufrag, &pwd);
	mUfrag = ufrag ? ufrag : "";
	mPwd = pwd ? pwd : "";
	g_free(ufrag);
	g_free(pwd);

	mServers = config.iceServers;

	g_signal_connect(G_OBJECT(mAgent), "new-candidate-full", G_CALLBACK(OnCandidate), this);
	g_signal_connect(G_OBJECT(mAgent), "candidate-gathering-done", G_CALLBACK(OnGatheringDone),
					 this);
	g_signal_connect(G_OBJECT(mAgent), "component-state-changed", G_CALLBACK(OnComponentState),
					 this);
	nice_agent_attach_recv(mAgent, mStream, 1, mContext, OnReceive, this);

	mThread = std::thread([this] {
		pthread_setname_np(pthread_self(), "rtc-network");
		// GLib code on this thread that asks for the default context now gets this loop's, not the
		// process-wide one.
		g_main_context_push_thread_default(mContext);
		g_main_loop_run(mLoop);
		g_main_context_pop_thread_default(mContext);
	});
}

// The loop and its context may go only after stop() has joined the thread that runs them.
IceTransport::~IceTransport() {
	stop();
	g_main_loop_unref(mLoop);
	g_main_context_unref(mContext);
}

void IceTransport::addServers(const std::vector<IceServer> &servers) {
	std::shared_lock lock(mAgentMutex);
	if (!mAgent) return;
	for (const auto &server : servers) {
		if (server.hostname.empty()) continue;
		// Resolving may wait for DNS: it runs on the network thread, at gathering.
		const auto resolved = ResolveNumeric(server.hostname, server.port);
		if (!resolved) {
			RTC_LOG(Warning) << "ICE server \"" << server.hostname << "\" not resolved, left out";
			continue;
		}
		const string &address = *resolved;
		if (server.type == IceServer::Type::Stun) {
			// libnice takes a single STUN server: the first one counts.
			if (mStunSet) continue;
			g_object_set(G_OBJECT(mAgent), "stun-server", address.c_str(), "stun-server-port",
						 static_cast<guint>(server.port), nullptr);
			mStunSet = true;
		} else {
			// Unlike STUN, every TURN server that resolves is added.
			nice_agent_set_relay_info(mAgent, mStream, 1, address.c_str(), server.port,
									  server.username.c_str(), server.password.c_str(),
									  RelayTypeOf(server.relayType));
		}
	}
}

void IceTransport::stop() {
	{
		std::lock_guard lock(mStopMutex);
		if (mStopped) return;
		mStopped = true;
	}
	// The agent goes on its own thread, where its sources live; then the loop ends.
	post([this] {
		// Waits for senders and queries that hold the shared lock; those that come later find
		// mAgent null.
		std::unique_lock lock(mAgentMutex);
		// Receiving and signals are detached before the unref, so the agent cannot call back into
		// this object if something else still holds a reference.
		nice_agent_attach_recv(mAgent, mStream, 1, mContext, nullptr, nullptr);
		g_signal_handlers_disconnect_by_data(mAgent, this);
		g_object_unref(mAgent);
		mAgent = nullptr;
		g_main_loop_quit(mLoop);
	});
	// Never called on the network thread itself: the connection stops it from user threads.
	if (mThread.joinable()) mThread.join();
	// Tasks still queued are freed with the context, unrun.
}

void IceTransport::setLocalCredentials(const string &ufrag, const string &pwd) {
	std::shared_lock lock(mAgentMutex);
	if (!mAgent || !nice_agent_set_local_credentials(mAgent, mStream, ufrag.c_str(), pwd.c_str()))
		throw std::invalid_argument("Invalid local ICE credentials");
	// Stored only once libnice has accepted them, so a rejected pair leaves localUfrag() and
	// localPwd() unchanged.
	mUfrag = ufrag;
	mPwd = pwd;
}

// Needs no lock in the task: the agent is released on the network thread, where the task runs too.
void IceTransport::setControlling(bool controlling) {
	post([this, controlling] {
		g_object_set(G_OBJECT(mAgent), "controlling-mode", controlling ? TRUE : FALSE, nullptr);
	});
}

void IceTransport::setRemoteCredentials(const string &ufrag, const string &pwd) {
	post([this, ufrag, pwd] {
		nice_agent_set_remote_credentials(mAgent, mStream, ufrag.c_str(), pwd.c_str());
	});
}

// Parsing happens on the caller's thread so that a bad line throws to the caller; only the parsed
// candidate goes to the network thread.
void IceTransport::addRemoteCandidate(const string &candidate) {
	const string line = "a=" + candidate;
	NiceCandidate *parsed = nullptr;
	{
		std::shared_lock lock(mAgentMutex);
		if (!mAgent) return;
		parsed = nice_agent_parse_remote_candidate_sdp(mAgent, mStream, line.c_str());
	}
	if (!parsed) throw std::invalid_argument("Unusable ICE candidate \"" + candidate + "\"");
	// A line that names component 2 is also filed under 1, the only component here.
	parsed->component_id = 1;
	post([this, parsed] {
		GSList *list = g_slist_append(nullptr, parsed);
		nice_agent_set_remote_candidates(mAgent, mStream, 1, list);
		// Frees the list cells alone; the candidate, which the task owns, is freed next.
		g_slist_free(list);
		nice_candidate_free(parsed);
	});
}

void IceTransport::remoteGatheringDone() {
	post([this] { nice_agent_peer_candidate_gathering_done(mAgent, mStream); });
}

// Extra servers go behind the configured ones, so a configured STUN server that resolves wins over
// an extra one. The servers must be set on the agent before gathering begins.
void IceTransport::gather(const std::vector<IceServer> &extraServers) {
	mServers.insert(mServers.end(), extraServers.begin(), extraServers.end());
	post([this] {
		addServers(mServers);
		if (!nice_agent_gather_candidates(mAgent, mStream) && mCallbacks.stateChange)
			mCallbacks.stateChange(State::Failed);
	});
}

// False when the agent is gone or libnice reports an error with a negative result.
bool IceTransport::send(const byte *data, size_t size) {
	std::shared_lock lock(mAgentMutex);
	return mAgent && nice_agent_send(mAgent, mStream, 1, static_cast<guint>(size),
									 reinterpret_cast<const gchar *>(data)) >= 0;
}

// An idle source has lower priority than a timeout, so a timer already due can run before a posted
// task.
void IceTransport::post(std::function<void()> task) {
	attach(g_idle_source_new(), std::move(task));
}

void IceTransport::postDelayed(unsigned int milliseconds, std::function<void()> task) {
	attach(g_timeout_source_new(milliseconds), std::move(task));
}

void IceTransport::attach(GSource *source, std::function<void()> task) {
	// A task that runs after the stop task in the same loop iteration finds no agent and does nothing.
	auto guarded = [this, task = std::move(task)] {
		// Read without the lock, because mAgent is cleared on this same thread.
		if (mAgent) task();
	};
	g_source_set_callback(source, RunTask, new Task{std::move(guarded)}, FreeTask);
	g_source_attach(source, mContext);
	// The context holds its own reference after the attach; dropping ours lets the source, and its
	// task with it, go once it has run.
	g_source_unref(source);
}

// Once the thread is joined its id matches no running thread, so this returns false.
bool IceTransport::onNetworkThread() const {
	return mThread.get_id() == std::this_thread::get_id();
}

namespace {

// The caller holds mAgentMutex. The candidates still belong to libnice and are not freed. IPv6
// hosts get brackets, which keep their colons apart from the one before the port.
optional<string> PairAddress(NiceAgent *agent, unsigned int stream, bool local) {
	if (!agent) return nullopt;
	NiceCandidate *localCandidate = nullptr, *remoteCandidate = nullptr;
	if (!nice_agent_get_selected_pair(agent, stream, 1, &localCandidate, &remoteCandidate))
		return nullopt;
	const NiceAddress &address = local ? localCandidate->addr : remoteCandidate->addr;
	char text[NICE_ADDRESS_STRING_LEN];
	nice_address_to_string(&address, text);
	const string host =
		nice_address_ip_version(&address) == 6 ? "[" + string(text) + "]" : string(text);
	return host + ":" + std::to_string(nice_address_get_port(&address));
}

} // namespace

optional<string> IceTransport::localAddress() const {
	std::shared_lock lock(mAgentMutex);
	return PairAddress(mAgent, mStream, true);
}

optional<string> IceTransport::remoteAddress() const {
	std::shared_lock lock(mAgentMutex);
	return PairAddress(mAgent, mStream, false);
}

namespace {

// libnice writes any candidate, local or remote, as an SDP line.
optional<string> CandidateLine(NiceAgent *agent, NiceCandidate *candidate) {
	gchar *line = nice_agent_generate_local_candidate_sdp(agent, candidate);
	if (!line) return nullopt;
	string text(line);
	g_free(line);
	// Turns "a=candidate:..." into "candidate:..."; searching from position 0 matches the prefix
	// at the start only.
	if (text.rfind("a=", 0) == 0) text.erase(0, 2);
	return text;
}

} // namespace

// Gives both lines or nothing, even if just one of them could not be written.
optional<std::pair<string, string>> IceTransport::selectedPair() const {
	std::shared_lock lock(mAgentMutex);
	NiceCandidate *local = nullptr, *remote = nullptr;
	if (!mAgent || !nice_agent_get_selected_pair(mAgent, mStream, 1, &local, &remote))
		return nullopt;
	auto localLine = CandidateLine(mAgent, local), remoteLine = CandidateLine(mAgent, remote);
	if (!localLine || !remoteLine) return nullopt;
	return std::make_pair(std::move(*localLine), std::move(*remoteLine));
}

void IceTransport::OnCandidate(NiceAgent *agent, void *candidate, void *self) {
	auto *transport = static_cast<IceTransport *>(self);
	auto text = CandidateLine(agent, static_cast<NiceCandidate *>(candidate));
	if (text && transport->mCallbacks.localCandidate)
		transport->mCallbacks.localCandidate(std::move(*text));
}

void IceTransport::OnGatheringDone(NiceAgent *, unsigned int, void *self) {
	auto *transport = static_cast<IceTransport *>(self);
	if (transport->mCallbacks.gatheringDone) transport->mCallbacks.gatheringDone();
}

// CONNECTED and READY both map to Connected, so the callback can get Connected twice in a row and
// must tolerate it. States not listed are not reported.
void IceTransport::OnComponentState(NiceAgent *, unsigned int, unsigned int, unsigned int state,
									void *self) {
	auto *transport = static_cast<IceTransport *>(self);
	if (!transport->mCallbacks.stateChange) return;
	switch (state) {
	case NICE_COMPONENT_STATE_GATHERING: transport->mCallbacks.stateChange(State::Gathering); break;
	case NICE_COMPONENT_STATE_CONNECTING: transport->mCallbacks.stateChange(State::Checking); break;
	case NICE_COMPONENT_STATE_CONNECTED:
	case NICE_COMPONENT_STATE_READY: transport->mCallbacks.stateChange(State::Connected); break;
	case NICE_COMPONENT_STATE_FAILED: transport->mCallbacks.stateChange(State::Failed); break;
	default: break;
	}
}

// Passes libnice's buffer on without a copy; a receiver that keeps the data beyond the call has to
// copy it.
void IceTransport::OnReceive(NiceAgent *, unsigned int, unsigned int, unsigned int size, char *data,
							 void *self) {
	auto *transport = static_cast<IceTransport *>(self);
	if (transport->mCallbacks.receive)
		transport->mCallbacks.receive(reinterpret_cast<const byte *>(data), size);
}

} // namespace rtc::impl
