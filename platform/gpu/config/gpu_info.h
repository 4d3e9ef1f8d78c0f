#ifndef GPU_CONFIG_GPU_INFO_H_
#define GPU_CONFIG_GPU_INFO_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/time/time.h"

// What is known of the machine's graphics hardware. There is no GPU work
// here (pages are painted on the CPU), so nothing is learnt from a graphics
// driver: devices come from the PCI bus and the DRM nodes in sysfs, the GL
// fields stay empty.
namespace gpu {

// Which GPU a context asks for.
enum class GpuPreference {
  kNone = 0,
  kDefault,
  kLowPower,
  kHighPerformance,
};

// Video codec profile ranges and image decoders; none are known here, the
// records exist for the enumeration.
struct VideoDecodeAcceleratorSupportedProfile {
  int profile = 0;
  int max_width = 0;
  int max_height = 0;
  int min_width = 0;
  int min_height = 0;
  bool encrypted_only = false;
};

struct VideoEncodeAcceleratorSupportedProfile {
  int profile = 0;
  int min_width = 0;
  int min_height = 0;
  int max_width = 0;
  int max_height = 0;
  int max_framerate_numerator = 0;
  int max_framerate_denominator = 0;
};

struct ImageDecodeAcceleratorSupportedProfile {
  enum class ImageType { kUnknown = 0, kJpeg, kWebP };
  enum class Subsampling { k420 = 0, k422, k444 };
  ImageType image_type = ImageType::kUnknown;
  int min_encoded_width = 0;
  int min_encoded_height = 0;
  int max_encoded_width = 0;
  int max_encoded_height = 0;
  std::vector<Subsampling> subsamplings;
};

class GPUInfo {
 public:
  struct GPUDevice {
    GPUDevice();
    GPUDevice(const GPUDevice&);
    GPUDevice& operator=(const GPUDevice&);
    ~GPUDevice();

    // PCI ids; 0 when unknown.
    uint32_t vendor_id = 0;
    uint32_t device_id = 0;
    // Whether this is the GPU the display runs on.
    bool active = false;
    std::string vendor_string;
    std::string device_string;
    // The kernel driver bound to the device, and its version when the
    // module reports one.
    std::string driver_vendor;
    std::string driver_version;
    int cuda_compute_capability_major = 0;
    GpuPreference gpu_preference = GpuPreference::kNone;
    // Where the device sits ("0000:00:02.0"), and its DRM card node, if
    // any; not enumerated.
    std::string pci_address;
    base::FilePath drm_card;
  };

  // Receives the fields in enumeration order.
  class Enumerator {
   public:
    virtual void AddInt64(const char* name, int64_t value) = 0;
    virtual void AddInt(const char* name, int value) = 0;
    virtual void AddString(const char* name, const std::string& value) = 0;
    virtual void AddBool(const char* name, bool value) = 0;
    virtual void AddTimeDelta(const char* name,
                              const base::TimeDelta& value) = 0;
    virtual void AddBinary(const char* name,
                           const std::vector<uint8_t>& value) = 0;
    virtual void BeginGPUDevice() = 0;
    virtual void EndGPUDevice() = 0;
    virtual void BeginVideoDecodeAcceleratorSupportedProfile() = 0;
    virtual void EndVideoDecodeAcceleratorSupportedProfile() = 0;
    virtual void BeginVideoEncodeAcceleratorSupportedProfile() = 0;
    virtual void EndVideoEncodeAcceleratorSupportedProfile() = 0;
    virtual void BeginImageDecodeAcceleratorSupportedProfile() = 0;
    virtual void EndImageDecodeAcceleratorSupportedProfile() = 0;
    virtual void BeginAuxAttributes() = 0;
    virtual void EndAuxAttributes() = 0;
    virtual void BeginOverlayInfo() = 0;
    virtual void EndOverlayInfo() = 0;

   protected:
    virtual ~Enumerator() = default;
  };

  GPUInfo();
  GPUInfo(const GPUInfo&);
  GPUInfo& operator=(const GPUInfo&);
  ~GPUInfo();

  // Lets `enumerator` see every field: the machine model, the primary then
  // the secondary devices, then the auxiliary attributes with the profiles
  // inside them.
  void EnumerateFields(Enumerator* enumerator) const;

  // How long collecting took.
  base::TimeDelta initialization_time;
  // An NVIDIA GPU beside an Intel one (the laptop arrangement).
  bool optimus = false;
  bool amd_switchable = false;
  GPUDevice gpu;
  std::vector<GPUDevice> secondary_gpus;
  std::string pixel_shader_version;
  std::string vertex_shader_version;
  std::string max_msaa_samples;
  std::string machine_model_name;
  std::string machine_model_version;
  std::string display_type;
  std::string gl_version;
  std::string gl_vendor;
  std::string gl_renderer;
  std::string gl_extensions;
  std::string gl_ws_vendor;
  std::string gl_ws_version;
  std::string gl_ws_extensions;
  uint32_t gl_reset_notification_strategy = 0;
  std::string gl_implementation_parts;
  std::string direct_rendering_version;
  bool sandboxed = false;
  bool in_process_gpu = false;
  bool passthrough_cmd_decoder = false;
  bool can_support_threaded_texture_mailbox = false;
  std::vector<VideoDecodeAcceleratorSupportedProfile>
      video_decode_accelerator_supported_profiles;
  std::vector<VideoEncodeAcceleratorSupportedProfile>
      video_encode_accelerator_supported_profiles;
  std::vector<ImageDecodeAcceleratorSupportedProfile>
      image_decode_accelerator_supported_profiles;
  bool jpeg_decode_accelerator_supported = false;
  bool subpixel_font_rendering = true;
  uint32_t visibility_callback_call_count = 0;
  std::optional<std::vector<uint8_t>> vulkan_info;
};

// Fills `gpu_info` with the display controllers of the PCI bus under
// `sysfs_root` (normally "/sys"): vendor and device ids, their names from
// the PCI id database when installed, the kernel driver, and which one the
// display runs on (the boot VGA device, else the first with a DRM card
// node). The primary device comes first; the others are secondary. False
// when no display controller is found (the record keeps an empty primary
// device). Reads files: blocks.
bool CollectBasicGraphicsInfo(const base::FilePath& sysfs_root,
                              GPUInfo* gpu_info);
bool CollectBasicGraphicsInfo(GPUInfo* gpu_info);

}  // namespace gpu

#endif  // GPU_CONFIG_GPU_INFO_H_
