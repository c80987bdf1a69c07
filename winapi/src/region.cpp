#include "region.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "kernel_object.h"
#include "winapi/sim/window_management.h"

namespace winapi_impl {
namespace {

bool IsEmptyRect(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool Inside(const std::vector<RECT>& rects, LONG x, LONG y) {
  return std::any_of(rects.begin(), rects.end(), [x, y](const RECT& rect) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  });
}

bool Apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND:
      return a && b;
    case RGN_OR:
      return a || b;
    case RGN_XOR:
      return a != b;
    case RGN_DIFF:
      return a && !b;
    default:
      return a;
  }
}

std::vector<LONG> Edges(const std::vector<RECT>& a, const std::vector<RECT>& b, bool vertical) {
  std::vector<LONG> edges;
  for (const auto* rects : {&a, &b}) {
    for (const RECT& rect : *rects) {
      edges.push_back(vertical ? rect.top : rect.left);
      edges.push_back(vertical ? rect.bottom : rect.right);
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

// Handles are kept apart from kernel handles, as GDI keeps them; the table is never destroyed, so
// that threads still deleting regions while the process exits find it.
struct RegionTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<Region>> regions;
  uintptr_t next = 0x04000000;
};

RegionTable& Table() {
  static RegionTable* table = new RegionTable;
  return *table;
}

HRGN Register(Region region) {
  RegionTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.next += 4;
  table.regions.emplace(table.next, std::make_shared<Region>(std::move(region)));
  return reinterpret_cast<HRGN>(table.next);
}

}  // namespace

Region::Region(const RECT& rect) {
  RECT ordered{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
               std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
  if (!IsEmptyRect(ordered)) rects.push_back(ordered);
}

// Cuts the plane at every edge of both operands: each cell lies wholly inside or outside each of
// them. Cells in the result are joined along rows, then rows with equal spans down the columns.
Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  const std::vector<LONG> xs = Edges(a.rects, b.rects, false);
  const std::vector<LONG> ys = Edges(a.rects, b.rects, true);
  Region result;
  std::vector<RECT> previousRow;
  for (size_t row = 0; row + 1 < ys.size(); ++row) {
    std::vector<RECT> spans;
    for (size_t column = 0; column + 1 < xs.size(); ++column) {
      const LONG x = xs[column];
      const LONG y = ys[row];
      if (!Apply(mode, Inside(a.rects, x, y), Inside(b.rects, x, y))) continue;
      if (!spans.empty() && spans.back().right == x) {
        spans.back().right = xs[column + 1];
      } else {
        spans.push_back(RECT{x, y, xs[column + 1], ys[row + 1]});
      }
    }
    const bool sameSpans =
        !spans.empty() && spans.size() == previousRow.size() &&
        std::equal(spans.begin(), spans.end(), previousRow.begin(),
                   [](const RECT& s, const RECT& p) {
                     return s.left == p.left && s.right == p.right && s.top == p.bottom;
                   });
    if (sameSpans) {
      // Grow the rectangles of the row above instead of starting new ones.
      const size_t first = result.rects.size() - spans.size();
      for (size_t i = 0; i < spans.size(); ++i) result.rects[first + i].bottom = spans[i].bottom;
      for (auto& span : previousRow) span.bottom = spans.front().bottom;
    } else {
      result.rects.insert(result.rects.end(), spans.begin(), spans.end());
      previousRow = spans;
    }
  }
  return result;
}

void Region::Offset(int dx, int dy) {
  for (RECT& rect : rects) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  }
}

bool Region::Contains(LONG x, LONG y) const { return Inside(rects, x, y); }

int Region::Box(RECT* box) const {
  RECT bounds{};
  if (!rects.empty()) bounds = rects.front();
  for (const RECT& rect : rects) {
    bounds.left = std::min(bounds.left, rect.left);
    bounds.top = std::min(bounds.top, rect.top);
    bounds.right = std::max(bounds.right, rect.right);
    bounds.bottom = std::max(bounds.bottom, rect.bottom);
  }
  if (box) *box = bounds;
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::shared_ptr<Region> FindRegion(HRGN handle) {
  RegionTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.regions.find(reinterpret_cast<uintptr_t>(handle));
  return found == table.regions.end() ? nullptr : found->second;
}

std::shared_ptr<Region> TakeRegion(HRGN handle) {
  RegionTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.regions.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.regions.end()) return nullptr;
  auto region = std::move(found->second);
  table.regions.erase(found);
  return region;
}

}  // namespace winapi_impl

using winapi_impl::FindRegion;
using winapi_impl::Region;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return winapi_impl::Register(Region(RECT{left, top, right, bottom}));
}

int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode) {
  auto target = FindRegion(destination);
  auto a = FindRegion(first);
  auto b = mode == RGN_COPY ? a : FindRegion(second);
  if (!target || !a || !b || mode < RGN_AND || mode > RGN_COPY) {
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, ERROR);
  }
  Region combined = Region::Combine(*a, *b, mode);
  const int type = combined.Box(nullptr);
  *target = std::move(combined);
  return type;
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  auto region = FindRegion(handle);
  if (!region) return winapi_impl::Fail(ERROR_INVALID_HANDLE, ERROR);
  region->Offset(dx, dy);
  return region->Box(nullptr);
}

int GetRgnBox(HRGN handle, LPRECT box) {
  auto region = FindRegion(handle);
  if (!region || !box) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, ERROR);
  return region->Box(box);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  auto region = FindRegion(handle);
  return region && region->Contains(x, y) ? TRUE : FALSE;
}

int WinSim_LiveRegionCount(void) {
  auto& table = winapi_impl::Table();
  std::lock_guard lock(table.mutex);
  return static_cast<int>(table.regions.size());
}
