/*
 * Keeps a process-wide, mutex-guarded list of encoder registrations and answers enumeration from
 * it. MFTEnumEx first filters on category, flags and media types, then takes a snapshot of the
 * list and wraps each entry in an activation object. The transforms themselves are made later,
 * when such an object is activated.
 */
#include "mft_registry.h"

#include <mutex>
#include <vector>

#include "h264_encoder_transform.h"
#include "winapi/sim/mediafoundation.h"

namespace winapi_impl {
namespace {

class DefaultEncoderRegistration final : public TransformRegistration {
 public:
  DefaultEncoderRegistration()
      : TransformRegistration(std::wstring(L"OpenH264 Video Encoder MFT")) {}
  HRESULT CreateTransform(IMFTransform** transform) override {
    return CreateH264EncoderTransform(transform);
  }
};

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<TransformRegistration>> ahead;
  std::shared_ptr<TransformRegistration> defaultEncoder =
      std::make_shared<DefaultEncoderRegistration>();
  bool defaultRegistered = true;
  std::vector<std::shared_ptr<TransformRegistration>> after;

  // Returns a copy, so the caller can walk it without the lock while others register; the shared
  // pointers keep each entry alive. With A ahead, the default on and B after, the result is A,
  // default, B.
  std::vector<std::shared_ptr<TransformRegistration>> InOrder() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<TransformRegistration>> all = ahead;
    if (defaultRegistered) all.push_back(defaultEncoder);
    all.insert(all.end(), after.begin(), after.end());
    return all;
  }
};

Registry& TheRegistry() {
  // Built on the first call, which the language makes thread-safe.
  static Registry registry;
  return registry;
}

// A null type, or a null subtype, matches anything, as in Windows' enumeration.
bool Matches(const MFT_REGISTER_TYPE_INFO* wanted, REFGUID major, REFGUID subtype) {
  static constexpr GUID none{};
  if (!wanted) return true;
  if (wanted->guidMajorType != major) return false;
  // Only the subtype has a wildcard value: {Video, zero} accepts NV12, but a zero major type has
  // already been rejected above.
  return wanted->guidSubtype == none || wanted->guidSubtype == subtype;
}

}  // namespace

void RegisterEncoderTransform(std::shared_ptr<TransformRegistration> registration,
                              bool aheadOfDefault) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  (aheadOfDefault ? registry.ahead : registry.after).push_back(std::move(registration));
}

}  // namespace winapi_impl

using namespace winapi_impl;

HRESULT MFTEnumEx(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO* inputType,
                  const MFT_REGISTER_TYPE_INFO* outputType, IMFActivate*** activates,
                  UINT32* count) {
  if (!activates || !count) return E_POINTER;
  *activates = nullptr;
  *count = 0;
  if (flags == 0)
    flags = MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_LOCALMFT | MFT_ENUM_FLAG_SORTANDFILTER;
  // Every registered transform is a synchronous video encoder from NV12 to H.264.
  if (category != MFT_CATEGORY_VIDEO_ENCODER || !(flags & MFT_ENUM_FLAG_SYNCMFT)) return S_OK;
  if (!Matches(inputType, MFMediaType_Video, MFVideoFormat_NV12)) return S_OK;
  if (!Matches(outputType, MFMediaType_Video, MFVideoFormat_H264)) return S_OK;

  std::vector<std::shared_ptr<TransformRegistration>> found = TheRegistry().InOrder();
  // Reached when the default is switched off and nothing else is registered.
  if (found.empty()) return S_OK;
  // The caller owns the array, to be freed with CoTaskMemFree, and a reference to each object in
  // it.
  auto* list = static_cast<IMFActivate**>(CoTaskMemAlloc(found.size() * sizeof(IMFActivate*)));
  if (!list) return E_OUTOFMEMORY;
  for (size_t i = 0; i < found.size(); ++i) {
    list[i] = CreateTransformActivate(found[i]);
    if (!list[i]) {
      // All or nothing: entries 0 to i-1 are released before the array goes, and the outputs are
      // still null and 0.
      for (size_t j = 0; j < i; ++j) list[j]->Release();
      CoTaskMemFree(list);
      return E_OUTOFMEMORY;
    }
  }
  *activates = list;
  *count = static_cast<UINT32>(found.size());
  return S_OK;
}

void MFSim_SetDefaultEncoderRegistered(BOOL registered) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Only later enumerations are affected; activation objects already handed out keep their
  // registration.
  registry.defaultRegistered = registered != FALSE;
}
