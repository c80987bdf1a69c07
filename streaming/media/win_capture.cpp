#include "media/win_capture.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "media/media_factories.h"
#include "media/monotonic_clock.h"

namespace vistrel {
namespace {

constexpr int32_t kDefaultPauseMs = 33;

int32_t PauseFor(int32_t fps) { return fps >= 1 ? 1000 / fps : kDefaultPauseMs; }

}  // namespace

std::unique_ptr<ICaptureSource> CreateWinCapture() { return std::make_unique<WinCapture>(); }

WinCapture::~WinCapture() { StopCapture(); }

bool WinCapture::StartCapture(uint32_t id, int32_t fps, int32_t, int32_t, FrameCallback onFrame) {
  if (running || !ReadyToStart()) return false;
  window = reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
  regionMode = false;
  if (!Launch(std::move(onFrame), fps)) return false;
  std::fprintf(stderr, "[VSL-WinCapture] Started capture for HWND %p at ~%d fps\n",
               static_cast<void*>(window), fps);
  return true;
}

bool WinCapture::StartRegionCapture(const ScreenRegion& region, int32_t fps, int32_t, int32_t,
                                    FrameCallback onFrame) {
  if (running || !ReadyToStart()) return false;
  regionMode = true;
  regionX = region.x;
  regionY = region.y;
  regionW = region.width;
  regionH = region.height;
  window = nullptr;
  if (!Launch(std::move(onFrame), fps)) return false;
  std::fprintf(stderr, "[VSL-WinCapture] Started region capture (%d,%d %dx%d) at ~%d fps\n",
               regionX, regionY, regionW, regionH, fps);
  return true;
}

bool WinCapture::ReadyToStart() {
  {
    // From inside a callback after a stop there: its own thread has not ended yet.
    std::lock_guard lock(threadsMutex);
    for (std::thread* thread : {&captureThread, &audioThread}) {
      if (thread->get_id() == std::this_thread::get_id()) return false;
    }
  }
  // A stop from inside a callback left that thread to end by itself; it ends before the fields
  // it reads are written again.
  JoinOtherThreads();
  return true;
}

bool WinCapture::Launch(FrameCallback onFrame, int32_t fps) {
  frameCallback = std::move(onFrame);
  running = true;
  const int32_t pauseMs = PauseFor(fps);
  {
    // Held until both thread objects are stored: a callback may stop the capture at once.
    std::lock_guard lock(threadsMutex);
    try {
      captureThread = std::thread(regionMode ? RegionCaptureThreadEntry : WindowCaptureThreadEntry,
                                  this, pauseMs);
      if (audioCallback) audioThread = std::thread(LoopbackAudioThreadEntry, this);
      return true;
    } catch (const std::system_error&) {
      // No thread may be left without its partner, nor running true with nothing running.
      running = false;
    }
  }
  JoinOtherThreads();
  return false;
}

void WinCapture::SetAudioCallback(AudioCallback onAudio) { audioCallback = std::move(onAudio); }

void WinCapture::StopCapture() {
  running.exchange(false);
  JoinOtherThreads();
  std::fprintf(stderr, "[VSL-WinCapture] Stopped capture\n");
}

void WinCapture::JoinOtherThreads() {
  // A thread cannot wait for itself: the one a callback stops from ends once its callback returns.
  std::thread capture;
  std::thread audio;
  {
    std::lock_guard lock(threadsMutex);
    if (captureThread.get_id() != std::this_thread::get_id()) capture = std::move(captureThread);
    if (audioThread.get_id() != std::this_thread::get_id()) audio = std::move(audioThread);
  }
  // The capture thread first.
  if (capture.joinable()) capture.join();
  if (audio.joinable()) audio.join();
}

void WinCapture::WindowCaptureThreadEntry(WinCapture* capture, int32_t pauseMs) {
  capture->RunGrabLoop(&WinCapture::CaptureWindowFrame, pauseMs);
}

void WinCapture::RegionCaptureThreadEntry(WinCapture* capture, int32_t pauseMs) {
  capture->RunGrabLoop(&WinCapture::CaptureRegionFrame, pauseMs);
}

void WinCapture::LoopbackAudioThreadEntry(WinCapture* capture) { capture->RunLoopbackAudio(); }

void WinCapture::RunGrabLoop(void (WinCapture::*grab)(), int32_t pauseMs) {
  while (running) {
    (this->*grab)();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

void WinCapture::CaptureWindowFrame() {
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  int32_t w = client.right - client.left;
  int32_t h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return;
  HDC source = GetDC(window);
  if (!source) return;
  GrabFrom(source, w, h, [this](HDC memory, int32_t, int32_t) {
    PrintWindow(window, memory, PW_CLIENTONLY | PW_RENDERFULLCONTENT);
  });
  ReleaseDC(window, source);
}

void WinCapture::CaptureRegionFrame() {
  if (regionW <= 0 || regionH <= 0) return;
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  GrabFrom(screen, regionW, regionH, [this, screen](HDC memory, int32_t w, int32_t h) {
    BitBlt(memory, 0, 0, w, h, screen, regionX, regionY, SRCCOPY);
  });
  ReleaseDC(nullptr, screen);
}

template <class Draw>
void WinCapture::GrabFrom(HDC source, int32_t w, int32_t h, Draw draw) {
  HDC memory = CreateCompatibleDC(source);
  if (!memory) return;
  HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
  if (!bitmap) {
    DeleteDC(memory);
    return;
  }
  HGDIOBJ previous = SelectObject(memory, bitmap);
  draw(memory, w, h);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.resize(static_cast<size_t>(w) * 4 * h);
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);

  FrameData frame;
  frame.data = pixels.data();
  frame.width = w;
  frame.height = h;
  frame.stride = w * 4;
  frame.timestampUs = MonotonicMicros();
  if (frameCallback) frameCallback(frame);

  // Selected out first: a bitmap still selected into a context is not deleted.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace vistrel
