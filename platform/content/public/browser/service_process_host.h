#ifndef CONTENT_PUBLIC_BROWSER_SERVICE_PROCESS_HOST_H_
#define CONTENT_PUBLIC_BROWSER_SERVICE_PROCESS_HOST_H_

#include <string>
#include <utility>
#include <vector>

#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/files/scoped_file.h"
#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/process/kill.h"
#include "base/process/process.h"
#include "base/synchronization/lock.h"
#include "content/public/browser/child_process_handle.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

// Utility processes that host one service each. A child is this executable
// again, started with fork+exec as "--type=utility" and the service's pipe
// on a fixed descriptor; the browser keeps a pidfd of it, which the IO thread
// watches to reap the child the moment it ends. Because the pidfd names the
// process itself, terminating through it can never reach an unrelated
// process that happens to get the same pid later.

namespace content {

// The descriptor on which a child finds its service pipe.
inline constexpr int kServicePipeDescriptor = 3;

// The one sandbox type service processes get here.
enum class SandboxType { kNoSandbox };

// A utility child's handle is a child process handle like any other.
using ServiceProcessHandle = ChildProcessHandle;

// What the host knows of a running child (UI thread).
struct ServiceProcessInfo {
  ServiceProcessInfo();
  ServiceProcessInfo(const ServiceProcessInfo&);
  ServiceProcessInfo& operator=(const ServiceProcessInfo&);
  ~ServiceProcessInfo();

  std::string service_name;
  std::u16string display_name;
  scoped_refptr<ServiceProcessHandle> handle;
  // The child's kind (content::ProcessType) and its child-process id.
  int process_type = 0;
  int id = 0;
};

class ServiceProcessHost {
 public:
  struct Options {
    Options();
    Options(Options&&);
    Options& operator=(Options&&);
    ~Options();

    // Empty: the service name is shown.
    std::u16string display_name;
    // Appended to the child's command line as they are.
    std::vector<std::string> extra_switches;
    // Empty keeps the browser's.
    base::FilePath current_directory;
    base::EnvironmentMap environment;
    // False starts the child from `environment` alone.
    bool inherit_environment = true;
    // (descriptor here, number in the child); the launch owns and closes
    // the descriptors here, whether it succeeds or not.
    std::vector<std::pair<base::ScopedFD, int>> fds_to_remap;
    // UI thread, once the child runs; not run when the launch fails (the
    // service pipe then closes, which its remote sees as a disconnect).
    base::OnceCallback<void(const base::Process&,
                            scoped_refptr<ServiceProcessHandle>)>
        process_callback;
  };

  // Observes children going away (UI thread).
  class Observer {
   public:
    virtual ~Observer() = default;
    // Every child that ended, except a normal exit with code 0.
    virtual void OnServiceProcessGone(
        const ServiceProcessInfo& info,
        const ChildProcessTerminationInfo& termination) {}
    // Every child that ended, a normal exit included; told before
    // OnServiceProcessGone.
    virtual void OnServiceProcessEnded(
        const ServiceProcessInfo& info,
        const ChildProcessTerminationInfo& termination) {}
  };

  ServiceProcessHost() = delete;

  // UI thread. Starts the child on the IO thread; the receiver's pipe goes
  // to it.
  static void Launch(mojo::GenericPendingReceiver receiver,
                     Options options,
                     SandboxType sandbox = SandboxType::kNoSandbox);
  template <typename Interface>
  static void Launch(mojo::PendingReceiver<Interface> receiver,
                     Options options,
                     SandboxType sandbox = SandboxType::kNoSandbox) {
    Launch(mojo::GenericPendingReceiver(std::move(receiver)),
           std::move(options), sandbox);
  }

  // UI thread: the children launched and not yet reaped, in launch order
  // (the GPU process among them, without a service name).
  static std::vector<ServiceProcessInfo> GetRunningProcessInfo();

  static void AddObserver(Observer* observer);
  static void RemoveObserver(Observer* observer);

  // The program children run; defaults to this executable.
  static void SetChildProgramForTesting(const base::FilePath& program);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SERVICE_PROCESS_HOST_H_
