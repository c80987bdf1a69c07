/*
 * Keeps contexts and bitmaps in two maps of one process-wide table, which the GDI calls lock,
 * search and change. Both kinds draw handles from one counter, so a context and a bitmap do not
 * share a value. Pointers from the find methods stay valid until that entry is removed, which is
 * why callers hold the lock while using them.
 */
#include "gdi_objects.h"

namespace winapi_impl {

GdiObjects& GdiObjects::Instance() {
  static GdiObjects objects;
  return objects;
}

// Lies below the counter's start and is in neither map, so FindBitmap returns null for it.
HGDIOBJ GdiObjects::StockBitmap() { return reinterpret_cast<HGDIOBJ>(uintptr_t{0x00900004}); }

HDC GdiObjects::AddContext(const GdiContext& context) {
  HDC handle = reinterpret_cast<HDC>(NewHandle());
  contexts.emplace(handle, context);
  return handle;
}

HBITMAP GdiObjects::AddBitmap(std::unique_ptr<GdiBitmap> bitmap) {
  HBITMAP handle = reinterpret_cast<HBITMAP>(NewHandle());
  bitmaps.emplace(handle, std::move(bitmap));
  return handle;
}

GdiContext* GdiObjects::FindContext(HDC context) {
  auto found = contexts.find(context);
  return found == contexts.end() ? nullptr : &found->second;
}

GdiBitmap* GdiObjects::FindBitmap(HGDIOBJ bitmap) {
  auto found = bitmaps.find(bitmap);
  return found == bitmaps.end() ? nullptr : found->second.get();
}

GdiBitmap* GdiObjects::SelectedBitmap(HDC context) {
  GdiContext* found = FindContext(context);
  if (!found || found->kind != GdiContext::Kind::Memory) return nullptr;
  return FindBitmap(found->selected);
}

bool GdiObjects::RemoveContext(HDC context) { return contexts.erase(context) == 1; }

bool GdiObjects::RemoveBitmap(HGDIOBJ bitmap) { return bitmaps.erase(bitmap) == 1; }

}  // namespace winapi_impl
