#include "mf_attributes.h"

#include <cstring>

namespace winapi_impl {

const AttributeStore::Item* AttributeStore::Find(REFGUID key) const {
  for (const Item& item : items) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

HRESULT AttributeStore::Set(REFGUID key, Value value) {
  std::lock_guard lock(mutex);
  if (Item* item = const_cast<Item*>(Find(key))) {
    item->value = std::move(value);
  } else {
    items.push_back(Item{key, std::move(value)});
  }
  return S_OK;
}

HRESULT AttributeStore::SetString(REFGUID key, LPCWSTR value) {
  if (!value) return E_POINTER;
  return Set(key, std::wstring(value));
}

HRESULT AttributeStore::GetAllocatedString(REFGUID key, LPWSTR* value, UINT32* length) const {
  if (!value) return E_POINTER;
  *value = nullptr;
  std::lock_guard lock(mutex);
  const Item* item = Find(key);
  if (!item) return MF_E_ATTRIBUTENOTFOUND;
  const std::wstring* text = std::get_if<std::wstring>(&item->value);
  if (!text) return MF_E_INVALIDTYPE;
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text->size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, text->c_str(), (text->size() + 1) * sizeof(WCHAR));
  *value = copy;
  if (length) *length = static_cast<UINT32>(text->size());
  return S_OK;
}

HRESULT AttributeStore::CopyAllItems(IMFAttributes* destination) const {
  if (!destination) return E_POINTER;
  std::vector<Item> snapshot;
  {
    std::lock_guard lock(mutex);
    snapshot = items;
  }
  for (const Item& item : snapshot) {
    HRESULT hr = std::visit(
        [&](const auto& value) -> HRESULT {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, UINT32>) return destination->SetUINT32(item.key, value);
          if constexpr (std::is_same_v<T, UINT64>) return destination->SetUINT64(item.key, value);
          if constexpr (std::is_same_v<T, GUID>) return destination->SetGUID(item.key, value);
          if constexpr (std::is_same_v<T, std::wstring>)
            return destination->SetString(item.key, value.c_str());
        },
        item.value);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace winapi_impl
