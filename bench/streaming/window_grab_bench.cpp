// A 1920 x 1080 grab through the simulated GDI, as the capture makes it at every frame (contexts and
// bitmap made, PrintWindow or BitBlt from the screen, GetDIBits, all freed), against a plain memcpy
// of the same bytes: the stand-in must not be what limits the frame rate.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "winapi/sim/desktop.h"
#include "winapi/sim/gdi.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

HWND FullScreenWindow() {
  static HWND window = [] {
    WinSimWindow spec{};
    spec.title = "bench";
    spec.windowRect = RECT{0, 0, kWidth, kHeight};
    spec.fillColour = 0x00336699;
    return WinSim_CreateWindow(&spec, WinSimOnTop);
  }();
  return window;
}

template <class Draw>
void Grab(HWND window, std::vector<uint8_t>& pixels, Draw draw) {
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, kWidth, kHeight);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  draw(memory, source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(memory, bitmap, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
}

void PrintWindowGrab(benchmark::State& state) {
  HWND window = FullScreenWindow();
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  for (auto _ : state) {
    Grab(window, pixels, [window](HDC memory, HDC) {
      PrintWindow(window, memory, PW_CLIENTONLY | PW_RENDERFULLCONTENT);
    });
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}

void BitBltGrab(benchmark::State& state) {
  FullScreenWindow();
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
  for (auto _ : state) {
    Grab(nullptr, pixels, [](HDC memory, HDC screen) {
      BitBlt(memory, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
    });
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}

// The reference: the frame's bytes copied once.
void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{kWidth} * kHeight * 4, 0x5A);
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(from.size()));
}

BENCHMARK(MemcpyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrintWindowGrab)->Unit(benchmark::kMicrosecond);
BENCHMARK(BitBltGrab)->Unit(benchmark::kMicrosecond);

}  // namespace
