/*
 * Adds a video and an audio track to a peer connection and plays synthetic encoded frames on them
 * from one background thread. AddMediaTracks builds both sections, chains the RTP handlers and
 * hands the streams to a process-wide Player, which refuses to play before that. The play route
 * starts the thread, which stamps and sends frames as they fall due. Outgoing video passes the
 * packetizer, the reporter, the NACK responder and then the lossy link, whose count of returning
 * PLIs makes the thread ask for keyframes. Where both mutexes are held, the player's is taken
 * before the link's.
 */
#include "media_peer.h"

#include "opus_tone.h"
#include "synthetic_h264.h"
#include "synthetic_vp8.h"
#include "vp8_test_packetizer.h"
#include "rtcp_packets.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <set>
#include <thread>
#include <variant>

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr rtc::SSRC VideoSsrc = 1111;
constexpr rtc::SSRC AudioSsrc = 2222;
constexpr int Width = 640, Height = 480, Fps = 30;

// The tail of the video chain: loses the packets it is told to, once, as a lossy network would, and
// notes the NACKs and PLIs that come back.
class LossyLink : public rtc::MediaHandler {
 public:
  void outgoing(rtc::message_vector& messages, const rtc::message_callback&) override {
    std::lock_guard lock(mutex);
    rtc::message_vector kept;
    for (auto& m : messages) {
      // IsRtcp is tested first, so sender reports do not advance the numbering. With drop = {1}
      // and three RTP packets on a new link, erase returns 0, 1, 0: the middle one is lost and its
      // number leaves the set. The count runs on across plays over the same tracks.
      if (!rtc::IsRtcp(*m) && drop.erase(packets++)) {
        dropped.push_back(reinterpret_cast<const rtc::RtpHeader*>(m->data())->seqNumber());
        continue;
      }
      kept.push_back(m);
    }
    messages.swap(kept);
  }
  // Only reads the feedback and leaves the messages in place, so the NACK responder still gets the
  // requests it has to serve.
  void incoming(rtc::message_vector& messages, const rtc::message_callback&) override {
    std::lock_guard lock(mutex);
    for (auto& m : messages) {
      auto parsed = test_rtcp::ParseRtcp(m->data(), m->size());
      if (!parsed) continue;
      for (auto& nack : parsed->nacks) nacked.insert(nack.seqNos.begin(), nack.seqNos.end());
      plis += parsed->keyframeRequests.size();
    }
  }

  std::mutex mutex;
  std::set<int64_t> drop;
  int64_t packets = 0;
  std::vector<uint16_t> dropped;
  std::set<uint16_t> nacked;
  size_t plis = 0;
};

// The packetizer and the reporter hold the same config, so a timestamp written here is the one the
// next send uses; stamp therefore comes before send.
struct Stream {
  std::shared_ptr<rtc::Track> track;
  std::shared_ptr<rtc::RtpPacketizationConfig> config;
  std::shared_ptr<rtc::RtcpSrReporter> reporter;

  // A sender report about once a second of media time, as the streaming server asks for them.
  void stamp(double seconds) {
    // On the 90 kHz video clock, 0.5 s of play gives the start timestamp plus 45000.
    config->timestamp = config->startTimestamp + config->secondsToTimestamp(seconds);
    if (config->timestampToSeconds(config->timestamp - reporter->lastReportedTimestamp()) > 1.0)
      reporter->setNeedsToReport();
  }
};

class Player {
 public:
  ~Player() { stop(); }

  void setUp(Stream video, Stream audio, std::shared_ptr<LossyLink> link, bool vp8) {
    stop();
    std::lock_guard lock(mMutex);
    mVideo = std::move(video);
    mAudio = std::move(audio);
    mLink = std::move(link);
    mVp8 = vp8;
    mFramesSent = 0;
  }

  void play(double seconds, std::set<int64_t> drop) {
    // Joins the previous thread even if it ran to its end: assigning to a joinable std::thread
    // below would terminate the process.
    stop();
    std::lock_guard lock(mMutex);
    if (!mLink) throw std::runtime_error("no media tracks");
    {
      std::lock_guard linkLock(mLink->mutex);
      mLink->drop = std::move(drop);
    }
    mStopping = false;
    // Set here and not in run, so that a status request straight after play already sees it.
    mPlaying = true;
    mThread = std::thread([this, seconds] { run(seconds); });
  }

  // The flag changes under the mutex so that the thread cannot miss the wake-up between its check
  // and its wait. The join comes after the lock is released, because run needs the mutex to leave
  // its wait; callers must not hold it either.
  void stop() {
    {
      std::lock_guard lock(mMutex);
      mStopping = true;
    }
    mWake.notify_all();
    if (mThread.joinable()) mThread.join();
  }

  json status() {
    std::lock_guard lock(mMutex);
    json result = {{"playing", mPlaying.load()}, {"framesSent", mFramesSent.load()}};
    if (mLink) {
      std::lock_guard linkLock(mLink->mutex);
      result["dropped"] = mLink->dropped;
      result["nacked"] = mLink->nacked;
      result["plis"] = mLink->plis;
    }
    return result;
  }

 private:
  void run(double seconds) {
    // Each branch yields a temporary variant, so the chosen encoder is constructed in place
    // without a move. The visit below needs both Encode methods to return the same type.
    std::variant<SyntheticH264Encoder, SyntheticVp8Encoder> encoder =
        mVp8 ? decltype(encoder)(std::in_place_type<SyntheticVp8Encoder>, Width, Height, Fps, 1000)
             : decltype(encoder)(std::in_place_type<SyntheticH264Encoder>, Width, Height,
                                 float(Fps), 1'000'000);
    OpusTone tone;
    const auto start = Clock::now();
    auto nextVideo = start, nextAudio = start;
    size_t plisSeen = 0;
    std::unique_lock lock(mMutex);
    while (!mStopping && Clock::now() - start < std::chrono::duration<double>(seconds)) {
      // The wait is where the loop gives up mMutex, letting stop and status in; encoding and
      // sending happen with it held.
      if (mWake.wait_until(lock, std::min(nextVideo, nextAudio), [&] { return mStopping; })) break;
      const auto now = Clock::now();
      const double elapsed = std::chrono::duration<double>(now - start).count();
      try {
        if (now >= nextAudio && mAudio.track->isOpen()) {
          mAudio.stamp(elapsed);
          mAudio.track->send(tone.NextFrame());
          // Deadlines advance from the previous deadline, not from now, so a late wake-up does not
          // slow the average rate.
          nextAudio += std::chrono::milliseconds(20);
        }
        if (now >= nextVideo && mVideo.track->isOpen()) {
          size_t plis;
          {
            // Released before the video send, which takes this mutex again in LossyLink::outgoing
            // on the same thread.
            std::lock_guard linkLock(mLink->mutex);
            plis = mLink->plis;
          }
          // Several PLIs between two frames ask for one keyframe: if the count goes from 0 to 3,
          // this frame is a keyframe and the next is not, unless more arrive.
          const bool keyframe = mFramesSent == 0 || plis != plisSeen;
          plisSeen = plis;
          auto frame = std::visit([&](auto& e) { return e.Encode(keyframe); }, encoder);
          mVideo.stamp(elapsed);
          if (!frame.empty()) mVideo.track->send(std::move(frame));
          ++mFramesSent;
          nextVideo += std::chrono::microseconds(1'000'000 / Fps);
        }
      } catch (const std::exception& e) {
        fprintf(stderr, "media: %s\n", e.what());
        break;
      }
    }
    mPlaying = false;
  }

  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStopping = false;
  std::atomic<bool> mPlaying = false;
  std::atomic<int> mFramesSent = 0;
  Stream mVideo, mAudio;
  std::shared_ptr<LossyLink> mLink;
  bool mVp8 = false;
  std::thread mThread;
};

// One player serves the whole process, so the tracks of a new connection replace those of the one
// before.
Player& ThePlayer() {
  static Player player;
  return player;
}

Stream AddStream(rtc::PeerConnection& pc, rtc::Description::Media section,
                 std::shared_ptr<rtc::RtpPacketizationConfig> config,
                 std::shared_ptr<rtc::MediaHandler> packetizer) {
  Stream stream{pc.addTrack(std::move(section)), config,
                std::make_shared<rtc::RtcpSrReporter>(config)};
  // Outgoing messages run through the handlers in the order they are chained: the packetizer must
  // come first to turn a frame into RTP packets, which the reporter counts and the responder
  // stores for resending.
  stream.track->setMediaHandler(std::move(packetizer));
  stream.track->chainMediaHandler(stream.reporter);
  stream.track->chainMediaHandler(std::make_shared<rtc::RtcpNackResponder>());
  return stream;
}

}  // namespace

namespace {

std::string Lower(std::string text) {
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Where a section goes: our own mid and payload type when we offer; when the page offers, its
// section of that kind and the payload type it gave the codec.
struct Placement {
  std::string mid;
  int payloadType;
};

// Only the offered codec name is lowered, so codec must be passed in lower case. The first section
// of the kind decides: if it lacks the codec this throws, without trying later sections.
Placement Place(const rtc::Description* offer, const std::string& kind, const std::string& codec,
                Placement ours) {
  if (!offer) return ours;
  for (int i = 0; i < offer->mediaCount(); ++i) {
    const auto entry = offer->media(i);
    const auto* const* section = std::get_if<const rtc::Description::Media*>(&entry);
    if (!section || (*section)->type() != kind) continue;
    for (int pt : (*section)->payloadTypes()) {
      const auto* map = (*section)->rtpMap(pt);
      if (!map) continue;
      // A browser may list H.264 under several payload types. The H.264 packetizer splits large
      // NAL units into fragments, which packetization mode 0 does not allow, so entries without
      // mode 1 are passed over.
      const bool modeOne = std::any_of(map->fmtps.begin(), map->fmtps.end(), [](auto& f) {
        return f.find("packetization-mode=1") != std::string::npos;
      });
      if (Lower(map->format) == codec && (codec != "h264" || modeOne))
        return {(*section)->mid(), pt};
    }
    throw std::runtime_error("the page offers no " + codec);
  }
  throw std::runtime_error("the page offers no " + kind + " section");
}

}  // namespace

void AddMediaTracks(rtc::PeerConnection& pc, const json& media, const rtc::Description* offer) {
  // value() throws on a JSON value that is not an object, hence the check first; a plain true
  // means H.264.
  const bool vp8 = media.is_object() && media.value("video", "h264") == "vp8";
  const auto videoAt = Place(offer, "video", vp8 ? "vp8" : "h264", {"video", 96});
  rtc::Description::Video video(videoAt.mid, rtc::Description::Direction::SendOnly);
  if (vp8)
    video.addVP8Codec(videoAt.payloadType);
  else
    video.addH264Codec(videoAt.payloadType);
  // The SSRC announced in the section has to be the one the packetizer writes, so the config below
  // takes the same constant.
  video.addSSRC(VideoSsrc, "peer-video", "peer-stream", "peer-video");
  auto videoConfig = std::make_shared<rtc::RtpPacketizationConfig>(VideoSsrc, "peer-video",
                                                                   videoAt.payloadType, 90000);
  std::shared_ptr<rtc::MediaHandler> videoPacketizer;
  if (vp8)
    videoPacketizer = std::make_shared<Vp8TestPacketizer>(videoConfig);
  else
    videoPacketizer = std::make_shared<rtc::H264RtpPacketizer>(
        rtc::NalUnit::Separator::LongStartSequence, videoConfig);
  auto videoStream = AddStream(pc, video, videoConfig, videoPacketizer);
  auto link = std::make_shared<LossyLink>();
  // Last in the chain, so the NACK responder has stored a packet before it is dropped here and can
  // resend it.
  videoStream.track->chainMediaHandler(link);

  const auto audioAt = Place(offer, "audio", "opus", {"audio", 111});
  rtc::Description::Audio audio(audioAt.mid, rtc::Description::Direction::SendOnly);
  audio.addOpusCodec(audioAt.payloadType);
  audio.addSSRC(AudioSsrc, "peer-audio", "peer-stream", "peer-audio");
  auto audioConfig = std::make_shared<rtc::RtpPacketizationConfig>(AudioSsrc, "peer-audio",
                                                                   audioAt.payloadType, 48000);
  auto audioStream =
      AddStream(pc, audio, audioConfig, std::make_shared<rtc::OpusRtpPacketizer>(audioConfig));

  // Done last: if a section or codec is missing from the offer, the throw above leaves the
  // player's streams as they were.
  ThePlayer().setUp(std::move(videoStream), std::move(audioStream), std::move(link), vp8);
}

void AddMediaRoutes(httplib::Server& server) {
  server.Post("/media/play", [](const httplib::Request& req, httplib::Response& res) {
    try {
      const auto body = json::parse(req.body);
      // Returns once the thread has started, so "ok" does not mean the play is over; "playing" in
      // the status tells that. A new request cuts short the play in progress.
      ThePlayer().play(body.value("seconds", 5.0), body.value("drop", std::set<int64_t>{}));
      res.set_content(json{{"status", "ok"}}.dump(), "application/json");
    } catch (const std::exception& e) {
      res.status = 500;
      res.set_content(json{{"error", e.what()}}.dump(), "application/json");
    }
  });
  server.Get("/media/status", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(ThePlayer().status().dump(), "application/json");
  });
}
