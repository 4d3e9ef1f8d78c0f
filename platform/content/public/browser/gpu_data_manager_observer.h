#ifndef CONTENT_PUBLIC_BROWSER_GPU_DATA_MANAGER_OBSERVER_H_
#define CONTENT_PUBLIC_BROWSER_GPU_DATA_MANAGER_OBSERVER_H_

#include "base/observer_list_types.h"

namespace content {

// Hears the GPU data manager, on the UI thread.
class GpuDataManagerObserver : public base::CheckedObserver {
 public:
  // The GPU information was collected again.
  virtual void OnGpuInfoUpdate() {}
  // The GPU process's memory figures changed; nothing reports them here.
  virtual void OnVideoMemoryUsageStatsUpdate() {}
  // The GPU process ended other than by exiting with status 0.
  virtual void OnGpuProcessCrashed() {}

 protected:
  ~GpuDataManagerObserver() override = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_GPU_DATA_MANAGER_OBSERVER_H_
