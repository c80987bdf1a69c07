// The command server against a raw framed TCP echo on loopback, measured in the same run:
// the ping round trip, one command through the host's dequeue, begin and answer, and 50 clients at once.
// Each runs 15 short times by default, in turns with the others, and the ratios of the medians close
// the report: the load of a shared machine shifts during a run, and short turns spread it over both
// sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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
// What the client of the command server gets for kResponse: the command's request id added, the keys
// sorted. The reference sends these same bytes.
const std::string kRoutedResponse = R"({"message":"ok","request_id":"r1","success":true})";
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
  RawEchoServer server(kRoutedResponse);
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
  RawEchoServer server(kRoutedResponse);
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

// Keeps the median real time of every benchmark and prints the three ratios after the report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    Print("Cordane ping round trip", "BM_CordanePingRoundTrip", "BM_RawEchoRoundTrip",
          "the raw framed echo's round trip");
    Print("Cordane, one command through dequeue, begin and enqueue", "BM_CordaneCommandRoundTrip",
          "BM_RawEchoCommandRoundTrip", "the raw echo round trip");
    // Same work per iteration on both sides, so the inverse ratio of the times is that of the rates.
    Print("Cordane, 50 concurrent clients, commands/s", "BM_RawEcho50Clients",
          "BM_Cordane50Clients", "a raw framed echo with 50 clients");
  }

 private:
  void Print(const char* what, const std::string& numerator, const std::string& denominator,
             const char* reference) const {
    auto top = medians.find(numerator);
    auto bottom = medians.find(denominator);
    if (top == medians.end() || bottom == medians.end()) return;
    std::printf("%s: %.2fx %s (medians)\n", what, top->second / bottom->second, reference);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // Defaults first, so that the same flags given on the command line override them.
  std::vector<char*> args{argv[0]};
  std::string repetitions = "--benchmark_repetitions=15";
  std::string turn = "--benchmark_min_time=0.2";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  args.push_back(repetitions.data());
  args.push_back(turn.data());
  args.push_back(interleaving.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
