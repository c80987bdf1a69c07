// Our side of the browser tests and benchmarks: a peer connection driven over a small HTTP
// signalling server on loopback, which the page in the browser talks to. Prints "port <n>" once it
// listens; serves until POST /quit.
//
//   POST /offer {"media":...}    new connection (the previous one closed): send-only video and audio
//                                sections when media is given (see media_peer.h), and the data
//                                channel "input"
//   POST /answer {"sdp":...}     the page's answer
//   POST /offered {"sdp","media"} new connection answering the page's offer, which opens "input"
//                                and, with media, receive-only video and audio sections
//   POST /candidate {...}        one of the page's candidates
//   GET  /candidates             our candidates gathered since the last call
//   GET  /status                 state, channel, text messages received, binary bytes received
//   POST /blast {"count","size"} sends binary messages to the page as fast as the channel takes them
//
// Text messages that arrive are echoed back with "echo:" in front; binary ones are only counted.
#include "media_peer.h"
#include "rtc/rtc.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace {

using json = nlohmann::json;

struct Session {
  std::mutex mutex;
  std::shared_ptr<rtc::PeerConnection> pc;
  std::shared_ptr<rtc::DataChannel> input;
  std::vector<json> candidates;
  std::vector<std::string> received;
  std::atomic<size_t> binaryBytes = 0;
  std::atomic<int> state = 0;
  std::condition_variable writable;
};

// Closes the previous connection and starts a new one whose candidates and state the session keeps.
std::shared_ptr<rtc::PeerConnection> NewConnection(Session& session) {
  if (session.pc) session.pc->close();
  session.input = nullptr;
  session.candidates.clear();
  session.received.clear();
  session.binaryBytes = 0;
  session.state = 0;

  auto pc = std::make_shared<rtc::PeerConnection>(rtc::Configuration{});
  pc->onLocalCandidate([&session](rtc::Candidate candidate) {
    std::lock_guard lock(session.mutex);
    session.candidates.push_back(
        {{"candidate", candidate.candidate()}, {"sdpMid", candidate.mid()}});
  });
  pc->onStateChange(
      [&session](rtc::PeerConnection::State state) { session.state = static_cast<int>(state); });
  return pc;
}

// "input", whichever side opened it: says hello once open, echoes text, counts binary bytes.
void UseInput(Session& session, const std::shared_ptr<rtc::DataChannel>& input) {
  std::weak_ptr<rtc::DataChannel> weakInput = input;
  auto helloSent = std::make_shared<std::atomic<bool>>(false);
  const auto hello = [weakInput, helloSent] {
    if (auto channel = weakInput.lock(); channel && !helloSent->exchange(true))
      channel->send(std::string("hello from peer"));
  };
  input->onOpen(hello);
  input->onMessage([&session, weakInput](rtc::message_variant message) {
    if (auto* text = std::get_if<std::string>(&message)) {
      {
        std::lock_guard lock(session.mutex);
        session.received.push_back(*text);
      }
      if (auto channel = weakInput.lock()) channel->send("echo:" + *text);
    } else {
      session.binaryBytes += std::get<rtc::binary>(message).size();
    }
  });
  input->setBufferedAmountLowThreshold(1 << 20);
  input->onBufferedAmountLow([&session] { session.writable.notify_all(); });
  // A channel the page opened may be open already when it reaches us.
  if (input->isOpen()) hello();
}

json Offer(Session& session, const json& media) {
  std::unique_lock lock(session.mutex);
  auto pc = NewConnection(session);
  if (media.is_object() || media == true) AddMediaTracks(*pc, media);
  auto input = pc->createDataChannel("input");
  UseInput(session, input);
  pc->setLocalDescription(rtc::Description::Type::Offer);
  session.pc = pc;
  session.input = input;
  return {{"type", "offer"}, {"sdp", std::string(*pc->localDescription())}};
}

// The page's offer: its "input" channel, and the receive-only sections our tracks answer.
json Answer(Session& session, const std::string& sdp, const json& media) {
  std::unique_lock lock(session.mutex);
  auto pc = NewConnection(session);
  const rtc::Description offer(sdp, "offer");
  if (media.is_object() || media == true) AddMediaTracks(*pc, media, &offer);
  pc->onDataChannel([&session](std::shared_ptr<rtc::DataChannel> channel) {
    std::lock_guard lock(session.mutex);
    session.input = channel;
    UseInput(session, channel);
  });
  session.pc = pc;
  pc->setRemoteDescription(offer);
  const auto answer = pc->localDescription();
  if (!answer || answer->type() != rtc::Description::Type::Answer)
    throw std::runtime_error("no answer to the page's offer");
  return {{"type", "answer"}, {"sdp", std::string(*answer)}};
}

void Blast(Session& session, size_t count, size_t size) {
  std::shared_ptr<rtc::DataChannel> input;
  {
    std::lock_guard lock(session.mutex);
    input = session.input;
  }
  if (!input) return;
  const rtc::binary payload(size, std::byte{0x5A});
  std::mutex waitMutex;
  for (size_t i = 0; i < count && input->isOpen(); ++i) {
    input->send(payload);
    std::unique_lock lock(waitMutex);
    session.writable.wait_for(lock, std::chrono::milliseconds(100),
                              [&] { return input->bufferedAmount() < (4u << 20); });
  }
}

}  // namespace

int main() {
  Session session;
  httplib::Server server;
  const auto reply = [](httplib::Response& res, const json& body) {
    res.set_content(body.dump(), "application/json");
  };
  const auto guarded = [&](auto handler) {
    return [handler, reply](const httplib::Request& req, httplib::Response& res) {
      try {
        handler(req, res);
      } catch (const std::exception& e) {
        res.status = 500;
        reply(res, {{"error", e.what()}});
      }
    };
  };

  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><title>peer</title>", "text/html");
  });
  server.Get("/favicon.ico",
             [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.Post("/offer", guarded([&](const httplib::Request& req, httplib::Response& res) {
                const auto body = json::parse(req.body.empty() ? "{}" : req.body);
                reply(res, Offer(session, body.value("media", json(false))));
              }));
  server.Post("/offered", guarded([&](const httplib::Request& req, httplib::Response& res) {
                const auto body = json::parse(req.body);
                reply(res, Answer(session, body.at("sdp").get<std::string>(),
                                  body.value("media", json(false))));
              }));
  server.Post("/answer", guarded([&](const httplib::Request& req, httplib::Response& res) {
                const auto body = json::parse(req.body);
                std::lock_guard lock(session.mutex);
                session.pc->setRemoteDescription(
                    rtc::Description(body.at("sdp").get<std::string>(), "answer"));
                reply(res, {{"status", "ok"}});
              }));
  server.Post("/candidate", guarded([&](const httplib::Request& req, httplib::Response& res) {
                const auto body = json::parse(req.body);
                std::lock_guard lock(session.mutex);
                session.pc->addRemoteCandidate(rtc::Candidate(
                    body.at("candidate").get<std::string>(), body.value("sdpMid", "")));
                reply(res, {{"status", "ok"}});
              }));
  server.Get("/candidates", guarded([&](const httplib::Request&, httplib::Response& res) {
               std::lock_guard lock(session.mutex);
               reply(res, json(session.candidates));
               session.candidates.clear();
             }));
  server.Get("/status", guarded([&](const httplib::Request&, httplib::Response& res) {
               std::lock_guard lock(session.mutex);
               reply(res, {{"state", session.state.load()},
                           {"channelOpen", session.input && session.input->isOpen()},
                           {"received", session.received},
                           {"binaryBytes", session.binaryBytes.load()}});
             }));
  server.Post("/blast", guarded([&](const httplib::Request& req, httplib::Response& res) {
                const auto body = json::parse(req.body);
                Blast(session, body.at("count").get<size_t>(), body.at("size").get<size_t>());
                reply(res, {{"status", "ok"}});
              }));
  server.Post("/quit", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
    server.stop();
  });

  AddMediaRoutes(server);
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot listen on loopback" << std::endl;
    return 1;
  }
  std::cout << "port " << port << std::endl;
  server.listen_after_bind();

  std::lock_guard lock(session.mutex);
  if (session.pc) session.pc->close();
  return 0;
}
