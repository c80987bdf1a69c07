// The simulated GDI's objects: device contexts and bitmaps behind their handles. Every access holds
// the table's lock; where the desktop is needed too, its lock is taken second.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "winapi/gdi.h"
#include "winapi/sim/desktop.h"

namespace winapi_impl {

struct GdiBitmap {
  LONG width = 0;
  LONG height = 0;
  std::vector<WinSimPixel> pixels;  // top-down rows without gaps
  HDC selectedInto = nullptr;
};

struct GdiContext {
  enum class Kind { Screen, Window, Memory } kind = Kind::Screen;
  HWND window = nullptr;       // Kind::Window
  HGDIOBJ selected = nullptr;  // Kind::Memory: the bitmap drawn on, at first the stock one
};

class GdiObjects {
 public:
  static GdiObjects& Instance();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex); }

  // The rest requires the lock.
  HDC AddContext(const GdiContext& context);
  HBITMAP AddBitmap(std::unique_ptr<GdiBitmap> bitmap);
  GdiContext* FindContext(HDC context);
  GdiBitmap* FindBitmap(HGDIOBJ bitmap);
  // The bitmap a memory context draws on; null for other contexts and for the stock bitmap.
  GdiBitmap* SelectedBitmap(HDC context);
  bool RemoveContext(HDC context);
  bool RemoveBitmap(HGDIOBJ bitmap);
  LONG Count() const { return static_cast<LONG>(contexts.size() + bitmaps.size()); }

  // The 1 x 1 bitmap every new memory context holds; never counted, never deleted.
  static HGDIOBJ StockBitmap();

 private:
  uintptr_t NewHandle() { return nextHandle += 4; }

  std::mutex mutex;
  std::map<HDC, GdiContext> contexts;
  std::map<HGDIOBJ, std::unique_ptr<GdiBitmap>> bitmaps;
  uintptr_t nextHandle = 0x00A00000;
};

}  // namespace winapi_impl
