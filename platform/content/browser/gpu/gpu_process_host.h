#ifndef CONTENT_BROWSER_GPU_GPU_PROCESS_HOST_H_
#define CONTENT_BROWSER_GPU_GPU_PROCESS_HOST_H_

namespace content {

// The GPU process: this executable again as "--type=gpu-process". It does
// no GPU work here; it exists so that the browser's child-process accounts
// (metrics, crash reports, child-process events) see the process the
// framework's users expect, and it lives exactly as long as its channel to
// the browser: the browser holds one end of a pipe, the child waits for it
// to close. A GPU process that ends is not started again.
class GpuProcessHost {
 public:
  GpuProcessHost() = delete;

  // UI thread: starts it unless it runs (or is starting) already, or GPU
  // access is not allowed. Needs the IO thread.
  static void Launch();
  // UI thread: closes the channel, which ends it.
  static void Shutdown();
};

}  // namespace content

#endif  // CONTENT_BROWSER_GPU_GPU_PROCESS_HOST_H_
