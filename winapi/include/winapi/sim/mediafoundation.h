// Control of the simulated Media Foundation: extra encoder transforms that tests register ahead of
// or after the one over OpenH264, each departing from it as described, and what each one saw.
#pragma once

#include "winapi/mftransform.h"

enum MFSimStrideReport {
  MFSimStrideAsSet = 0,   // the current input type carries the stride it was given
  MFSimStrideFixed = 1,   // reports (and reads its input at) reportedStride
  MFSimStrideStated = 2,  // reports reportedStride (0 or too narrow, say) and reads at the width
  MFSimNoCurrentInputType = 3  // GetInputCurrentType fails
};

// Zero-initialised, a transform that behaves as the default one. A failure result replaces what the
// named call would do.
struct MFSimEncoderTransform {
  const wchar_t* friendlyName;  // null: the activation object has no friendly name
  HRESULT activateResult;
  BOOL activateYieldsNull;  // ActivateObject succeeds and hands out no transform
  HRESULT setOutputTypeResult;
  HRESULT setInputTypeResult;
  HRESULT beginStreamingResult;
  HRESULT processInputResult;
  HRESULT processOutputResult;
  MFSimStrideReport strideReport;
  UINT32 reportedStride;
  BOOL providesSamples;     // allocates its own output samples
  BOOL statesNoOutputSize;  // GetOutputStreamInfo gives cbSize 0
  BOOL withoutCodecApi;     // no ICodecAPI
};

// What a registered transform saw, for tests to compare with what the caller should have done.
struct MFSimTransformLog {
  LONG activations;      // ActivateObject calls
  LONG shutdowns;        // ShutdownObject calls
  LONG beginStreamings;  // MFT_MESSAGE_NOTIFY_BEGIN_STREAMING
  LONG endStreamings;    // MFT_MESSAGE_NOTIFY_END_STREAMING
  LONG drains;           // MFT_MESSAGE_COMMAND_DRAIN
  LONG inputs;           // ProcessInput calls
  LONG forcedKeyFrames;  // CODECAPI_AVEncVideoForceKeyFrame set to non-zero
  LONGLONG lastSampleTime;
  LONGLONG lastSampleDuration;
  DWORD lastOutputBufferSize;  // max length of the last buffer handed to ProcessOutput
};

// Returns the transform's id (above 0). The default transform keeps its place between the two groups.
WINAPI_API LONG MFSim_RegisterEncoderTransform(const MFSimEncoderTransform* transform,
                                               BOOL aheadOfDefault);
WINAPI_API void MFSim_SetDefaultEncoderRegistered(BOOL registered);
WINAPI_API void MFSim_FailNextStartup(HRESULT result);
WINAPI_API BOOL MFSim_GetTransformLog(LONG id, MFSimTransformLog* log);
