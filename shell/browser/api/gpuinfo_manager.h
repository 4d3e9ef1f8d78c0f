#ifndef SHELL_BROWSER_API_GPUINFO_MANAGER_H_
#define SHELL_BROWSER_API_GPUINFO_MANAGER_H_

#include "base/values.h"
#include "shell/common/gin_helper/promise.h"

namespace kestrune {

// Answers app.getGPUInfo(): collects the machine's basic graphics
// information and settles the promise with it as plain objects. Made on
// first use, for the life of the process. UI thread.
class GPUInfoManager {
 public:
  static GPUInfoManager* GetInstance();

  GPUInfoManager() = default;
  GPUInfoManager(const GPUInfoManager&) = delete;
  GPUInfoManager& operator=(const GPUInfoManager&) = delete;

  // Collects now (on this thread) and resolves `promise` before returning.
  void FetchBasicInfo(gin_helper::Promise<base::Value::Dict> promise);
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_API_GPUINFO_MANAGER_H_
