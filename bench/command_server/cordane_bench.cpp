// The command server against a raw framed TCP echo on loopback, measured in the same run:
// the ping round trip, one command through the host's dequeue, begin and answer, and 50 clients at once.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "Cordane.h"
#include "busy_host.h"
#include "framed_socket.h"

namespace {

using cordane_bench::FramedSocket;
using cordane_bench::RawEchoServer;

const std::string kPing = "ping";
const std::string kPong = R"({"success":true,"message":"pong"})";
const std::string kCommand = R"({"type":"get_state","params":{},"request_id":"r1"})";
const std::string kResponse = R"({"success":true,"message":"ok"})";
constexpr int kClients = 50;
constexpr int kRoundTripsPerClient = 20;

// Every command gets the same answer.
struct BusyHost : cordane_bench::BusyHost {
  BusyHost() : cordane_bench::BusyHost([](std::string_view) { return kResponse; }) {}
};

struct CordaneServer {
  CordaneServer() : port(CDT_StartBridge(0, 0, nullptr, "/bench/Project/Assets", 0, 0)) {}
  ~CordaneServer() { CDT_Stop(); }
  int port;
};

void RoundTrips(benchmark::State& state, int port, const std::string& request, bool greeted) {
  FramedSocket client = FramedSocket::Connect(port);
  if (greeted) client.ReadLine();
  std::string reply;
  for (auto _ : state) {
    client.WriteFrame(request);
    if (!client.ReadFrame(&reply)) state.SkipWithError("connection closed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RawEchoRoundTrip(benchmark::State& state) {
  RawEchoServer server(kPong);
  RoundTrips(state, server.Port(), kPing, false);
}

void BM_CordanePingRoundTrip(benchmark::State& state) {
  CordaneServer server;
  RoundTrips(state, server.port, kPing, true);
}

void BM_RawEchoCommandRoundTrip(benchmark::State& state) {
  RawEchoServer server(kResponse);
  RoundTrips(state, server.Port(), kCommand, false);
}

void BM_CordaneCommandRoundTrip(benchmark::State& state) {
  CordaneServer server;
  BusyHost host;
  RoundTrips(state, server.port, kCommand, true);
}

// Each iteration: 50 clients, each sending its commands one after the other, all at once.
void ConcurrentClients(benchmark::State& state, int port, bool greeted) {
  std::vector<FramedSocket> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(FramedSocket::Connect(port));
    if (greeted) clients.back().ReadLine();
  }
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (FramedSocket& client : clients) {
      threads.emplace_back([&client] {
        std::string reply;
        for (int i = 0; i < kRoundTripsPerClient; ++i) {
          client.WriteFrame(kCommand);
          client.ReadFrame(&reply);
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(state.iterations() * kClients * kRoundTripsPerClient);
}

void BM_RawEcho50Clients(benchmark::State& state) {
  RawEchoServer server(kResponse);
  ConcurrentClients(state, server.Port(), false);
}

void BM_Cordane50Clients(benchmark::State& state) {
  CordaneServer server;
  BusyHost host;
  ConcurrentClients(state, server.port, true);
}

BENCHMARK(BM_RawEchoRoundTrip)->UseRealTime();
BENCHMARK(BM_CordanePingRoundTrip)->UseRealTime();
BENCHMARK(BM_RawEchoCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_CordaneCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_RawEcho50Clients)->UseRealTime();
BENCHMARK(BM_Cordane50Clients)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
