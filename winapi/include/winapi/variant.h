// VARIANT, as far as codec properties use it.
#pragma once

#ifdef _WIN32
#include <oleauto.h>
#else

#include "winapi/com.h"

typedef unsigned short VARTYPE;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_I4 = 3,
  VT_BOOL = 11,
  VT_UI4 = 19,
  VT_UI8 = 21,
};

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    short boolVal;
  };
} VARIANT;

WINAPI_API void VariantInit(VARIANT* variant);
WINAPI_API HRESULT VariantClear(VARIANT* variant);

#endif
