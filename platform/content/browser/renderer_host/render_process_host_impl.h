#ifndef CONTENT_BROWSER_RENDERER_HOST_RENDER_PROCESS_HOST_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_RENDER_PROCESS_HOST_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/time/time.h"
#include "content/common/renderer.mojom.h"
#include "content/public/browser/child_process_handle.h"
#include "content/public/browser/render_process_host.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"

namespace content {

class BrowserContext;
class RenderFrameHostImpl;

class RenderProcessHostImpl : public RenderProcessHost,
                              public mojom::RendererHost {
 public:
  // A process for pages of `browser_context` only (null: pages of no
  // context).
  explicit RenderProcessHostImpl(BrowserContext* browser_context);
  RenderProcessHostImpl(const RenderProcessHostImpl&) = delete;
  RenderProcessHostImpl& operator=(const RenderProcessHostImpl&) = delete;
  // Ends a process still running (SIGTERM, then SIGKILL after a grace
  // period).
  ~RenderProcessHostImpl() override;

  static RenderProcessHostImpl* FromID(int id);

  // Launches the process unless it runs (or is being launched). The
  // channel is usable at once: what is sent waits for the process.
  void Init();

  // Users of the host keep it (site instances); the last one to let go
  // destroys it, after the current task.
  void IncrementKeepAliveRefCount();
  void DecrementKeepAliveRefCount();

  // The frames of this process, by routing id, for the channel's requests
  // and the process's end.
  void AddRoute(int routing_id, RenderFrameHostImpl* frame);
  void RemoveRoute(int routing_id);
  RenderFrameHostImpl* FrameForRoute(int routing_id) const;
  // A new routing id for a frame the browser makes.
  int GetNextRoutingID();

  // Only while initialized.
  mojom::Renderer* GetRendererInterface();
  mojo::internal::MultiplexRouter* router() const { return router_.get(); }

  // Ends the process for a message it should not have sent: logs why and
  // kills it. The channel closes with it.
  void ShutdownForBadMessage(const std::string& reason) override;

  // RenderProcessHost:
  int GetID() const override;
  BrowserContext* GetBrowserContext() const override;
  base::ProcessId GetProcessId() const override;
  bool IsInitializedAndNotDead() const override;
  bool IsReady() const override;
  bool IsUnresponsive() const override;
  const ChildProcessTerminationInfo& GetTerminationInfo() const override;
  void AddObserver(RenderProcessHostObserver* observer) override;
  void RemoveObserver(RenderProcessHostObserver* observer) override;
  bool Shutdown(int exit_code) override;
  void ForceCrash() override;

  // mojom::RendererHost:
  void GetAssociatedInterface(
      int32_t routing_id,
      const std::string& name,
      mojo::PendingAssociatedReceiver<blink::mojom::AssociatedInterface>
          receiver) override;
  void BindHostReceiver(const std::string& interface_name,
                        mojo::ScopedMessagePipeHandle receiver) override;

 private:
  enum class State { kNotLaunched, kLaunching, kRunning, kDead };

  void OnProcessLaunched(uint64_t generation,
                         scoped_refptr<ChildProcessHandle> handle);
  void OnProcessExited(uint64_t generation,
                       ChildProcessTerminationInfo termination);
  void OnChannelError();
  void ProcessDied(const ChildProcessTerminationInfo& termination);
  void CloseChannel();

  // Heartbeat.
  void SendHeartbeat();
  void OnHeartbeatAnswered(uint64_t generation);
  void CheckHeartbeat(uint64_t generation);
  void RestartHangMonitor();
  void SetUnresponsive(bool unresponsive);

  const int id_;
  BrowserContext* const browser_context_;
  State state_ = State::kNotLaunched;
  // Counts launches, so that what a former process reports late is ignored.
  uint64_t generation_ = 0;
  int keep_alive_ref_count_ = 0;
  int next_routing_id_ = 1;
  std::map<int, RenderFrameHostImpl*> routes_;

  scoped_refptr<mojo::internal::MultiplexRouter> router_;
  mojo::AssociatedRemote<mojom::Renderer> renderer_;
  mojo::AssociatedReceiver<mojom::RendererHost> host_receiver_{this};
  scoped_refptr<ChildProcessHandle> handle_;
  ChildProcessTerminationInfo termination_info_;

  bool heartbeat_outstanding_ = false;
  base::TimeTicks heartbeat_sent_;
  bool unresponsive_ = false;

  base::ObserverList<RenderProcessHostObserver> observers_;
  base::WeakPtrFactory<RenderProcessHostImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_RENDER_PROCESS_HOST_IMPL_H_
