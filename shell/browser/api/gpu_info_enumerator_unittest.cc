/*
 * Checks the enumerator in two ways: by walking a filled GPU record through EnumerateFields and
 * inspecting the resulting tree, and by calling the Add methods directly with values at the edges
 * of their types. The first test covers nesting, the device list, replaced sections and omitted
 * fields; the second covers wide integers and unbounded time intervals.
 */
#include "shell/browser/api/gpu_info_enumerator.h"

#include <limits>

#include "base/json/json_writer.h"
#include "gpu/config/gpu_info.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// The record is filled so that each storage rule shows up once: an empty string, two devices, two
// profiles of one kind, and kinds with no entry at all.
TEST(GPUInfoEnumeratorTest, BuildsTheTreeOfTheRecord) {
  gpu::GPUInfo info;
  info.machine_model_name = "";  // left out
  info.gpu.vendor_id = 0x10de;
  info.gpu.device_id = 0x1c82;
  info.gpu.active = true;
  info.gpu.vendor_string = "NVIDIA Corporation";
  info.gpu.driver_vendor = "nouveau";
  gpu::GPUInfo::GPUDevice second;
  second.vendor_id = 0x8086;
  info.secondary_gpus.push_back(second);
  info.optimus = true;
  // A fractional interval, to show that milliseconds are not rounded to whole numbers on the way.
  info.initialization_time = base::Milliseconds(12.5);
  gpu::VideoDecodeAcceleratorSupportedProfile first_profile;
  first_profile.profile = 1;
  gpu::VideoDecodeAcceleratorSupportedProfile last_profile;
  last_profile.profile = 7;
  last_profile.max_width = 4096;
  info.video_decode_accelerator_supported_profiles = {first_profile,
                                                      last_profile};
  gpu::ImageDecodeAcceleratorSupportedProfile image;
  image.image_type = gpu::ImageDecodeAcceleratorSupportedProfile::ImageType::kJpeg;
  image.max_encoded_width = 800;
  image.max_encoded_height = 600;
  image.subsamplings = {
      gpu::ImageDecodeAcceleratorSupportedProfile::Subsampling::k420,
      gpu::ImageDecodeAcceleratorSupportedProfile::Subsampling::k444};
  info.image_decode_accelerator_supported_profiles = {image};

  GPUInfoEnumerator enumerator;
  info.EnumerateFields(&enumerator);
  base::Value::Dict dict = enumerator.GetDictionary();

  EXPECT_FALSE(dict.contains("machineModelName"));
  const base::Value::List* devices = dict.FindList("gpuDevice");
  // Asserted rather than expected, because the lines below dereference the pointer.
  ASSERT_TRUE(devices);
  ASSERT_EQ(2u, devices->size());
  const base::Value::Dict& primary = (*devices)[0].GetDict();
  EXPECT_EQ(0x10de, primary.FindInt("vendorId"));
  EXPECT_EQ(true, primary.FindBool("active"));
  EXPECT_EQ("NVIDIA Corporation", *primary.FindString("vendorString"));
  EXPECT_EQ("nouveau", *primary.FindString("driverVendor"));
  EXPECT_FALSE(primary.contains("deviceString"));
  // The secondary device follows the primary one in the same list.
  EXPECT_EQ(0x8086, (*devices)[1].GetDict().FindInt("vendorId"));

  const base::Value::Dict* aux = dict.FindDict("auxAttributes");
  ASSERT_TRUE(aux);
  EXPECT_EQ(true, aux->FindBool("optimus"));
  EXPECT_EQ(12.5, aux->FindDouble("initializationTime"));
  // Of several profiles of one kind, the last one stays.
  const base::Value::Dict* decode =
      aux->FindDict("videoDecodeAcceleratorSupportedProfile");
  // The profile sections are nested inside auxAttributes, so they are looked up in aux and not in
  // the root.
  ASSERT_TRUE(decode);
  EXPECT_EQ(7, decode->FindInt("profile"));
  EXPECT_EQ(4096, decode->FindInt("maxResolutionWidth"));
  const base::Value::Dict* decoder =
      aux->FindDict("imageDecodeAcceleratorSupportedProfile");
  ASSERT_TRUE(decoder);
  EXPECT_EQ("JPEG", *decoder->FindString("imageType"));
  EXPECT_EQ("800x600", *decoder->FindString("maxEncodedDimensions"));
  EXPECT_EQ("4:2:0, 4:4:4", *decoder->FindString("subsamplings"));
  // Nothing was added for this kind, so no begin call came and the key is absent rather than
  // empty.
  EXPECT_FALSE(aux->contains("videoEncodeAcceleratorSupportedProfile"));
  EXPECT_FALSE(aux->contains("vulkanInfo"));
  EXPECT_FALSE(dict.contains("overlayInfo"));
}

TEST(GPUInfoEnumeratorTest, KeepsTheMagnitudeOfWideValues) {
  GPUInfoEnumerator enumerator;
  enumerator.AddInt64("small", -5);
  // 0x1234567890 is 78187493520, above the 32-bit limit of 2147483647, so it takes the double
  // branch. It is below 2^53, so the comparison can be exact.
  enumerator.AddInt64("wide", int64_t{0x1234567890});
  // Minus 2^40 lies below the lowest 32-bit integer and tests the other bound.
  enumerator.AddInt64("negative", -(int64_t{1} << 40));
  enumerator.AddTimeDelta("forever", base::TimeDelta::Max());
  enumerator.AddTimeDelta("never", base::TimeDelta::Min());
  base::Value::Dict dict = enumerator.GetDictionary();
  EXPECT_EQ(-5, dict.FindInt("small"));
  // Not the low 32 bits (0x34567890).
  EXPECT_EQ(static_cast<double>(0x1234567890), dict.FindDouble("wide"));
  EXPECT_EQ(-static_cast<double>(int64_t{1} << 40), dict.FindDouble("negative"));
  EXPECT_EQ(std::numeric_limits<double>::infinity(), dict.FindDouble("forever"));
  EXPECT_EQ(-std::numeric_limits<double>::infinity(), dict.FindDouble("never"));
}

}  // namespace
}  // namespace kestrune
