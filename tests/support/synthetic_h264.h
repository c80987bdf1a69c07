// Real H.264 frames for media tests and benchmarks: OpenH264 encoding a synthetic picture, so
// that frame sizes and NAL structure are what a live encoder gives.
#pragma once

#include <wels/codec_api.h>

#include "synthetic_picture.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

class SyntheticH264Encoder {
 public:
  SyntheticH264Encoder(int width, int height, float fps, int bitrate)
      : picture_(width, height), fps_(fps) {
    if (WelsCreateSVCEncoder(&encoder_) != 0 || encoder_ == nullptr)
      throw std::runtime_error("OpenH264 encoder creation failed");
    int quiet = WELS_LOG_QUIET;
    encoder_->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
    SEncParamExt param;
    encoder_->GetDefaultParams(&param);
    param.iUsageType = CAMERA_VIDEO_REAL_TIME;
    param.iPicWidth = width;
    param.iPicHeight = height;
    param.fMaxFrameRate = fps;
    param.iTargetBitrate = bitrate;
    param.iMaxBitrate = UNSPECIFIED_BIT_RATE;
    param.iRCMode = RC_BITRATE_MODE;
    param.bEnableFrameSkip = false;
    param.uiIntraPeriod = 0;  // key frames only when asked
    param.iMultipleThreadIdc = 1;
    param.iSpatialLayerNum = 1;
    param.sSpatialLayers[0].iVideoWidth = width;
    param.sSpatialLayers[0].iVideoHeight = height;
    param.sSpatialLayers[0].fFrameRate = fps;
    param.sSpatialLayers[0].iSpatialBitrate = bitrate;
    param.sSpatialLayers[0].iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
    // One slice a frame, however large: the packetizer's fragmentation is what is exercised.
    param.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    if (encoder_->InitializeExt(&param) != 0)
      throw std::runtime_error("OpenH264 initialisation failed");
    int format = videoFormatI420;
    encoder_->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  }
  ~SyntheticH264Encoder() {
    encoder_->Uninitialize();
    WelsDestroySVCEncoder(encoder_);
  }
  SyntheticH264Encoder(const SyntheticH264Encoder&) = delete;
  SyntheticH264Encoder& operator=(const SyntheticH264Encoder&) = delete;

  // The next frame as an Annex B byte stream with 4-byte start codes; empty if the encoder skipped.
  std::vector<std::byte> Encode(bool keyframe = false) {
    picture_.Paint(frame_);
    if (keyframe) encoder_->ForceIntraFrame(true);
    SSourcePicture picture{};
    picture.iColorFormat = videoFormatI420;
    picture.iPicWidth = picture_.width();
    picture.iPicHeight = picture_.height();
    picture.iStride[0] = picture_.width();
    picture.iStride[1] = picture.iStride[2] = picture_.width() / 2;
    picture.pData[0] = picture_.y();
    picture.pData[1] = picture_.u();
    picture.pData[2] = picture_.v();
    picture.uiTimeStamp = int64_t(frame_ * 1000 / fps_);
    SFrameBSInfo info{};
    if (encoder_->EncodeFrame(&picture, &info) != cmResultSuccess)
      throw std::runtime_error("OpenH264 encoding failed");
    std::vector<std::byte> out;
    for (int layer = 0; layer < info.iLayerNum; ++layer) {
      const SLayerBSInfo& bs = info.sLayerInfo[layer];
      size_t size = 0;
      for (int nal = 0; nal < bs.iNalCount; ++nal) size += size_t(bs.pNalLengthInByte[nal]);
      auto* bytes = reinterpret_cast<const std::byte*>(bs.pBsBuf);
      out.insert(out.end(), bytes, bytes + size);
    }
    ++frame_;
    return out;
  }

  int width() const { return picture_.width(); }
  int height() const { return picture_.height(); }

 private:
  ISVCEncoder* encoder_ = nullptr;
  SyntheticPicture picture_;
  float fps_;
  int frame_ = 0;
};
