#include "content/browser/gpu/gpu_data_manager_impl.h"

#include "base/threading/thread_restrictions.h"
#include "content/public/common/content_switches.h"

namespace content {

namespace {

GpuDataManagerImpl* g_instance = nullptr;

// How a feature fares without hardware acceleration.
enum class Fallback {
  // Done in software instead.
  kSoftware,
  // Drawn in software, but the feature itself is gone.
  kUnavailable,
  // Not there at all.
  kNone,
};

struct Feature {
  const char* name;
  Fallback fallback;
  // The switch that turns it off on its own, or null.
  const char* disabling_switch;
  // The status when nothing holds it back.
  const char* enabled_status;
};

// Features this build never has, whatever the hardware.
constexpr const char* kAbsentFeatures[] = {"raw_draw", "skia_graphite",
                                           "vulkan", "webgpu"};

constexpr Feature kFeatures[] = {
    {"2d_canvas", Fallback::kSoftware, switches::kDisableAccelerated2dCanvas,
     "enabled"},
    {"gpu_compositing", Fallback::kSoftware, switches::kDisableGpuCompositing,
     "enabled"},
    {"multiple_raster_threads", Fallback::kSoftware, nullptr, "enabled_on"},
    {"opengl", Fallback::kNone, nullptr, "enabled_on"},
    {"rasterization", Fallback::kSoftware, switches::kDisableGpuRasterization,
     "enabled"},
    {"video_decode", Fallback::kSoftware,
     switches::kDisableAcceleratedVideoDecode, "enabled"},
    {"video_encode", Fallback::kSoftware,
     switches::kDisableAcceleratedVideoEncode, "enabled"},
    {"webgl", Fallback::kUnavailable, switches::kDisableWebGL, "enabled"},
    {"webgl2", Fallback::kUnavailable, switches::kDisableWebGL2, "enabled"},
};

}  // namespace

// static
GpuDataManager* GpuDataManager::GetInstance() {
  return GpuDataManagerImpl::GetInstance();
}

// static
bool GpuDataManager::Initialized() {
  return g_instance != nullptr;
}

// static
GpuDataManagerImpl* GpuDataManagerImpl::GetInstance() {
  if (!g_instance) {
    // Lives until the process ends.
    g_instance = new GpuDataManagerImpl(*base::CommandLine::ForCurrentProcess(),
                                        base::FilePath("/sys"));
  }
  return g_instance;
}

GpuDataManagerImpl::GpuDataManagerImpl(const base::CommandLine& command_line,
                                       const base::FilePath& sysfs_root)
    : command_line_(command_line), sysfs_root_(sysfs_root) {
  // A few small sysfs files, once.
  base::ScopedAllowBlocking allow_blocking;
  has_gpu_device_ = gpu::CollectBasicGraphicsInfo(sysfs_root_, &gpu_info_);
}

GpuDataManagerImpl::~GpuDataManagerImpl() = default;

bool GpuDataManagerImpl::HasGpuDevice() const {
  return has_gpu_device_;
}

bool GpuDataManagerImpl::HardwareAccelerationEnabled() {
  return !hardware_acceleration_disabled_ &&
         !command_line_.HasSwitch(switches::kDisableGpu);
}

void GpuDataManagerImpl::DisableHardwareAcceleration() {
  hardware_acceleration_disabled_ = true;
}

void GpuDataManagerImpl::DisableDomainBlockingFor3DAPIsForTesting() {
  domain_blocking_enabled_ = false;
}

bool GpuDataManagerImpl::IsDomainBlockingFor3DAPIsEnabled() {
  return domain_blocking_enabled_;
}

bool GpuDataManagerImpl::GpuAccessAllowed(std::string* reason) {
  if (HardwareAccelerationEnabled() ||
      !command_line_.HasSwitch(switches::kDisableSoftwareRasterizer)) {
    return true;
  }
  if (reason) {
    *reason = command_line_.HasSwitch(switches::kDisableGpu)
                  ? "GPU access is disabled through commandline switch "
                    "--disable-gpu and --disable-software-rasterizer."
                  : "GPU access is disabled: hardware acceleration was "
                    "disabled by the application and the software "
                    "rasterizer through --disable-software-rasterizer.";
  }
  return false;
}

gpu::GPUInfo GpuDataManagerImpl::GetGPUInfo() {
  return gpu_info_;
}

void GpuDataManagerImpl::UpdateGpuInfo() {
  {
    base::ScopedAllowBlocking allow_blocking;
    has_gpu_device_ = gpu::CollectBasicGraphicsInfo(sysfs_root_, &gpu_info_);
  }
  for (GpuDataManagerObserver& observer : observers_)
    observer.OnGpuInfoUpdate();
}

base::Value::Dict GpuDataManagerImpl::GetFeatureStatus() {
  const bool accelerated = HardwareAccelerationEnabled() && HasGpuDevice();
  const bool software =
      !command_line_.HasSwitch(switches::kDisableSoftwareRasterizer);
  // Everything drawn with the GPU goes when the 3D APIs are switched off.
  const bool no_3d = command_line_.HasSwitch(switches::kDisable3DAPIs);
  base::Value::Dict status;
  for (const Feature& feature : kFeatures) {
    const bool switched_off =
        (feature.disabling_switch &&
         command_line_.HasSwitch(feature.disabling_switch)) ||
        (no_3d && feature.fallback == Fallback::kUnavailable);
    if (accelerated && !switched_off) {
      status.Set(feature.name, feature.enabled_status);
      continue;
    }
    // Off by its own switch: "disabled"; for want of acceleration:
    // "unavailable" when the feature needs it, "disabled" otherwise; either
    // way "_software" while software stands in.
    const bool in_software =
        software && feature.fallback != Fallback::kNone && !switched_off;
    const bool unavailable =
        feature.fallback == Fallback::kUnavailable && !switched_off;
    std::string text = unavailable ? "unavailable" : "disabled";
    text += in_software ? "_software" : "_off";
    status.Set(feature.name, text);
  }
  for (const char* name : kAbsentFeatures)
    status.Set(name, "disabled_off");
  return status;
}

void GpuDataManagerImpl::AddObserver(GpuDataManagerObserver* observer) {
  observers_.AddObserver(observer);
}

void GpuDataManagerImpl::RemoveObserver(GpuDataManagerObserver* observer) {
  observers_.RemoveObserver(observer);
}

void GpuDataManagerImpl::ProcessCrashed() {
  for (GpuDataManagerObserver& observer : observers_)
    observer.OnGpuProcessCrashed();
}

}  // namespace content
