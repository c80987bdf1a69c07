// Real H.264 frames for media tests and benchmarks: OpenH264 encoding a moving, slightly noisy
// picture, so that frame sizes and NAL structure are what a live encoder gives.
#pragma once

#include <wels/codec_api.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

class SyntheticH264Encoder {
 public:
  SyntheticH264Encoder(int width, int height, float fps, int bitrate)
      : width_(width), height_(height), planes_(size_t(width) * height * 3 / 2) {
    if (WelsCreateSVCEncoder(&encoder_) != 0 || encoder_ == nullptr)
      throw std::runtime_error("OpenH264 encoder creation failed");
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
    if (encoder_->InitializeExt(&param) != 0) throw std::runtime_error("OpenH264 initialisation failed");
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
    Paint();
    if (keyframe) encoder_->ForceIntraFrame(true);
    SSourcePicture picture{};
    picture.iColorFormat = videoFormatI420;
    picture.iPicWidth = width_;
    picture.iPicHeight = height_;
    picture.iStride[0] = width_;
    picture.iStride[1] = picture.iStride[2] = width_ / 2;
    picture.pData[0] = planes_.data();
    picture.pData[1] = planes_.data() + size_t(width_) * height_;
    picture.pData[2] = picture.pData[1] + size_t(width_) * height_ / 4;
    picture.uiTimeStamp = int64_t(frame_) * 1000 / 60;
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

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // A diagonal ramp sliding one pixel a frame, with a little noise so that no two frames match.
  void Paint() {
    uint32_t noise = 0x9E3779B9u * uint32_t(frame_ + 1);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        planes_[size_t(y) * width_ + x] = uint8_t((x + y + frame_) * 2 + (noise & 7));
      }
    }
    for (size_t i = size_t(width_) * height_; i < planes_.size(); ++i) planes_[i] = uint8_t(128 + (i + frame_) % 32);
  }

  ISVCEncoder* encoder_ = nullptr;
  int width_, height_;
  int frame_ = 0;
  std::vector<uint8_t> planes_;
};
