/*
 * Keeps the process-wide table of window classes and registers, finds and removes them under the
 * table's mutex. Classes are held by shared pointers, which window records share, so a class found
 * here stays valid after the mutex is released. Code that needs both locks takes the table's mutex
 * first and the desktop's lock second, as UnregisterClassW does; the reverse order could deadlock.
 */
#include "window_class.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <vector>

#include "desktop.h"
#include "kernel_object.h"

namespace winapi_impl {
namespace {

// The mutex guards both the list and the atom counter.
struct ClassTable {
  std::mutex mutex;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;  // where Windows' registered atoms begin
};

// Allocated once and never freed, so the table can still be used while other static objects are
// being destroyed at exit.
ClassTable& Classes() {
  static ClassTable* table = new ClassTable;
  return *table;
}

bool SameName(const std::wstring& a, LPCWSTR b) {
  const std::wstring other(b);
  // The sizes must be compared first, because std::equal reads as many characters of the second
  // name as the first one has.
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
         });
}

// Call with the table's mutex held and use the iterator only while holding it. The instance must
// match exactly, so two modules may each register the same name.
std::vector<std::shared_ptr<WindowClass>>::iterator Position(ClassTable& table, LPCWSTR name,
                                                             HINSTANCE instance) {
  return std::find_if(table.classes.begin(), table.classes.end(), [&](const auto& windowClass) {
    return windowClass->instance == instance && SameName(windowClass->name, name);
  });
}

}  // namespace

std::shared_ptr<WindowClass> FindWindowClass(LPCWSTR name, HINSTANCE instance) {
  // SameName builds a string from the name and cannot take null.
  if (name == nullptr) return nullptr;
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  auto found = Position(table, name, instance);
  return found == table.classes.end() ? nullptr : *found;
}

// Each character outside ASCII becomes one '?', so the length in characters is kept.
std::string NarrowClassName(const std::wstring& name) {
  std::string narrow;
  for (wchar_t c : name) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

}  // namespace winapi_impl

using namespace winapi_impl;

ATOM RegisterClassW(const WNDCLASSW* description) {
  if (description == nullptr || description->lpszClassName == nullptr ||
      description->lpfnWndProc == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER, ATOM{0});
  }
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  if (Position(table, description->lpszClassName, description->hInstance) != table.classes.end()) {
    return Fail(ERROR_CLASS_ALREADY_EXISTS, ATOM{0});
  }
  auto windowClass = std::make_shared<WindowClass>();
  windowClass->name = description->lpszClassName;
  windowClass->instance = description->hInstance;
  windowClass->procedure = description->lpfnWndProc;
  // The first class gets 0xC000 and the next 0xC001; unregistering does not hand a number back.
  windowClass->atom = table.nextAtom++;
  table.classes.push_back(windowClass);
  return windowClass->atom;
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  // A null name takes the same path as an unknown class.
  auto found = name ? Position(table, name, instance) : table.classes.end();
  if (found == table.classes.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
  {
    Desktop& desktop = Desktop::Instance();
    auto desktopLock = desktop.Lock();
    for (const auto& record : desktop.ZOrder()) {
      // Compares the class object itself, not its name. The table's mutex is still held, so the
      // entry cannot change during this scan.
      if (record->manage.windowClass == *found) return Fail(ERROR_CLASS_HAS_WINDOWS, FALSE);
    }
  }
  table.classes.erase(found);
  return TRUE;
}

// Cursors are never drawn here: any system cursor is one fixed handle.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) { return reinterpret_cast<HCURSOR>(0x10003); }
