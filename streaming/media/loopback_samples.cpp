#include "media/loopback_samples.h"

#include <cstring>

namespace vistrel {
namespace {

template <class Integer>
void Convert(const BYTE* data, size_t count, float scale, float* out) {
  for (size_t i = 0; i < count; ++i) {
    Integer value;
    std::memcpy(&value, data + i * sizeof(Integer), sizeof(Integer));
    out[i] = static_cast<float>(value) * scale;
  }
}

}  // namespace

LoopbackSampleType SampleTypeOf(const WAVEFORMATEX& format) {
  WORD tag = format.wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
    const GUID& subFormat = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
    if (subFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) {
      tag = WAVE_FORMAT_IEEE_FLOAT;
    } else if (subFormat == KSDATAFORMAT_SUBTYPE_PCM) {
      tag = WAVE_FORMAT_PCM;
    }
  }
  if (tag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32) {
    return LoopbackSampleType::Float32;
  }
  if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16) return LoopbackSampleType::Int16;
  if (tag == WAVE_FORMAT_PCM && format.wBitsPerSample == 32) return LoopbackSampleType::Int32;
  return LoopbackSampleType::Unsupported;
}

const float* SamplesAsFloat(const BYTE* data, uint32_t frames, int32_t channels,
                            LoopbackSampleType type, std::vector<float>& scratch) {
  size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
  switch (type) {
    case LoopbackSampleType::Float32:
      return reinterpret_cast<const float*>(data);
    case LoopbackSampleType::Int16:
      scratch.resize(count);
      Convert<int16_t>(data, count, 1.0f / 32768.0f, scratch.data());
      return scratch.data();
    case LoopbackSampleType::Int32:
      scratch.resize(count);
      Convert<int32_t>(data, count, 1.0f / 2147483648.0f, scratch.data());
      return scratch.data();
    case LoopbackSampleType::Unsupported:
      break;
  }
  return nullptr;
}

}  // namespace vistrel
