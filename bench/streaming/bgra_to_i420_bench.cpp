// BGRA to I420: our converter against libyuv's ARGBToI420 (libyuv's ARGB is B, G, R, A in memory).
// Before timing, our output is checked bit for bit: the luma plane against libyuv's, whose formula
// is the same, and all three planes of every row set this processor runs against a per-pixel
// evaluation of the formulas. libyuv averages each 2 x 2 block for chroma where ours samples the
// top-left pixel, so its chroma differs by design. Hot: one frame converted again and again, in
// cache after the first pass. Cold: frames in turn from a set several times the size of the
// last-level cache, so that every pass reads and writes memory.
#include <benchmark/benchmark.h>
#include <libyuv/convert.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_frames.h"
#include "bt601_reference.h"
#include "media/bgra_rows.h"
#include "media/bgra_to_i420.h"

namespace {

struct I420 {
  I420(int width, int height)
      : width(width),
        height(height),
        chromaWidth((width + 1) / 2),
        y(static_cast<size_t>(width) * height),
        u(static_cast<size_t>(chromaWidth) * ((height + 1) / 2)),
        v(u.size()) {}
  int width, height, chromaWidth;
  std::vector<uint8_t> y, u, v;
};

void WithRows(const vistrel::BgraRows& rows, const std::vector<uint8_t>& bgra, I420& out) {
  vistrel::BgraToI420(rows, bgra.data(), out.width * 4, out.y.data(), out.width, out.u.data(),
                      out.chromaWidth, out.v.data(), out.chromaWidth, out.width, out.height);
}

void Ours(const std::vector<uint8_t>& bgra, I420& out) {
  vistrel::BgraToI420(bgra.data(), out.width * 4, out.y.data(), out.width, out.u.data(),
                      out.chromaWidth, out.v.data(), out.chromaWidth, out.width, out.height);
}

void Libyuv(const std::vector<uint8_t>& bgra, I420& out) {
  libyuv::ARGBToI420(bgra.data(), out.width * 4, out.y.data(), out.width, out.u.data(),
                     out.chromaWidth, out.v.data(), out.chromaWidth, out.width, out.height);
}

// The formulas evaluated one pixel at a time.
void Formulas(const std::vector<uint8_t>& bgra, I420& out) {
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const auto yuv =
          vistrel::test::Bt601Reference(&bgra[(static_cast<size_t>(y) * out.width + x) * 4]);
      out.y[y * out.width + x] = yuv.y;
      if (y % 2 == 0 && x % 2 == 0) {
        const int at = (y / 2) * out.chromaWidth + x / 2;
        out.u[at] = yuv.u;
        out.v[at] = yuv.v;
      }
    }
  }
}

const char* CheckBitExact(int width, int height) {
  const std::vector<uint8_t> bgra = BenchFrame(width, height);
  I420 ours(width, height), reference(width, height), yuv(width, height);
  Ours(bgra, ours);
  Formulas(bgra, reference);
  Libyuv(bgra, yuv);
  if (ours.y != yuv.y) return "luma differs from libyuv";
  for (const vistrel::BgraRows* rows : vistrel::RunnableBgraRows()) {
    I420 fresh(width, height);
    WithRows(*rows, bgra, fresh);
    if (fresh.y != reference.y || fresh.u != reference.u || fresh.v != reference.v) {
      return "output differs from the formulas";
    }
  }
  return nullptr;
}

template <void (*Convert)(const std::vector<uint8_t>&, I420&)>
void BM_Convert(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  if (const char* mismatch = CheckBitExact(width, height)) {
    state.SkipWithError(mismatch);
    return;
  }
  ConvertFramesInTurn<I420>(state, Convert);
}

void BM_BgraToI420(benchmark::State& state) { BM_Convert<Ours>(state); }
void BM_LibyuvARGBToI420(benchmark::State& state) { BM_Convert<Libyuv>(state); }

BENCHMARK(BM_BgraToI420)->Apply(FrameSizesHotAndCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibyuvARGBToI420)->Apply(FrameSizesHotAndCold)->Unit(benchmark::kMicrosecond);

}  // namespace
