#ifndef SHELL_GPU_KESTRUNE_GPU_CLIENT_H_
#define SHELL_GPU_KESTRUNE_GPU_CLIENT_H_

#include "content/public/gpu/content_gpu_client.h"

namespace kestrune {

// The GPU process's client. It keeps every platform default; it exists so
// that the GPU process runs with a framework object like every other kind.
class KestruneGpuClient : public content::ContentGpuClient {
 public:
  KestruneGpuClient();
  KestruneGpuClient(const KestruneGpuClient&) = delete;
  KestruneGpuClient& operator=(const KestruneGpuClient&) = delete;
  ~KestruneGpuClient() override;
};

}  // namespace kestrune

#endif  // SHELL_GPU_KESTRUNE_GPU_CLIENT_H_
