#include "winapi/variant.h"

#include <cstring>

void VariantInit(VARIANT* variant) {
  if (variant) std::memset(variant, 0, sizeof(*variant));
}

// The types this layer knows hold no resources, so clearing only empties the variant.
HRESULT VariantClear(VARIANT* variant) {
  if (!variant) return E_INVALIDARG;
  VariantInit(variant);
  return S_OK;
}
