// Holds every accepted connection of the control server until its whole request has arrived, on
// one thread that waits on all of them at once, and only then hands it to a worker. A client that
// sends slowly or not at all costs a descriptor and a buffer, never a worker, and is dropped at its
// deadline; the connections held at once are bounded, the oldest unfinished one giving way.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "request_head.h"

namespace vistrel {

// What the gate asks of the server it serves.
class IGatePolicy {
 public:
  struct Admission {
    enum class Action { ReadBody, Serve, Reply } action = Action::ReadBody;
    std::string reply;  // Reply: sent as it stands, then the connection closes
  };
  enum class Refusal { TooLarge, TimedOut, Busy, Stopping };

  virtual ~IGatePolicy() = default;
  // On the gate's thread, once the head is complete: read the body, serve at once, or refuse.
  virtual Admission Admit(const RequestHead& head) = 0;
  // The reply for a connection the gate refuses on its own.
  virtual std::string Refuse(Refusal why) = 0;
  // On a worker: answers the whole request; the gate closes the socket afterwards.
  virtual void Serve(socket_t socket, const std::string& request) = 0;
};

struct GateLimits {
  HeadLimits head;
  size_t maxConnections;                      // held at once, being read, waiting or served
  std::chrono::milliseconds requestDeadline;  // from acceptance to the last byte of the request
  std::chrono::milliseconds silence;          // the longest pause between two reads
  size_t workers;
};

class ConnectionGate {
 public:
  ConnectionGate(IGatePolicy& policy, GateLimits limits);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Without a wake socket the gate stays shut and closes every connection it is given.
  void Start();
  // From the accepting thread; never blocks.
  void Admit(socket_t socket);
  // Refuses what is still being read, lets the workers finish the requests in hand and joins them.
  void Shutdown();

 private:
  struct Connection;

  void PollLoop();
  void WorkerLoop();
  void Wake();
  // The gate thread's steps for one connection; false once it is done with it.
  bool OnReadable(Connection& connection);
  bool OnProgress(Connection& connection);
  void Refuse(Connection& connection, const std::string& reply);
  void TakeArrivals(std::vector<Connection>& connections);
  void Close(socket_t socket);

  IGatePolicy& policy;
  const GateLimits limits;
  socket_t wakeSocket = INVALID_SOCKET;  // a loopback datagram socket that sends to itself

  std::mutex mutex;
  std::condition_variable workCv;
  std::vector<socket_t> arrivals;  // accepted, not yet seen by the gate thread
  std::vector<socket_t> finished;  // served, to be closed gracefully by the gate thread
  std::deque<std::pair<socket_t, std::string>> ready;  // whole requests waiting for a worker
  size_t held = 0;           // connections the gate answers for, wherever they are
  bool stopping = false;     // the gate thread ends
  bool workersDone = false;  // the workers end once the requests handed over are served
  bool gateRunning = false;

  std::thread gateThread;
  std::vector<std::thread> workerThreads;
};

}  // namespace vistrel
