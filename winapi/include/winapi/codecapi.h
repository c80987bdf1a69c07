// ICodecAPI: codec properties set on an encoder transform.
#pragma once

#ifdef _WIN32
#include <codecapi.h>
#include <strmif.h>
#else

#include "winapi/com.h"
#include "winapi/variant.h"

inline constexpr IID IID_ICodecAPI = {
    0x901db4c7, 0x31ce, 0x41a2, {0x85, 0xdc, 0x8f, 0xa0, 0xbf, 0x41, 0xb8, 0xda}};

// VT_UI4; non-zero makes the next input frame a key frame.
inline constexpr GUID CODECAPI_AVEncVideoForceKeyFrame = {
    0x398c1b98, 0x8353, 0x475a, {0x9e, 0xf2, 0x8f, 0x26, 0x5d, 0x26, 0x03, 0x45}};

struct ICodecAPI : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(const GUID* api, VARIANT* value) = 0;

 protected:
  ~ICodecAPI() = default;
};

#endif
