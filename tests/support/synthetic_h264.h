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
      : picture(width, height), fps(fps) {
    if (WelsCreateSVCEncoder(&encoder) != 0 || encoder == nullptr)
      throw std::runtime_error("OpenH264 encoder creation failed");
    int quiet = WELS_LOG_QUIET;
    encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
    SEncParamExt param;
    encoder->GetDefaultParams(&param);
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
    if (encoder->InitializeExt(&param) != 0)
      throw std::runtime_error("OpenH264 initialisation failed");
    int format = videoFormatI420;
    encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  }
  ~SyntheticH264Encoder() {
    encoder->Uninitialize();
    WelsDestroySVCEncoder(encoder);
  }
  SyntheticH264Encoder(const SyntheticH264Encoder&) = delete;
  SyntheticH264Encoder& operator=(const SyntheticH264Encoder&) = delete;

  // The next frame as an Annex B byte stream with 4-byte start codes; empty if the encoder skipped.
  std::vector<std::byte> Encode(bool keyframe = false) {
    picture.Paint(frame);
    if (keyframe) encoder->ForceIntraFrame(true);
    SSourcePicture source{};
    source.iColorFormat = videoFormatI420;
    source.iPicWidth = picture.Width();
    source.iPicHeight = picture.Height();
    source.iStride[0] = picture.Width();
    source.iStride[1] = source.iStride[2] = picture.Width() / 2;
    source.pData[0] = picture.Y();
    source.pData[1] = picture.U();
    source.pData[2] = picture.V();
    source.uiTimeStamp = int64_t(frame * 1000 / fps);
    SFrameBSInfo info{};
    if (encoder->EncodeFrame(&source, &info) != cmResultSuccess)
      throw std::runtime_error("OpenH264 encoding failed");
    std::vector<std::byte> out;
    for (int layer = 0; layer < info.iLayerNum; ++layer) {
      const SLayerBSInfo& bs = info.sLayerInfo[layer];
      size_t size = 0;
      for (int nal = 0; nal < bs.iNalCount; ++nal) size += size_t(bs.pNalLengthInByte[nal]);
      auto* bytes = reinterpret_cast<const std::byte*>(bs.pBsBuf);
      out.insert(out.end(), bytes, bytes + size);
    }
    ++frame;
    return out;
  }

  int Width() const { return picture.Width(); }
  int Height() const { return picture.Height(); }

 private:
  ISVCEncoder* encoder = nullptr;
  SyntheticPicture picture;
  float fps;
  int frame = 0;
};
