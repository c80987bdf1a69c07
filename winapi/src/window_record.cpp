/*
 * Changes a window's rectangles and refits its pixel buffer to the new client size.
 */
#include "window_record.h"

#include <algorithm>

namespace winapi_impl {

void WindowRecord::SetRects(const RECT& window, const RECT& client) {
  // Read before the rectangles are overwritten, because the old width is the row stride of the
  // existing pixels.
  LONG oldWidth = ClientWidth();
  LONG oldHeight = ClientHeight();
  windowRect = window;
  clientRect = client;
  LONG width = std::max<LONG>(ClientWidth(), 0);
  LONG height = std::max<LONG>(ClientHeight(), 0);
  // A pure move ends here with the pixels untouched.
  if (width == oldWidth && height == oldHeight) return;
  std::vector<WinSimPixel> resized(static_cast<size_t>(width) * height, fillColour);
  LONG keepWidth = std::clamp<LONG>(oldWidth, 0, width);
  LONG keepHeight = std::clamp<LONG>(oldHeight, 0, height);
  for (LONG row = 0; row < keepHeight; ++row) {
    // Rows are copied singly because the strides differ: from 4 x 3 to 6 x 2, row 1 moves from
    // index 4 to index 6.
    std::copy_n(pixels.begin() + static_cast<size_t>(row) * oldWidth, keepWidth,
                resized.begin() + static_cast<size_t>(row) * width);
  }
  pixels = std::move(resized);
}

}  // namespace winapi_impl
