// The attribute store behind every Media Foundation object that is an IMFAttributes: media types,
// samples and activation objects.
#pragma once

#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "com_object.h"
#include "winapi/mediafoundation.h"

namespace winapi_impl {

class AttributeStore {
 public:
  HRESULT GetUINT32(REFGUID key, UINT32* value) const { return Get(key, value); }
  HRESULT GetUINT64(REFGUID key, UINT64* value) const { return Get(key, value); }
  HRESULT GetGUID(REFGUID key, GUID* value) const { return Get(key, value); }
  HRESULT GetAllocatedString(REFGUID key, LPWSTR* value, UINT32* length) const;
  HRESULT SetUINT32(REFGUID key, UINT32 value) { return Set(key, value); }
  HRESULT SetUINT64(REFGUID key, UINT64 value) { return Set(key, value); }
  HRESULT SetGUID(REFGUID key, REFGUID value) { return Set(key, GUID(value)); }
  HRESULT SetString(REFGUID key, LPCWSTR value);
  HRESULT CopyAllItems(IMFAttributes* destination) const;

 private:
  using Value = std::variant<UINT32, UINT64, GUID, std::wstring>;
  struct Item {
    GUID key;
    Value value;
  };

  template <class T>
  HRESULT Get(REFGUID key, T* value) const {
    if (!value) return E_POINTER;
    std::lock_guard lock(mutex);
    const Item* item = Find(key);
    if (!item) return MF_E_ATTRIBUTENOTFOUND;
    const T* typed = std::get_if<T>(&item->value);
    if (!typed) return MF_E_INVALIDTYPE;
    *value = *typed;
    return S_OK;
  }
  HRESULT Set(REFGUID key, Value value);
  const Item* Find(REFGUID key) const;

  mutable std::mutex mutex;
  std::vector<Item> items;
};

// IMFAttributes over a store, for an object whose first interface derives from it.
template <class Interface, class... More>
class AttributesObject : public ComObject<Interface, More...> {
 public:
  HRESULT STDMETHODCALLTYPE GetUINT32(REFGUID key, UINT32* value) override {
    return store.GetUINT32(key, value);
  }
  HRESULT STDMETHODCALLTYPE GetUINT64(REFGUID key, UINT64* value) override {
    return store.GetUINT64(key, value);
  }
  HRESULT STDMETHODCALLTYPE GetGUID(REFGUID key, GUID* value) override {
    return store.GetGUID(key, value);
  }
  HRESULT STDMETHODCALLTYPE GetAllocatedString(REFGUID key, LPWSTR* value,
                                               UINT32* length) override {
    return store.GetAllocatedString(key, value, length);
  }
  HRESULT STDMETHODCALLTYPE SetUINT32(REFGUID key, UINT32 value) override {
    return store.SetUINT32(key, value);
  }
  HRESULT STDMETHODCALLTYPE SetUINT64(REFGUID key, UINT64 value) override {
    return store.SetUINT64(key, value);
  }
  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID key, REFGUID value) override {
    return store.SetGUID(key, value);
  }
  HRESULT STDMETHODCALLTYPE SetString(REFGUID key, LPCWSTR value) override {
    return store.SetString(key, value);
  }
  HRESULT STDMETHODCALLTYPE CopyAllItems(IMFAttributes* destination) override {
    return store.CopyAllItems(destination);
  }

 protected:
  AttributeStore store;
};

}  // namespace winapi_impl
