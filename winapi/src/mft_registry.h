// The encoder transforms that MFTEnumEx finds: tests' transforms registered ahead of the default
// one, the default one over OpenH264, then tests' transforms registered after it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "winapi/mftransform.h"

namespace winapi_impl {

// One registered NV12 to H.264 encoder: its display name and how to make one.
class TransformRegistration {
 public:
  explicit TransformRegistration(std::optional<std::wstring> friendlyName)
      : friendlyName(std::move(friendlyName)) {}
  virtual ~TransformRegistration() = default;

  // May succeed without a transform, as a broken activation object does.
  virtual HRESULT CreateTransform(IMFTransform** transform) = 0;
  virtual void OnShutdownObject() {}

  const std::optional<std::wstring> friendlyName;
};

void RegisterEncoderTransform(std::shared_ptr<TransformRegistration> registration,
                              bool aheadOfDefault);

// An activation object for the registration; its first ActivateObject creates the transform.
IMFActivate* CreateTransformActivate(std::shared_ptr<TransformRegistration> registration);

}  // namespace winapi_impl
