// Control of the simulated default render endpoint: its mix format, whether there is one, and what
// it plays. Loopback clients receive what plays in 10 ms packets at the real rate, silent packets
// while nothing does.
#pragma once

#include "winapi/audio.h"

// Present by default, 48000 Hz 32-bit float stereo.
WINAPI_API void WinSim_SetAudioEndpoint(BOOL present);
// isFloat false: integer PCM of bitsPerSample (16 or 32).
WINAPI_API void WinSim_SetAudioMixFormat(DWORD sampleRate, WORD channels, WORD bitsPerSample,
                                         BOOL isFloat);
// Queues frames of interleaved samples in the mix format's channel count, played from now on;
// converted to the mix format's sample type. False without an endpoint or past a minute queued.
WINAPI_API BOOL WinSim_PlayAudio(const float* samples, UINT32 frames);
