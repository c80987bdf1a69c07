// The loopback device's samples as the 32-bit floats that audio consumers take.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/audio.h"

namespace vistrel {

enum class LoopbackSampleType { Float32, Int16, Int32, Unsupported };

LoopbackSampleType SampleTypeOf(const WAVEFORMATEX& format);

// frames x channels samples of type at data, as floats in [-1, 1); a Float32 buffer is handed
// back as it is, anything else is converted into scratch.
const float* SamplesAsFloat(const BYTE* data, uint32_t frames, int32_t channels,
                            LoopbackSampleType type, std::vector<float>& scratch);

}  // namespace vistrel
