// Deterministic BGRA test pictures for the streaming benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <random>
#include <vector>

// A soft diagonal gradient with noise, shifted by `phase` pixels so that consecutive frames move.
inline std::vector<uint8_t> BenchFrame(int width, int height, int phase = 0) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  std::minstd_rand noise(7 + phase);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &bgra[(static_cast<size_t>(y) * width + x) * 4];
      const int n = static_cast<int>(noise() % 24);
      pixel[0] = static_cast<uint8_t>((x + phase) * 255 / width);
      pixel[1] = static_cast<uint8_t>((y + 2 * phase) * 255 / height);
      pixel[2] = static_cast<uint8_t>(((x + y + phase) / 4 + n) & 0xff);
      pixel[3] = 0xff;
    }
  }
  return bgra;
}

// How many frames of frameBytes (source and output) make a set several times the size of any
// last-level cache, so that cycling through them reads and writes memory on every pass.
inline size_t ColdFrameCount(size_t frameBytes) {
  constexpr size_t kColdSetBytes = size_t{256} << 20;
  return std::max<size_t>(2, kColdSetBytes / frameBytes);
}

// Times convert over frames of the size in arguments 0 and 1 into 4:2:0 Outputs (1.5 bytes a
// pixel), one frame again and again or, when argument 2 is set, a cold set in turn.
template <typename Output, typename Convert>
void ConvertFramesInTurn(benchmark::State& state, Convert convert) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const size_t frameBytes = static_cast<size_t>(width) * height * 4;
  const size_t count = state.range(2) ? ColdFrameCount(frameBytes + frameBytes * 3 / 8) : 1;
  std::vector<std::vector<uint8_t>> sources;
  std::vector<Output> outs;
  for (size_t i = 0; i < count; ++i) {
    sources.push_back(BenchFrame(width, height, static_cast<int>(i)));
    outs.emplace_back(width, height);
  }
  size_t next = 0;
  for (auto _ : state) {
    convert(sources[next], outs[next]);
    benchmark::DoNotOptimize(outs[next]);
    benchmark::ClobberMemory();
    next = (next + 1) % count;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frameBytes));
}

// 720p and 1080p, each with one frame (hot cache) and with a cold set (argument "cold").
inline void FrameSizesHotAndCold(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height", "cold"});
  for (int cold : {0, 1}) bench->Args({1280, 720, cold})->Args({1920, 1080, cold});
}
