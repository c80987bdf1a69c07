// Where the objects behind the media seams come from. No factory calls the platform or a library,
// so none fails but by running out of memory; callers still treat null as a missing object.
#pragma once

#include <memory>

#include "media/capture_source.h"
#include "media/input_injector.h"
#include "media/video_encoder.h"

namespace vistrel {

std::unique_ptr<ICaptureSource> CreateWinCapture();         // idle, no callbacks
std::unique_ptr<IInputInjector> CreateWinInputInjector();   // no target
std::unique_ptr<IVideoEncoder> CreateWinVideoEncoder();     // not initialised, no platform call yet
std::unique_ptr<IVideoEncoder> CreateVp8SoftwareEncoder();  // not initialised, no libvpx call yet

// The encoded-frame callback is not part of IVideoEncoder: each encoder class installs it through its
// own static SetEncodedFrameCallback, reached here. Each checks the dynamic type: on an encoder of its
// own class it replaces the callback under the encoder's callbackMutex; on null or on the other class
// it does nothing and the passed callback is destroyed.
void SetWinVideoEncoderFrameCallback(IVideoEncoder* encoder, EncodedFrameCallback callback);
void SetVp8EncoderFrameCallback(IVideoEncoder* encoder, EncodedFrameCallback callback);

}  // namespace vistrel
