// Media Foundation's platform objects: start-up, attribute stores, media types, memory buffers and
// samples, with the attribute GUIDs and result codes that encoding uses.
#pragma once

#ifdef _WIN32
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfobjects.h>
#else

#include "winapi/com.h"

typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int64_t MFTIME;

#define MF_VERSION 0x00020070u
#define MFSTARTUP_FULL 0u

#define MF_E_BUFFERTOOSMALL static_cast<HRESULT>(0xC00D36B1L)
#define MF_E_INVALIDREQUEST static_cast<HRESULT>(0xC00D36B2L)
#define MF_E_INVALIDSTREAMNUMBER static_cast<HRESULT>(0xC00D36B3L)
#define MF_E_INVALIDMEDIATYPE static_cast<HRESULT>(0xC00D36B4L)
#define MF_E_NOTACCEPTING static_cast<HRESULT>(0xC00D36B5L)
#define MF_E_NO_MORE_TYPES static_cast<HRESULT>(0xC00D36B9L)
#define MF_E_INVALIDTYPE static_cast<HRESULT>(0xC00D36BDL)
#define MF_E_BAD_STARTUP_VERSION static_cast<HRESULT>(0xC00D36E3L)
#define MF_E_ATTRIBUTENOTFOUND static_cast<HRESULT>(0xC00D36E6L)
#define MF_E_NO_SAMPLE_TIMESTAMP static_cast<HRESULT>(0xC00D36E9L)
#define MF_E_NO_SAMPLE_DURATION static_cast<HRESULT>(0xC00D36EAL)
#define MF_E_TRANSFORM_TYPE_NOT_SET static_cast<HRESULT>(0xC00D6D60L)
#define MF_E_TRANSFORM_NEED_MORE_INPUT static_cast<HRESULT>(0xC00D6D72L)

// Major types and video subtypes (a subtype is a FOURCC in the first group of the base GUID).
inline constexpr GUID MFMediaType_Video = {
    0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MFVideoFormat_NV12 = {
    0x3231564E, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MFVideoFormat_H264 = {
    0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Media type attributes.
inline constexpr GUID MF_MT_MAJOR_TYPE = {
    0x48eba18e, 0xf8c9, 0x4687, {0xbf, 0x11, 0x0a, 0x74, 0xc9, 0xf9, 0x6a, 0x8f}};
inline constexpr GUID MF_MT_SUBTYPE = {
    0xf7e34c9a, 0x42e8, 0x4714, {0xb7, 0x4b, 0xcb, 0x29, 0xd7, 0x2c, 0x35, 0xe5}};
// UINT64: width in the upper 32 bits, height in the lower.
inline constexpr GUID MF_MT_FRAME_SIZE = {
    0x1652c33d, 0xd6b2, 0x4012, {0xb8, 0x34, 0x72, 0x03, 0x08, 0x49, 0xa3, 0x7d}};
// UINT64: numerator in the upper 32 bits, denominator in the lower.
inline constexpr GUID MF_MT_FRAME_RATE = {
    0xc459a2e8, 0x3d2c, 0x4e44, {0xb1, 0x32, 0xfe, 0xe5, 0x15, 0x6c, 0x7b, 0xb0}};
// UINT32, bits per second.
inline constexpr GUID MF_MT_AVG_BITRATE = {
    0x20332624, 0xfb0d, 0x4d9e, {0xbd, 0x0d, 0xcb, 0xf6, 0x78, 0x6c, 0x10, 0x2e}};
inline constexpr GUID MF_MT_INTERLACE_MODE = {
    0xe2724bb8, 0xe676, 0x4806, {0xb4, 0xb2, 0xa8, 0xd6, 0xef, 0xb4, 0x4c, 0xcd}};
// UINT32 holding a signed byte count between rows.
inline constexpr GUID MF_MT_DEFAULT_STRIDE = {
    0x644b4e48, 0x1e02, 0x4516, {0xb0, 0xeb, 0xc0, 0x1c, 0xa9, 0xd4, 0x9a, 0xc6}};

enum MFVideoInterlaceMode {
  MFVideoInterlace_Unknown = 0,
  MFVideoInterlace_Progressive = 2,
};

inline constexpr IID IID_IMFAttributes = {
    0x2cd2d921, 0xc447, 0x44a7, {0xa1, 0x3c, 0x4a, 0xda, 0xbf, 0xc2, 0x47, 0xe3}};
inline constexpr IID IID_IMFMediaType = {
    0x44ae0fa8, 0xea31, 0x4109, {0x8d, 0x2e, 0x4c, 0xae, 0x49, 0x97, 0xc5, 0x55}};
inline constexpr IID IID_IMFMediaBuffer = {
    0x045fa593, 0x8799, 0x42b8, {0xbc, 0x8d, 0x89, 0x68, 0xc6, 0x45, 0x35, 0x07}};
inline constexpr IID IID_IMFSample = {
    0xc40a00f2, 0xb93a, 0x4d80, {0xae, 0x8c, 0x5a, 0x1c, 0x63, 0x4f, 0x58, 0xe4}};
inline constexpr IID IID_IMFCollection = {
    0x5bc8a76b, 0x869a, 0x46a3, {0x9b, 0x03, 0xfa, 0x21, 0x8a, 0x66, 0xae, 0xbe}};

// A typed key-value store; missing keys give MF_E_ATTRIBUTENOTFOUND, a key of another type
// MF_E_INVALIDTYPE.
struct IMFAttributes : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID key, UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID key, UINT64* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetGUID(REFGUID key, GUID* value) = 0;
  // The string is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID key, LPWSTR* value,
                                                       UINT32* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID key, UINT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID key, UINT64 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID key, REFGUID value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetString(REFGUID key, LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* destination) = 0;

 protected:
  ~IMFAttributes() = default;
};

struct IMFMediaType : IMFAttributes {
 protected:
  ~IMFMediaType() = default;
};

struct IMFMediaBuffer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* length) = 0;

 protected:
  ~IMFMediaBuffer() = default;
};

// Times and durations are in 100-ns units.
struct IMFSample : IMFAttributes {
  virtual HRESULT STDMETHODCALLTYPE GetSampleTime(LONGLONG* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSampleTime(LONGLONG time) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSampleDuration(LONGLONG* duration) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSampleDuration(LONGLONG duration) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBufferCount(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBufferByIndex(DWORD index, IMFMediaBuffer** buffer) = 0;
  // One buffer with all the sample's bytes; several buffers are joined into a new one that replaces them.
  virtual HRESULT STDMETHODCALLTYPE ConvertToContiguousBuffer(IMFMediaBuffer** buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddBuffer(IMFMediaBuffer* buffer) = 0;

 protected:
  ~IMFSample() = default;
};

// Events a transform may return with its output.
struct IMFCollection : IUnknown {
 protected:
  ~IMFCollection() = default;
};

WINAPI_API HRESULT MFStartup(ULONG version, DWORD flags);
WINAPI_API HRESULT MFCreateMediaType(IMFMediaType** type);
WINAPI_API HRESULT MFCreateMemoryBuffer(DWORD maxLength, IMFMediaBuffer** buffer);
WINAPI_API HRESULT MFCreateSample(IMFSample** sample);

#endif
