#ifndef CONTENT_PUBLIC_UTILITY_UTILITY_THREAD_H_
#define CONTENT_PUBLIC_UTILITY_UTILITY_THREAD_H_

namespace content {

// The main thread of a utility process, as its services see it.
class UtilityThread {
 public:
  // Null outside a running utility process.
  static UtilityThread* Get();

  // Ends the process with `exit_code` once the current task is done: its
  // main loop quits and the services are destroyed. The first call wins.
  virtual void ReleaseProcess(int exit_code) = 0;

 protected:
  UtilityThread();
  virtual ~UtilityThread();
};

}  // namespace content

#endif  // CONTENT_PUBLIC_UTILITY_UTILITY_THREAD_H_
