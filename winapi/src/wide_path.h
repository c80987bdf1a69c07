// Wide (UTF-32 wchar_t) names as the host's file system takes them: UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace winapi_impl {

// Empty when the text holds a value that is no Unicode scalar value (a surrogate, or beyond U+10FFFF).
std::optional<std::string> WideToUtf8(std::wstring_view text);

}  // namespace winapi_impl
