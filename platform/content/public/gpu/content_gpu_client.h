#ifndef CONTENT_PUBLIC_GPU_CONTENT_GPU_CLIENT_H_
#define CONTENT_PUBLIC_GPU_CONTENT_GPU_CLIENT_H_

namespace content {

// The embedder's hooks in the GPU process. There is no GPU process work here,
// so the interface has nothing the embedder could change.
class ContentGpuClient {
 public:
  ContentGpuClient();
  ContentGpuClient(const ContentGpuClient&) = delete;
  ContentGpuClient& operator=(const ContentGpuClient&) = delete;
  virtual ~ContentGpuClient();
};

}  // namespace content

#endif  // CONTENT_PUBLIC_GPU_CONTENT_GPU_CLIENT_H_
