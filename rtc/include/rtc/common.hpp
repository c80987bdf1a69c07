#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The feature switches of libdatachannel, so that code written for it keeps its media parts: media
// is always there; WebSocket never is.
#ifndef RTC_ENABLE_WEBSOCKET
#define RTC_ENABLE_WEBSOCKET 0
#endif
#ifndef RTC_ENABLE_MEDIA
#define RTC_ENABLE_MEDIA 1
#endif
#if RTC_ENABLE_WEBSOCKET
#error "This rtc layer has no WebSocket: build with RTC_ENABLE_WEBSOCKET=0"
#endif

#ifdef _WIN32
#ifdef RTC_EXPORTS
#define RTC_CPP_EXPORT __declspec(dllexport)
#else
#define RTC_CPP_EXPORT __declspec(dllimport)
#endif
#else
#define RTC_CPP_EXPORT __attribute__((visibility("default")))
#endif

namespace rtc {

using std::byte;
using std::nullopt;
using std::optional;
using std::shared_ptr;
using std::size_t;
using std::string;
using std::string_view;
using std::unique_ptr;
using std::variant;
using std::weak_ptr;

using std::int16_t;
using std::int32_t;
using std::int64_t;
using std::int8_t;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;
using std::uint8_t;

using binary = std::vector<byte>;
using binary_ptr = shared_ptr<binary>;
using message_variant = variant<binary, string>;

// Largest application message a data channel accepts when the remote side announces no limit.
inline constexpr size_t DEFAULT_REMOTE_MAX_MESSAGE_SIZE = 65536;
// What this side announces in a=max-message-size when the configuration sets none.
inline constexpr size_t DEFAULT_LOCAL_MAX_MESSAGE_SIZE = 256 * 1024;
inline constexpr size_t DEFAULT_MTU = 1280;

} // namespace rtc
