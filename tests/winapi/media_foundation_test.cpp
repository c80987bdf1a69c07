// The Media Foundation stand-in as a caller of the transform sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "winapi/mftransform.h"
#include "winapi/sim/mediafoundation.h"

namespace {

UINT64 Pack(UINT32 high, UINT32 low) { return (static_cast<UINT64>(high) << 32) | low; }

IMFMediaType* VideoType(REFGUID subtype) {
  IMFMediaType* type = nullptr;
  EXPECT_EQ(MFCreateMediaType(&type), S_OK);
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, subtype);
  type->SetUINT64(MF_MT_FRAME_SIZE, Pack(64, 48));
  type->SetUINT64(MF_MT_FRAME_RATE, Pack(30, 1));
  return type;
}

IMFSample* SampleOf(DWORD size, BYTE fill) {
  IMFMediaBuffer* buffer = nullptr;
  EXPECT_EQ(MFCreateMemoryBuffer(size, &buffer), S_OK);
  BYTE* data = nullptr;
  buffer->Lock(&data, nullptr, nullptr);
  std::memset(data, fill, size);
  buffer->Unlock();
  buffer->SetCurrentLength(size);
  IMFSample* sample = nullptr;
  EXPECT_EQ(MFCreateSample(&sample), S_OK);
  sample->AddBuffer(buffer);
  buffer->Release();
  return sample;
}

// The first encoder found: the default one, when no test has registered others.
IMFTransform* DefaultEncoder() {
  const MFT_REGISTER_TYPE_INFO input{MFMediaType_Video, MFVideoFormat_NV12};
  const MFT_REGISTER_TYPE_INFO output{MFMediaType_Video, MFVideoFormat_H264};
  IMFActivate** list = nullptr;
  UINT32 count = 0;
  EXPECT_EQ(
      MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_SYNCMFT, &input, &output, &list, &count),
      S_OK);
  EXPECT_GE(count, 1u);
  IMFTransform* transform = nullptr;
  if (count >= 1) {
    EXPECT_EQ(list[0]->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(&transform)),
              S_OK);
  }
  for (UINT32 i = 0; i < count; ++i) list[i]->Release();
  CoTaskMemFree(list);
  return transform;
}

TEST(MediaFoundation, EnumeratesRegisteredEncodersInOrderAndOnlyForMatchingTypes) {
  MFSimEncoderTransform ahead{}, after{};
  ahead.friendlyName = L"ahead";
  after.friendlyName = L"after";
  MFSim_RegisterEncoderTransform(&after, FALSE);
  MFSim_RegisterEncoderTransform(&ahead, TRUE);

  const MFT_REGISTER_TYPE_INFO nv12{MFMediaType_Video, MFVideoFormat_NV12};
  const MFT_REGISTER_TYPE_INFO h264{MFMediaType_Video, MFVideoFormat_H264};
  IMFActivate** list = nullptr;
  UINT32 count = 0;
  ASSERT_EQ(MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER, 0x45, &nv12, &h264, &list, &count), S_OK);
  ASSERT_EQ(count, 3u);
  const wchar_t* expected[] = {L"ahead", L"OpenH264 Video Encoder MFT", L"after"};
  for (UINT32 i = 0; i < count; ++i) {
    LPWSTR name = nullptr;
    ASSERT_EQ(list[i]->GetAllocatedString(MFT_FRIENDLY_NAME_Attribute, &name, nullptr), S_OK);
    EXPECT_STREQ(name, expected[i]);
    CoTaskMemFree(name);
    list[i]->Release();
  }
  CoTaskMemFree(list);

  ASSERT_EQ(MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER, 0x45, &h264, &nv12, &list, &count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(list, nullptr);
}

TEST(MediaFoundation, EncoderTakesItsOutputTypeFirstAndGivesOneOutputPerInput) {
  IMFTransform* transform = DefaultEncoder();
  ASSERT_NE(transform, nullptr);
  IMFMediaType* output = VideoType(MFVideoFormat_H264);
  IMFMediaType* input = VideoType(MFVideoFormat_NV12);
  EXPECT_EQ(transform->SetInputType(0, input, 0), MF_E_TRANSFORM_TYPE_NOT_SET);
  ASSERT_EQ(transform->SetOutputType(0, output, 0), S_OK);
  ASSERT_EQ(transform->SetInputType(0, input, 0), S_OK);
  output->Release();
  input->Release();

  IMFSample* frame = SampleOf(64 * 48 * 3 / 2, 0x80);
  frame->SetSampleTime(1000);
  ASSERT_EQ(transform->ProcessInput(0, frame, 0), S_OK);
  EXPECT_EQ(transform->ProcessInput(0, frame, 0),
            MF_E_NOTACCEPTING);  // its output is still waiting

  MFT_OUTPUT_DATA_BUFFER out{0, SampleOf(16, 0), 0, nullptr};
  DWORD status = 0;
  EXPECT_EQ(transform->ProcessOutput(0, 1, &out, &status),
            MF_E_BUFFERTOOSMALL);  // kept for a larger buffer
  out.pSample->Release();
  out.pSample = SampleOf(0x10000, 0);
  ASSERT_EQ(transform->ProcessOutput(0, 1, &out, &status), S_OK);
  LONGLONG time = 0;
  EXPECT_EQ(out.pSample->GetSampleTime(&time), S_OK);
  EXPECT_EQ(time, 1000);
  EXPECT_EQ(transform->ProcessOutput(0, 1, &out, &status), MF_E_TRANSFORM_NEED_MORE_INPUT);
  EXPECT_EQ(transform->ProcessInput(0, frame, 0), S_OK);
  out.pSample->Release();
  frame->Release();
  transform->Release();
}

TEST(MediaFoundation, ContiguousBufferJoinsASamplesBuffers) {
  IMFSample* sample = SampleOf(3, 0x11);
  IMFSample* other = SampleOf(2, 0x22);
  IMFMediaBuffer* second = nullptr;
  ASSERT_EQ(other->GetBufferByIndex(0, &second), S_OK);
  sample->AddBuffer(second);
  IMFMediaBuffer* joined = nullptr;
  ASSERT_EQ(sample->ConvertToContiguousBuffer(&joined), S_OK);
  BYTE* data = nullptr;
  DWORD length = 0;
  joined->Lock(&data, nullptr, &length);
  EXPECT_EQ(std::vector<BYTE>(data, data + length),
            (std::vector<BYTE>{0x11, 0x11, 0x11, 0x22, 0x22}));
  joined->Unlock();
  DWORD count = 0;
  sample->GetBufferCount(&count);
  EXPECT_EQ(count, 1u);
  joined->Release();
  second->Release();
  other->Release();
  sample->Release();
}

}  // namespace
