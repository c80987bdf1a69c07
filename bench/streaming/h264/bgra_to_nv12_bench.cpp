// BGRA to NV12: our converter against libyuv's ARGBToNV12 (libyuv's ARGB is B, G, R, A in memory).
// Before timing, the output of every row set this processor runs is checked bit for bit against a
// per-pixel evaluation of the formulas, and our luma against libyuv's, whose luma formula is the
// same. libyuv averages each 2 x 2 block for chroma where ours takes the top-left pixel, so its
// chroma differs by design. Hot and cold cache as in bgra_to_i420_bench (bench_frames.h).
#include <benchmark/benchmark.h>
#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <vector>

#include "bench_frames.h"
#include "bt601_reference.h"
#include "media/bgra_rows.h"
#include "media/bgra_to_nv12.h"

namespace {

struct Nv12 {
  Nv12(int width, int height)
      : width(width), height(height), bytes(static_cast<size_t>(width) * height * 3 / 2) {}
  uint8_t* Y() { return bytes.data(); }
  uint8_t* UV() { return bytes.data() + static_cast<size_t>(width) * height; }
  int width, height;
  std::vector<uint8_t> bytes;
};

void WithRows(const vistrel::BgraRows& rows, const std::vector<uint8_t>& bgra, Nv12& out) {
  vistrel::BgraToNv12(rows, bgra.data(), out.width * 4, out.bytes.data(), out.width, out.width,
                      out.height, out.height);
}

void Ours(const std::vector<uint8_t>& bgra, Nv12& out) {
  vistrel::BgraToNv12(bgra.data(), out.width * 4, out.bytes.data(), out.width, out.width,
                      out.height, out.height);
}

void Libyuv(const std::vector<uint8_t>& bgra, Nv12& out) {
  libyuv::ARGBToNV12(bgra.data(), out.width * 4, out.Y(), out.width, out.UV(), out.width, out.width,
                     out.height);
}

// The formulas evaluated one pixel at a time.
void Formulas(const std::vector<uint8_t>& bgra, Nv12& out) {
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const auto yuv =
          vistrel::test::Bt601Reference(&bgra[(static_cast<size_t>(y) * out.width + x) * 4]);
      out.Y()[y * out.width + x] = yuv.y;
      if (y % 2 == 0 && x % 2 == 0) {
        uint8_t* uv = out.UV() + (y / 2) * out.width + x;
        uv[0] = yuv.u;
        uv[1] = yuv.v;
      }
    }
  }
}

const char* CheckBitExact(int width, int height) {
  const std::vector<uint8_t> bgra = BenchFrame(width, height);
  Nv12 ours(width, height), reference(width, height), yuv(width, height);
  Ours(bgra, ours);
  Formulas(bgra, reference);
  Libyuv(bgra, yuv);
  if (!std::equal(ours.Y(), ours.UV(), yuv.Y())) return "luma differs from libyuv";
  for (const vistrel::BgraRows* rows : vistrel::RunnableBgraRows()) {
    Nv12 fresh(width, height);
    WithRows(*rows, bgra, fresh);
    if (fresh.bytes != reference.bytes) return "output differs from the formulas";
  }
  return nullptr;
}

template <void (*Convert)(const std::vector<uint8_t>&, Nv12&)>
void BM_ToNv12(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  if (const char* mismatch = CheckBitExact(width, height)) {
    state.SkipWithError(mismatch);
    return;
  }
  ConvertFramesInTurn<Nv12>(state, Convert);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ToNv12<Ours>)->Name("BgraToNv12/ours")->Apply(FrameSizesHotAndCold);
BENCHMARK(BM_ToNv12<Libyuv>)->Name("BgraToNv12/libyuv_ARGBToNV12")->Apply(FrameSizesHotAndCold);
