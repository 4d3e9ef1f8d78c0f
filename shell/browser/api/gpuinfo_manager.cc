/*
 * Collects the GPU record on the calling thread, walks it with a GPUInfoEnumerator and resolves
 * the promise with the dictionary that results.
 */
#include "shell/browser/api/gpuinfo_manager.h"

#include <utility>

#include "base/no_destructor.h"
#include "gpu/config/gpu_info.h"
#include "shell/browser/api/gpu_info_enumerator.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

// static
GPUInfoManager* GPUInfoManager::GetInstance() {
  // NoDestructor keeps the object from being destroyed at process exit.
  static base::NoDestructor<GPUInfoManager> manager;
  return manager.get();
}

void GPUInfoManager::FetchBasicInfo(
    gin_helper::Promise<base::Value::Dict> promise) {
  gpu::GPUInfo gpu_info;
  {
    // A few small sysfs files.
    ScopedAllowBlockingForKestrune allow_blocking;
    gpu::CollectBasicGraphicsInfo(&gpu_info);
  }
  GPUInfoEnumerator enumerator;
  gpu_info.EnumerateFields(&enumerator);
  // The enumerator is local, so its dictionary can be moved out.
  promise.Resolve(enumerator.GetDictionary());
}

}  // namespace kestrune
