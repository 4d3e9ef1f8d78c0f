#ifndef CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_HOST_H_
#define CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_HOST_H_

namespace content {

class ChildProcessHost {
 public:
  // The id no child process has: the browser's own entries use it.
  static constexpr int kInvalidUniqueID = -1;

  ChildProcessHost() = delete;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_HOST_H_
