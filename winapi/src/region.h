// A GDI region: a set of disjoint rectangles, and the objects behind HRGN handles.
#pragma once

#include <memory>
#include <vector>

#include "winapi/regions.h"

namespace winapi_impl {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);

  // One of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY gives a.
  static Region Combine(const Region& a, const Region& b, int mode);
  void Offset(int dx, int dy);
  bool Contains(LONG x, LONG y) const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION, with the bounding box (all 0 when empty).
  int Box(RECT* box) const;

 private:
  std::vector<RECT> rects;
};

std::shared_ptr<Region> FindRegion(HRGN handle);
// Takes the region away from its handle, which names nothing afterwards: a window now owns it.
std::shared_ptr<Region> TakeRegion(HRGN handle);

}  // namespace winapi_impl
