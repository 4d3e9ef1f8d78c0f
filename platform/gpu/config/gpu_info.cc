/*
 * Walks a GPUInfo record and reports it, field by field, to an Enumerator supplied by the caller.
 * Begin and End calls bracket each group: one per device, then one for the auxiliary attributes,
 * with the codec and image profiles nested inside it. Nothing is collected or changed here; the
 * helpers only turn enums and lists into numbers or text that the Enumerator's Add methods can
 * take.
 */
#include "gpu/config/gpu_info.h"

#include "base/strings/stringprintf.h"

namespace gpu {

namespace {

// Serves the primary and the secondary devices alike. The groups carry no mark of which is which,
// so a receiver can tell the primary only by its coming first.
void EnumerateGPUDevice(const GPUInfo::GPUDevice& device,
                        GPUInfo::Enumerator* enumerator) {
  enumerator->BeginGPUDevice();
  // PCI ids are 16 bits wide, so they fit an int unchanged: 0x8086 is reported as 32902.
  enumerator->AddInt("vendorId", static_cast<int>(device.vendor_id));
  enumerator->AddInt("deviceId", static_cast<int>(device.device_id));
  enumerator->AddBool("active", device.active);
  enumerator->AddString("vendorString", device.vendor_string);
  enumerator->AddString("deviceString", device.device_string);
  enumerator->AddString("driverVendor", device.driver_vendor);
  enumerator->AddString("driverVersion", device.driver_version);
  enumerator->AddInt("cudaComputeCapabilityMajor",
                     device.cuda_compute_capability_major);
  // The preference goes out as its enum number, for example 3 for kHighPerformance, so reordering
  // GpuPreference would change what receivers see.
  enumerator->AddInt("gpuPreference", static_cast<int>(device.gpu_preference));
  enumerator->EndGPUDevice();
}

// Returns string literals, which the caller need not free. There is no default label, so a
// compiler that checks enum switches can point out a newly added type; without its own case, it
// would be reported as "Unknown".
const char* ImageTypeName(ImageDecodeAcceleratorSupportedProfile::ImageType t) {
  switch (t) {
    case ImageDecodeAcceleratorSupportedProfile::ImageType::kJpeg:
      return "JPEG";
    case ImageDecodeAcceleratorSupportedProfile::ImageType::kWebP:
      return "WebP";
    case ImageDecodeAcceleratorSupportedProfile::ImageType::kUnknown:
      break;
  }
  return "Unknown";
}

// Joins the list in its given order: k420 and k444 become "4:2:0, 4:4:4", and an empty list gives
// an empty string.
std::string SubsamplingsText(
    const std::vector<ImageDecodeAcceleratorSupportedProfile::Subsampling>&
        subsamplings) {
  std::string text;
  for (auto subsampling : subsamplings) {
    // The separator goes in front of an entry once there is text, so none leads or trails.
    if (!text.empty())
      text += ", ";
    switch (subsampling) {
      case ImageDecodeAcceleratorSupportedProfile::Subsampling::k420:
        text += "4:2:0";
        break;
      case ImageDecodeAcceleratorSupportedProfile::Subsampling::k422:
        text += "4:2:2";
        break;
      case ImageDecodeAcceleratorSupportedProfile::Subsampling::k444:
        text += "4:4:4";
        break;
    }
  }
  return text;
}

}  // namespace

GPUInfo::GPUDevice::GPUDevice() = default;
GPUInfo::GPUDevice::GPUDevice(const GPUDevice&) = default;
GPUInfo::GPUDevice& GPUInfo::GPUDevice::operator=(const GPUDevice&) = default;
GPUInfo::GPUDevice::~GPUDevice() = default;

// The declared copy operations suppress the implicit moves, so even std::move copies the record
// with its strings and vectors. The same holds for GPUDevice.
GPUInfo::GPUInfo() = default;
GPUInfo::GPUInfo(const GPUInfo&) = default;
GPUInfo& GPUInfo::operator=(const GPUInfo&) = default;
GPUInfo::~GPUInfo() = default;

// The enumerator must not be null. Names and order are what receivers observe, so a new field
// needs its own call here to be seen at all.
void GPUInfo::EnumerateFields(Enumerator* enumerator) const {
  enumerator->AddString("machineModelName", machine_model_name);
  enumerator->AddString("machineModelVersion", machine_model_version);
  // Sent even when no device was found; the ids are then 0 and the strings empty.
  EnumerateGPUDevice(gpu, enumerator);
  for (const GPUDevice& secondary : secondary_gpus)
    EnumerateGPUDevice(secondary, enumerator);

  // Everything from here to EndAuxAttributes() belongs to this one group, so a receiver must cope
  // with profile groups opening inside it.
  enumerator->BeginAuxAttributes();
  enumerator->AddTimeDelta("initializationTime", initialization_time);
  enumerator->AddBool("optimus", optimus);
  enumerator->AddBool("amdSwitchable", amd_switchable);
  enumerator->AddString("pixelShaderVersion", pixel_shader_version);
  enumerator->AddString("vertexShaderVersion", vertex_shader_version);
  enumerator->AddString("maxMsaaSamples", max_msaa_samples);
  enumerator->AddString("displayType", display_type);
  enumerator->AddString("glVersion", gl_version);
  enumerator->AddString("glVendor", gl_vendor);
  enumerator->AddString("glRenderer", gl_renderer);
  enumerator->AddString("glExtensions", gl_extensions);
  enumerator->AddString("glWsVendor", gl_ws_vendor);
  enumerator->AddString("glWsVersion", gl_ws_version);
  enumerator->AddString("glWsExtensions", gl_ws_extensions);
  enumerator->AddInt("glResetNotificationStrategy",
                     static_cast<int>(gl_reset_notification_strategy));
  enumerator->AddString("glImplementationParts", gl_implementation_parts);
  enumerator->AddString("directRenderingVersion", direct_rendering_version);
  enumerator->AddBool("sandboxed", sandboxed);
  enumerator->AddBool("inProcessGpu", in_process_gpu);
  enumerator->AddBool("passthroughCmdDecoder", passthrough_cmd_decoder);
  enumerator->AddBool("isAsan", false);
  enumerator->AddBool("isClangCoverage", false);
  // Worked out from the pointer size of this build: 8 bytes give 64, 4 bytes give 32. A 32-bit
  // process on a 64-bit machine therefore reports 32.
  enumerator->AddInt("targetCpuBits", static_cast<int>(sizeof(void*) * 8));
  enumerator->AddBool("canSupportThreadedTextureMailbox",
                      can_support_threaded_texture_mailbox);
  // Each profile gets a group of its own; an empty list produces no call, not an empty group.
  for (const auto& profile : video_decode_accelerator_supported_profiles) {
    enumerator->BeginVideoDecodeAcceleratorSupportedProfile();
    enumerator->AddInt("profile", profile.profile);
    enumerator->AddInt("maxResolutionWidth", profile.max_width);
    enumerator->AddInt("maxResolutionHeight", profile.max_height);
    enumerator->AddInt("minResolutionWidth", profile.min_width);
    enumerator->AddInt("minResolutionHeight", profile.min_height);
    // This name has an underscore, unlike its neighbours; receivers that match by name depend on
    // the exact spelling.
    enumerator->AddBool("encrypted_only", profile.encrypted_only);
    enumerator->EndVideoDecodeAcceleratorSupportedProfile();
  }
  for (const auto& profile : video_encode_accelerator_supported_profiles) {
    enumerator->BeginVideoEncodeAcceleratorSupportedProfile();
    enumerator->AddInt("profile", profile.profile);
    // The minimum comes before the maximum here, the reverse of the decode profiles, so receivers
    // should go by name and not by position.
    enumerator->AddInt("minResolutionWidth", profile.min_width);
    enumerator->AddInt("minResolutionHeight", profile.min_height);
    enumerator->AddInt("maxResolutionWidth", profile.max_width);
    enumerator->AddInt("maxResolutionHeight", profile.max_height);
    // The frame rate stays a fraction, which keeps rates such as 30000/1001 (about 29.97) exact.
    enumerator->AddInt("maxFramerateNumerator",
                       profile.max_framerate_numerator);
    enumerator->AddInt("maxFramerateDenominator",
                       profile.max_framerate_denominator);
    enumerator->EndVideoEncodeAcceleratorSupportedProfile();
  }
  for (const auto& profile : image_decode_accelerator_supported_profiles) {
    enumerator->BeginImageDecodeAcceleratorSupportedProfile();
    enumerator->AddString("imageType", ImageTypeName(profile.image_type));
    // Image sizes are sent as one text, width first, where the video profiles send separate
    // integers: 32 and 64 become "32x64".
    enumerator->AddString("minEncodedDimensions",
                          base::StringPrintf("%dx%d", profile.min_encoded_width,
                                             profile.min_encoded_height));
    enumerator->AddString("maxEncodedDimensions",
                          base::StringPrintf("%dx%d", profile.max_encoded_width,
                                             profile.max_encoded_height));
    enumerator->AddString("subsamplings",
                          SubsamplingsText(profile.subsamplings));
    enumerator->EndImageDecodeAcceleratorSupportedProfile();
  }
  enumerator->AddBool("jpegDecodeAcceleratorSupported",
                      jpeg_decode_accelerator_supported);
  enumerator->AddBool("subpixelFontRendering", subpixel_font_rendering);
  enumerator->AddInt("visibilityCallbackCallCount",
                     static_cast<int>(visibility_callback_call_count));
  // When there is no value the name is left out altogether; a present but empty vector is still
  // sent.
  if (vulkan_info)
    enumerator->AddBinary("vulkanInfo", *vulkan_info);
  enumerator->EndAuxAttributes();
}

}  // namespace gpu
