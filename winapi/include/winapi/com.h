// The COM base: GUIDs, result codes, IUnknown and the task allocator.
#pragma once

#ifdef _WIN32
#include <objbase.h>
#include <unknwn.h>
#else

#include <cstring>

#include "winapi/base.h"

// Windows' layout: Data1 is a 32-bit unsigned long there, so it is uint32_t here.
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#define STDMETHODCALLTYPE

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define S_OK static_cast<HRESULT>(0x00000000L)
#define S_FALSE static_cast<HRESULT>(0x00000001L)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001L)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002L)
#define E_POINTER static_cast<HRESULT>(0x80004003L)
#define E_FAIL static_cast<HRESULT>(0x80004005L)
#define E_UNEXPECTED static_cast<HRESULT>(0x8000FFFFL)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000EL)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057L)

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go through Release, never delete
};

WINAPI_API LPVOID CoTaskMemAlloc(SIZE_T size);
WINAPI_API void CoTaskMemFree(LPVOID memory);

#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0L)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154L)

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_ALL 0x17u

// Per thread: the first call gives S_OK, later ones S_FALSE; each needs its CoUninitialize.
WINAPI_API HRESULT CoInitializeEx(LPVOID reserved, DWORD model);
WINAPI_API void CoUninitialize(void);
// Fails with CO_E_NOTINITIALIZED on a thread that has not initialised COM.
WINAPI_API HRESULT CoCreateInstance(REFGUID classId, IUnknown* outer, DWORD context, REFIID iid,
                                    LPVOID* object);

#endif
