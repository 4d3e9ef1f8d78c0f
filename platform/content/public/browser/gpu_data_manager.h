#ifndef CONTENT_PUBLIC_BROWSER_GPU_DATA_MANAGER_H_
#define CONTENT_PUBLIC_BROWSER_GPU_DATA_MANAGER_H_

#include <string>

#include "base/values.h"
#include "gpu/config/gpu_info.h"

namespace content {

class GpuDataManagerObserver;

// What the browser knows and decides about the GPU. No GPU work happens
// here (pages are painted on the CPU); what it answers comes from the
// machine's devices and the switches: "disable-gpu" (or
// DisableHardwareAcceleration()) turns hardware acceleration off, and with
// "disable-software-rasterizer" as well no GPU access is left at all.
// Created on first use, lives until the process ends. UI thread.
class GpuDataManager {
 public:
  static GpuDataManager* GetInstance();
  // Whether GetInstance() has made it already.
  static bool Initialized();

  // Whether the GPU may be used at all; `reason` says why not.
  virtual bool GpuAccessAllowed(std::string* reason) = 0;
  // The information collected last.
  virtual gpu::GPUInfo GetGPUInfo() = 0;
  // Collects it again now and tells the observers.
  virtual void UpdateGpuInfo() = 0;

  virtual bool HardwareAccelerationEnabled() = 0;
  virtual void DisableHardwareAcceleration() = 0;
  // Pages that recently reset the GPU may use 3D APIs again at once.
  virtual void DisableDomainBlockingFor3DAPIsForTesting() = 0;
  virtual bool IsDomainBlockingFor3DAPIsEnabled() = 0;

  // Feature name to status ("enabled", "disabled_software",
  // "unavailable_off", ...), as the switches and the machine leave them.
  virtual base::Value::Dict GetFeatureStatus() = 0;

  virtual void AddObserver(GpuDataManagerObserver* observer) = 0;
  virtual void RemoveObserver(GpuDataManagerObserver* observer) = 0;

 protected:
  virtual ~GpuDataManager() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_GPU_DATA_MANAGER_H_
