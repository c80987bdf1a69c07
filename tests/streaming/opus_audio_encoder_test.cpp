// System audio to Opus: framing, time stamps, resampling and the mix to stereo, checked by decoding
// what comes out with libopus.
#include <gtest/gtest.h>
#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "opus_audio_encoder.h"

namespace vistrel {
namespace {

struct Frame {
  uint32_t timestamp;
  std::vector<uint8_t> bytes;
};

// Feeds a sine of the given frequency in packets of the given sizes (cycled), each stamped where its
// first sample falls on the 48 kHz clock, and keeps every frame that comes out.
class ToneFeed {
 public:
  ToneFeed(int32_t rate, int32_t channels, uint32_t start)
      : rate(rate), channels(channels), start(start) {}

  void Feed(OpusAudioEncoder& encoder, const std::vector<uint32_t>& sizes, int64_t totalFrames,
            double frequency = 1000.0) {
    for (size_t i = 0; fed < totalFrames; ++i) {
      const uint32_t count = sizes[i % sizes.size()];
      std::vector<float> samples(size_t(count) * channels);
      for (uint32_t f = 0; f < count; ++f)
        for (int32_t c = 0; c < channels; ++c)
          samples[size_t(f) * channels + c] =
              float(0.5 * std::sin(2 * M_PI * frequency * double(fed + f) / rate));
      const uint32_t stamp = start + uint32_t(fed * 48000 / rate);
      encoder.Encode(samples.data(), count, channels, rate, stamp,
                     [this](const uint8_t* data, int32_t size, uint32_t timestamp) {
                       frames.push_back({timestamp, std::vector<uint8_t>(data, data + size)});
                     });
      fed += count;
    }
  }

  int32_t rate;
  int32_t channels;
  uint32_t start;
  int64_t fed = 0;
  std::vector<Frame> frames;
};

// Decodes the frames in order; returns the stereo samples at 48 kHz.
std::vector<float> Decode(const std::vector<Frame>& frames) {
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(48000, 2, &error);
  EXPECT_EQ(error, OPUS_OK);
  std::vector<float> out;
  std::vector<float> pcm(960 * 2);
  for (const Frame& frame : frames) {
    const int made =
        opus_decode_float(decoder, frame.bytes.data(), int(frame.bytes.size()), pcm.data(), 960, 0);
    EXPECT_EQ(made, 960);
    out.insert(out.end(), pcm.begin(), pcm.begin() + 2 * std::max(made, 0));
  }
  opus_decoder_destroy(decoder);
  return out;
}

// Upward zero crossings of one channel per second, skipping the codec's start-up.
double Frequency(const std::vector<float>& stereo, int side) {
  const size_t skip = 4800;
  int crossings = 0;
  for (size_t i = skip + 1; i < stereo.size() / 2; ++i)
    if (stereo[2 * (i - 1) + side] < 0 && stereo[2 * i + side] >= 0) ++crossings;
  return crossings * 48000.0 / double(stereo.size() / 2 - skip);
}

void ExpectSteps(const std::vector<Frame>& frames, uint32_t start) {
  for (size_t i = 0; i < frames.size(); ++i)
    ASSERT_EQ(frames[i].timestamp, start + uint32_t(i * 960)) << "frame " << i;
}

TEST(OpusAudioEncoder, FramesOf20MsAdvanceBy960AcrossUnevenPackets) {
  OpusAudioEncoder encoder;
  ToneFeed feed(48000, 2, 0xFFFFF000u);  // the stamps wrap past 2^32 on the way
  feed.Feed(encoder, {480, 441, 1000, 7, 2500, 960}, 48000);
  ASSERT_EQ(feed.frames.size(), 50u);
  ExpectSteps(feed.frames, 0xFFFFF000u);
  const std::vector<float> decoded = Decode(feed.frames);
  EXPECT_NEAR(Frequency(decoded, 0), 1000.0, 10.0);
  EXPECT_NEAR(Frequency(decoded, 1), 1000.0, 10.0);
}

TEST(OpusAudioEncoder, OtherRatesAreResampledTo48kHz) {
  for (const int32_t rate : {44100, 16000, 96000}) {
    SCOPED_TRACE(rate);
    OpusAudioEncoder encoder;
    ToneFeed feed(rate, 1, 1000);
    feed.Feed(encoder, {uint32_t(rate / 100), uint32_t(rate / 100) + 3}, rate * 2);
    // Two seconds give 100 frames, less what the resampler's filter still holds.
    EXPECT_GE(feed.frames.size(), 98u);
    EXPECT_LE(feed.frames.size(), 100u);
    ExpectSteps(feed.frames, 1000);
    const std::vector<float> decoded = Decode(feed.frames);
    EXPECT_NEAR(Frequency(decoded, 0), 1000.0, 10.0);  // a wrong ratio would shift the pitch
    EXPECT_NEAR(Frequency(decoded, 1), 1000.0, 10.0);
  }
}

TEST(OpusAudioEncoder, AGapOrANewFormatStartsANewStreamAtItsOwnStamp) {
  OpusAudioEncoder encoder;
  ToneFeed first(48000, 2, 5000);
  first.Feed(encoder, {700}, 2100);  // two frames out, 180 samples left over
  ASSERT_EQ(first.frames.size(), 2u);

  // Half a second later: the leftover is dropped, the new packet's stamp starts the stream.
  ToneFeed later(48000, 2, 5000 + 24000);
  later.Feed(encoder, {960}, 960);
  ASSERT_EQ(later.frames.size(), 1u);
  EXPECT_EQ(later.frames[0].timestamp, 5000u + 24000u);

  // Capture jitter inside the bound continues the stream.
  ToneFeed jittered(48000, 2, 5000 + 24000 + 960 + 200);
  jittered.Feed(encoder, {960}, 960);
  ASSERT_EQ(jittered.frames.size(), 1u);
  EXPECT_EQ(jittered.frames[0].timestamp, 5000u + 24000u + 960u);

  // Same time line, new channel count: a new stream as well.
  ToneFeed mono(48000, 1, 5000 + 24000 + 1920);
  mono.Feed(encoder, {500}, 1000);
  ASSERT_EQ(mono.frames.size(), 1u);
  EXPECT_EQ(mono.frames[0].timestamp, 5000u + 24000u + 1920u);

  // Reset drops what is buffered: 500 samples more make no frame.
  encoder.Reset();
  ToneFeed after(48000, 1, 5000 + 24000 + 2920);
  after.Feed(encoder, {500}, 500);
  EXPECT_TRUE(after.frames.empty());
}

TEST(OpusAudioEncoder, PacketsOfNoUsableFormatAreDropped) {
  OpusAudioEncoder encoder;
  const std::vector<float> samples(48000 * 2, 0.25f);
  int frames = 0;
  const auto sink = [&](const uint8_t*, int32_t, uint32_t) { ++frames; };
  encoder.Encode(nullptr, 48000, 2, 48000, 0, sink);
  encoder.Encode(samples.data(), 0, 2, 48000, 0, sink);
  encoder.Encode(samples.data(), 48000, 0, 48000, 0, sink);
  encoder.Encode(samples.data(), 24000, 2, 0, 0, sink);
  encoder.Encode(samples.data(), 24000, 2, -44100, 0, sink);
  encoder.Encode(samples.data(), 24000, 2, 4000, 0, sink);
  encoder.Encode(samples.data(), 24000, 2, 1000000, 0, sink);
  EXPECT_EQ(frames, 0);
}

TEST(OpusAudioEncoder, ChannelsAreMixedToTheFrontPair) {
  const struct {
    int32_t channels;
    std::vector<float> in;
    float left, right;
  } cases[] = {
      {1, {0.5f}, 0.5f, 0.5f},
      {2, {0.25f, -0.75f}, 0.25f, -0.75f},
      {6, {1, 1, 1, 1, 1, 1}, 1.0f, 1.0f},  // full scale stays full scale
      {6, {0.5f, 0, 0, 0, 0, 0}, 0.5f / (1 + 4 * 0.70710678f), 0},
      {3, {0, 0, 1}, 0.70710678f / 1.70710678f, 0.70710678f / 1.70710678f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    float stereo[2];
    MixToStereo(c.in.data(), 1, c.channels, stereo);
    EXPECT_NEAR(stereo[0], c.left, 1e-6);
    EXPECT_NEAR(stereo[1], c.right, 1e-6);
  }
}

}  // namespace
}  // namespace vistrel
