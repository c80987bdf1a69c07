// Media Foundation transforms: the transform interface, activation objects and the enumeration of
// registered transforms.
#pragma once

#ifdef _WIN32
#include <mftransform.h>

#include "winapi/mediafoundation.h"
#else

#include "winapi/mediafoundation.h"

inline constexpr IID IID_IMFTransform = {
    0xbf94c121, 0x5b05, 0x4e6f, {0x80, 0x00, 0xba, 0x59, 0x89, 0x61, 0x41, 0x4d}};
inline constexpr IID IID_IMFActivate = {
    0x7fee9e9a, 0x4a89, 0x47a6, {0x89, 0x9c, 0xb6, 0xa5, 0x3a, 0x70, 0xfb, 0x67}};

inline constexpr GUID MFT_CATEGORY_VIDEO_ENCODER = {
    0xf79eac7d, 0xe545, 0x4387, {0xbd, 0xee, 0xd6, 0x47, 0xd7, 0xbd, 0xe4, 0x2a}};
// String attribute of an activation object: the transform's display name.
inline constexpr GUID MFT_FRIENDLY_NAME_Attribute = {
    0x314ffbae, 0x5b41, 0x4c95, {0x9c, 0x19, 0x4e, 0x7d, 0x58, 0x6f, 0xac, 0xe3}};

enum _MFT_ENUM_FLAG {
  MFT_ENUM_FLAG_SYNCMFT = 0x00000001,
  MFT_ENUM_FLAG_ASYNCMFT = 0x00000002,
  MFT_ENUM_FLAG_HARDWARE = 0x00000004,
  MFT_ENUM_FLAG_FIELDOFUSE = 0x00000008,
  MFT_ENUM_FLAG_LOCALMFT = 0x00000010,
  MFT_ENUM_FLAG_TRANSCODE_ONLY = 0x00000020,
  MFT_ENUM_FLAG_SORTANDFILTER = 0x00000040,
  MFT_ENUM_FLAG_ALL = 0x0000003F,
};

typedef enum _MFT_MESSAGE_TYPE {
  MFT_MESSAGE_COMMAND_FLUSH = 0x00000000,
  MFT_MESSAGE_COMMAND_DRAIN = 0x00000001,
  MFT_MESSAGE_SET_D3D_MANAGER = 0x00000002,
  MFT_MESSAGE_NOTIFY_BEGIN_STREAMING = 0x10000000,
  MFT_MESSAGE_NOTIFY_END_STREAMING = 0x10000001,
  MFT_MESSAGE_NOTIFY_END_OF_STREAM = 0x10000002,
  MFT_MESSAGE_NOTIFY_START_OF_STREAM = 0x10000003,
} MFT_MESSAGE_TYPE;

#define MFT_SET_TYPE_TEST_ONLY 0x00000001u
#define MFT_OUTPUT_STREAM_PROVIDES_SAMPLES 0x00000100u

typedef struct _MFT_REGISTER_TYPE_INFO {
  GUID guidMajorType;
  GUID guidSubtype;
} MFT_REGISTER_TYPE_INFO;

typedef struct _MFT_OUTPUT_STREAM_INFO {
  DWORD dwFlags;
  DWORD cbSize;  // bytes an output sample needs; 0 when the transform does not say
  DWORD cbAlignment;
} MFT_OUTPUT_STREAM_INFO;

typedef struct _MFT_OUTPUT_DATA_BUFFER {
  DWORD dwStreamID;
  IMFSample* pSample;
  DWORD dwStatus;
  IMFCollection* pEvents;
} MFT_OUTPUT_DATA_BUFFER;

struct IMFTransform : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD stream,
                                                        MFT_OUTPUT_STREAM_INFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD stream, DWORD index,
                                                           IMFMediaType** type) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutputType(DWORD stream, IMFMediaType* type,
                                                  DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD stream, IMFMediaType** type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR param) = 0;
  virtual HRESULT STDMETHODCALLTYPE ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) = 0;
  // Without MFT_OUTPUT_STREAM_PROVIDES_SAMPLES the caller passes the sample to fill.
  virtual HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD flags, DWORD bufferCount,
                                                  MFT_OUTPUT_DATA_BUFFER* buffers,
                                                  DWORD* status) = 0;

 protected:
  ~IMFTransform() = default;
};

// Creates the object it describes on the first ActivateObject and hands out that one afterwards.
struct IMFActivate : IMFAttributes {
  virtual HRESULT STDMETHODCALLTYPE ActivateObject(REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShutdownObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE DetachObject() = 0;

 protected:
  ~IMFActivate() = default;
};

// Lists the registered transforms of a category that match the types, in their registration order:
// an array from CoTaskMemAlloc of activation objects, each holding one reference.
WINAPI_API HRESULT MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* inputType,
                             const MFT_REGISTER_TYPE_INFO* outputType, IMFActivate*** activates,
                             UINT32* count);

#endif
