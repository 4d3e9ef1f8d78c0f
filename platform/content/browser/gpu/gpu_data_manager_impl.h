#ifndef CONTENT_BROWSER_GPU_GPU_DATA_MANAGER_IMPL_H_
#define CONTENT_BROWSER_GPU_GPU_DATA_MANAGER_IMPL_H_

#include <string>

#include "base/command_line.h"
#include "base/observer_list.h"
#include "content/public/browser/gpu_data_manager.h"
#include "content/public/browser/gpu_data_manager_observer.h"

namespace content {

class GpuDataManagerImpl : public GpuDataManager {
 public:
  static GpuDataManagerImpl* GetInstance();

  // A manager of its own for tests, reading `command_line` and collecting
  // from `sysfs_root`.
  GpuDataManagerImpl(const base::CommandLine& command_line,
                     const base::FilePath& sysfs_root);
  GpuDataManagerImpl(const GpuDataManagerImpl&) = delete;
  GpuDataManagerImpl& operator=(const GpuDataManagerImpl&) = delete;
  ~GpuDataManagerImpl() override;

  // GpuDataManager:
  bool GpuAccessAllowed(std::string* reason) override;
  gpu::GPUInfo GetGPUInfo() override;
  void UpdateGpuInfo() override;
  bool HardwareAccelerationEnabled() override;
  void DisableHardwareAcceleration() override;
  void DisableDomainBlockingFor3DAPIsForTesting() override;
  bool IsDomainBlockingFor3DAPIsEnabled() override;
  base::Value::Dict GetFeatureStatus() override;
  void AddObserver(GpuDataManagerObserver* observer) override;
  void RemoveObserver(GpuDataManagerObserver* observer) override;

  // The GPU process ended other than by exiting with status 0.
  void ProcessCrashed();

 private:
  // Whether the machine has a display controller to accelerate with.
  bool HasGpuDevice() const;

  const base::CommandLine command_line_;
  const base::FilePath sysfs_root_;
  gpu::GPUInfo gpu_info_;
  bool has_gpu_device_ = false;
  bool hardware_acceleration_disabled_ = false;
  bool domain_blocking_enabled_ = true;
  base::ObserverList<GpuDataManagerObserver> observers_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_GPU_GPU_DATA_MANAGER_IMPL_H_
