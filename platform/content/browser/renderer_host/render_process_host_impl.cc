/*
 * Starts, watches and ends one renderer process for a set of frames. Init() opens the channel and
 * launches the process on the IO thread; OnProcessLaunched() takes the handle on the UI thread,
 * starts the heartbeat and tells observers. Exits and failed launches end in ProcessDied(), which
 * closes the channel and tells the pages, then the observers; Init() may afterwards start another
 * process under the same host and id. Each launch has its own generation_, and answers carrying an
 * older one no longer change the state. A keep-alive count decides when the host deletes itself.
 */
#include "content/public/common/content_paths.h"
#include "content/browser/renderer_host/render_process_host_impl.h"

#include <signal.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/path_service.h"
#include "base/base_paths.h"
#include "base/strings/stringprintf.h"
#include "base/task/sequenced_task_runner.h"
#include "content/browser/browser_child_process_host_impl.h"
#include "content/browser/child_process_launcher.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/common/result_codes.h"
#include "content/common/routing_ids.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_process_host_observer.h"
#include "content/public/common/content_switches.h"
#include "ui/display/display.h"
#include "ui/display/screen.h"

namespace content {

namespace {

// The descriptor a renderer finds its channel on.
constexpr int kRendererChannelDescriptor = 3;

// How long a ping may stay unanswered before the pages hear of it. CheckHeartbeat() reads it each
// time, so a change also applies to a ping already sent.
base::TimeDelta g_hang_timeout = base::Seconds(10);
// The pause between two checks, which also makes it the shortest time between two pings.
base::TimeDelta g_heartbeat_interval = base::Seconds(1);

// Switches of the browser's own command line that renderers get as they
// are.
constexpr const char* kSwitchesCopiedToRenderers[] = {
    switches::kNoSandbox,
    switches::kLang,
    switches::kEnableFeatures,
    switches::kDisableFeatures,
};

// Empty unless a test sets it, in which case Init() starts this program instead of the browser's
// own executable.
base::FilePath& RendererProgramOverride() {
  static base::NoDestructor<base::FilePath> program;
  return *program;
}

// Live hosts by id, in id (so creation) order.
std::map<int, RenderProcessHostImpl*>& Hosts() {
  static base::NoDestructor<std::map<int, RenderProcessHostImpl*>> hosts;
  return *hosts;
}

// The pages with frames in `routes`, each once.
std::vector<base::WeakPtr<WebContentsImpl>> PagesOf(
    const std::map<int, RenderFrameHostImpl*>& routes) {
  // The set is only for telling pages apart: three frames of one page give one entry. The result
  // holds weak pointers in a list of its own, so callers can go through it while the pages they
  // notify remove routes or are destroyed.
  std::set<WebContentsImpl*> seen;
  std::vector<base::WeakPtr<WebContentsImpl>> pages;
  for (const auto& [routing_id, frame] : routes) {
    WebContentsImpl* page = frame->web_contents();
    if (page && seen.insert(page).second)
      pages.push_back(page->GetWeakPtr());
  }
  return pages;
}

}  // namespace

// static
RenderProcessHost* RenderProcessHost::FromID(int render_process_id) {
  return RenderProcessHostImpl::FromID(render_process_id);
}

// static
std::vector<RenderProcessHost*> RenderProcessHost::GetAllHosts() {
  // A copy, so hosts may come and go while the caller walks it. The pointers themselves are not
  // kept alive by it.
  std::vector<RenderProcessHost*> hosts;
  for (const auto& [id, host] : Hosts())
    hosts.push_back(host);
  return hosts;
}

// static
void RenderProcessHost::SetRendererProgramForTesting(
    const base::FilePath& program) {
  RendererProgramOverride() = program;
  SetChildProcessExeForTesting(program);
}

// static
void RenderProcessHost::SetHangMonitorTimeoutForTesting(
    base::TimeDelta timeout,
    base::TimeDelta interval) {
  g_hang_timeout = timeout;
  g_heartbeat_interval = interval;
}

// static
RenderProcessHostImpl* RenderProcessHostImpl::FromID(int id) {
  auto it = Hosts().find(id);
  return it == Hosts().end() ? nullptr : it->second;
}

// Renderer ids come from the same counter as other children's, so that the
// two never name the same process.
RenderProcessHostImpl::RenderProcessHostImpl(BrowserContext* browser_context)
    : id_(GenerateChildProcessUniqueId()), browser_context_(browser_context) {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  // A host can be found by id from construction on, before Init() has started any process, and it
  // stays findable after its process dies.
  Hosts()[id_] = this;
}

// Observers are told first, while the host is still in Hosts() and FromID() still finds it. The
// process is ended last, and only if it has not already exited.
RenderProcessHostImpl::~RenderProcessHostImpl() {
  for (RenderProcessHostObserver& observer : observers_)
    observer.RenderProcessHostDestroyed(this);
  Hosts().erase(id_);
  CloseChannel();
  if (handle_ && !handle_->has_exited())
    handle_->Terminate();
}

void RenderProcessHostImpl::IncrementKeepAliveRefCount() {
  ++keep_alive_ref_count_;
}

// Reaching zero does not delete at once when there is a task loop: the deletion is posted, and a
// new reference taken before it runs saves the host.
void RenderProcessHostImpl::DecrementKeepAliveRefCount() {
  DCHECK_GT(keep_alive_ref_count_, 0);
  if (--keep_alive_ref_count_ > 0)
    return;
  // Without a loop (a page made and dropped outside one) it goes now.
  if (!base::SequencedTaskRunner::HasCurrentDefault()) {
    // No member may be touched after this, hence the return right behind it.
    delete this;
    return;
  }
  // Those letting go may still be on the stack.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<RenderProcessHostImpl> host) {
                       // The count is read again because it may have risen since. Going 1, 0, 1, 0
                       // posts two tasks: the first deletes the host, and the second finds its
                       // weak pointer null.
                       if (host && host->keep_alive_ref_count_ == 0)
                         delete host.get();
                     },
                     weak_factory_.GetWeakPtr()));
}

// Does nothing while a process is launching or running, so callers may call it whenever they need
// one. After a death it builds a new channel and launches again.
void RenderProcessHostImpl::Init() {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  if (state_ == State::kLaunching || state_ == State::kRunning)
    return;
  // Callbacks of this launch carry this number. Those of an earlier process, such as a late ping
  // answer, then no longer match generation_.
  const uint64_t generation = ++generation_;
  state_ = State::kLaunching;
  termination_info_ = ChildProcessTerminationInfo();

  mojo::MessagePipe pipe;
  // The host keeps one end of the pipe and the child gets the other through its descriptor.
  // Messages can be written before the process exists; they wait in the pipe.
  router_ = base::MakeRefCounted<mojo::internal::MultiplexRouter>(
      std::move(pipe.handle0), mojo::internal::MultiplexRouter::Side::kA,
      "renderer channel");
  // The router's handlers hold weak pointers, so a report that comes after the host is gone is
  // dropped.
  router_->set_bad_message_handler(base::BindRepeating(
      &RenderProcessHostImpl::ShutdownForBadMessage,
      weak_factory_.GetWeakPtr()));
  router_->set_connection_error_handler(base::BindOnce(
      &RenderProcessHostImpl::OnChannelError, weak_factory_.GetWeakPtr()));
  renderer_.Bind(mojo::PendingAssociatedRemote<mojom::Renderer>(
      router_->TakePrimaryHandle(), 0));
  mojo::ScopedInterfaceEndpointHandle host_end;
  mojo::ScopedInterfaceEndpointHandle renderer_end;
  // The renderer's way back is an endpoint on the same pipe, which keeps calls in both interfaces
  // in order. Its far end travels in Initialize(), the first message sent.
  router_->CreateEndpointHandlePair(&host_end, &renderer_end);
  host_receiver_.Bind(mojo::PendingAssociatedReceiver<mojom::RendererHost>(
      std::move(host_end)));
  renderer_->Initialize(mojo::PendingAssociatedRemote<mojom::RendererHost>(
      std::move(renderer_end), 0));

  ContentBrowserClient* client = GetBrowserClient();
  // Called once the channel is bound, so the client can already use GetRendererInterface() here.
  // Its switches are asked for separately, below.
  client->RenderProcessWillLaunch(this);

  base::FilePath program = RendererProgramOverride();
  if (program.empty() && !base::PathService::Get(base::FILE_EXE, &program)) {
    LOG(ERROR) << "cannot find the executable to start a renderer";
  }
  base::CommandLine command_line(program);
  // The type tells the new process to run as a renderer, and the other two tell it where its
  // channel is and which id it has.
  command_line.AppendSwitchASCII(switches::kProcessType,
                                 switches::kRendererProcess);
  command_line.AppendSwitchASCII(switches::kRendererChannel,
                                 std::to_string(kRendererChannelDescriptor));
  command_line.AppendSwitchASCII(switches::kRendererClientId,
                                 std::to_string(id_));
  // (Tests drive a browser without a command line of its own.)
  if (base::CommandLine::InitializedForCurrentProcess()) {
    const base::CommandLine& browser_command_line =
        *base::CommandLine::ForCurrentProcess();
    for (const char* name : kSwitchesCopiedToRenderers) {
      if (browser_command_line.HasSwitch(name)) {
        command_line.AppendSwitchNative(
            name, browser_command_line.GetSwitchValueNative(name));
      }
    }    // What window.screen tells: the primary display, in CSS pixels.
    // The bounds come first, then the work area, then the color depth. A 1920 by 1080 display with
    // a 40 pixel bar at the top and 24 bit color gives "0,0,1920,1080,0,40,1920,1040,24".
    if (display::Screen* screen = display::Screen::GetScreen();
        screen && screen->HasDisplayConnection()) {
      display::Display primary = screen->GetPrimaryDisplay();
      const gfx::Rect& b = primary.bounds();
      const gfx::Rect& w = primary.work_area();
      command_line.AppendSwitchASCII(
          "screen-info",
          base::StringPrintf("%d,%d,%d,%d,%d,%d,%d,%d,%d", b.x(), b.y(),
                             b.width(), b.height(), w.x(), w.y(), w.width(),
                             w.height(), primary.color_depth()));
    }
  }
  // Comes after the switches above are in place, so the client sees the line as built so far.
  client->AppendExtraCommandLineSwitches(&command_line, id_);

  ChildLaunchJob job;
  job.argv = command_line.argv();
  // A renderer stuck in script never notices the browser going: the kernel
  // ends it with the thread that launched it.
  job.options.kill_on_parent_death = true;
  // The remap list holds only the number, so the descriptor has to stay open until the launch. The
  // number is taken before ownership moves into owned_fds, which travels with the job.
  base::ScopedFD channel(pipe.handle1.release().value());
  job.options.fds_to_remap.emplace_back(channel.get(),
                                        kRendererChannelDescriptor);
  job.owned_fds.push_back(std::move(channel));
  // Gets the job's own argv, copied above, so what it adds there does not show in command_line.
  MapEmbedderFiles(id_, &job.argv, &job.options, &job.owned_fds);

  base::WeakPtr<RenderProcessHostImpl> self = weak_factory_.GetWeakPtr();
  auto launch = base::BindOnce(
      [](ChildLaunchJob job, base::WeakPtr<RenderProcessHostImpl> host,
         uint64_t generation) {
        scoped_refptr<ChildProcessHandle> handle = LaunchChildOnIOThread(
            &job, base::BindOnce(
                      [](base::WeakPtr<RenderProcessHostImpl> host,
                         uint64_t generation, scoped_refptr<ChildProcessHandle>,
                         ChildProcessTerminationInfo termination) {
                        if (host)
                          host->OnProcessExited(generation, termination);
                      },
                      host, generation));
        // A null handle is posted as well: OnProcessLaunched() turns it into a death with the
        // status for a failed launch.
        GetUIThreadTaskRunner({})->PostTask(
            FROM_HERE,
            base::BindOnce(&RenderProcessHostImpl::OnProcessLaunched, host,
                           generation, std::move(handle)));
      },
      std::move(job), self, generation);
  // The post fails when there is no IO thread to take it. No answer would then come, so the death
  // is reported from here and the host does not stay in kLaunching.
  if (!GetIOThreadTaskRunner({})->PostTask(FROM_HERE, std::move(launch))) {
    LOG(ERROR) << "no IO thread to launch a renderer on";
    ChildProcessTerminationInfo failed;
    failed.status = base::TERMINATION_STATUS_LAUNCH_FAILED;
    ProcessDied(failed);
  }
}

void RenderProcessHostImpl::OnProcessLaunched(
    uint64_t generation,
    scoped_refptr<ChildProcessHandle> handle) {
  // The state can have left kLaunching with the generation unchanged, when the exit was handled
  // before this. A host started again has a higher generation.
  if (generation != generation_ || state_ != State::kLaunching) {
    // Launched for a host that moved on: not ours to keep.
    if (handle)
      handle->Kill();
    return;
  }
  if (!handle) {
    ChildProcessTerminationInfo failed;
    failed.status = base::TERMINATION_STATUS_LAUNCH_FAILED;
    ProcessDied(failed);
    return;
  }
  handle_ = std::move(handle);
  state_ = State::kRunning;
  // Cleared before the first heartbeat, since SendHeartbeat() would not ping if one still counted
  // as unanswered.
  heartbeat_outstanding_ = false;
  SendHeartbeat();
  for (RenderProcessHostObserver& observer : observers_)
    observer.RenderProcessReady(this);
}

void RenderProcessHostImpl::OnProcessExited(
    uint64_t generation,
    ChildProcessTerminationInfo termination) {
  // kDead is tested too, so one process is not reported dead twice.
  if (generation != generation_ || state_ == State::kDead)
    return;
  // A renderer that runs out of memory ends itself with a code of its own, which would otherwise
  // read as an ordinary abnormal end.
  if (termination.status == base::TERMINATION_STATUS_ABNORMAL_TERMINATION &&
      termination.exit_code == RESULT_CODE_RENDERER_OUT_OF_MEMORY) {
    termination.status = base::TERMINATION_STATUS_OOM;
  }
  ProcessDied(termination);
}

void RenderProcessHostImpl::OnChannelError() {
  // A renderer without its channel has nothing to do: the process goes,
  // and its end (with the status it ends with) is reported when it is
  // reaped.
  if (handle_)
    handle_->Kill();
}

// The channel closes without waiting for the exit, so no more messages are taken from a process
// being killed. The state stays as it is until the exit is handled by OnProcessExited().
void RenderProcessHostImpl::ShutdownForBadMessage(const std::string& reason) {
  LOG(ERROR) << "Terminating renderer for bad IPC message: " << reason;
  if (handle_)
    handle_->Kill();
  CloseChannel();
}

// May be called again after it has run: the resets do no harm and the router is tested. Init()
// relies on both ends being unbound when it binds them anew.
void RenderProcessHostImpl::CloseChannel() {
  renderer_.reset();
  host_receiver_.reset();
  if (router_) {
    router_->CloseChannel();
    router_ = nullptr;
  }
}

void RenderProcessHostImpl::ProcessDied(
    const ChildProcessTerminationInfo& termination) {
  // The state and termination info are set before anyone is told, so a page that asks during its
  // notification sees a dead process and the reason for it.
  state_ = State::kDead;
  termination_info_ = termination;
  CloseChannel();
  handle_ = nullptr;
  heartbeat_outstanding_ = false;
  unresponsive_ = false;
  // A page may drop the last reference to this host when told. Both it and the host are therefore
  // checked through weak pointers, and once the host is gone neither routes_ nor observers_ may be
  // touched.
  base::WeakPtr<RenderProcessHostImpl> self = weak_factory_.GetWeakPtr();
  for (const base::WeakPtr<WebContentsImpl>& page : PagesOf(routes_)) {
    if (page)
      page->RenderProcessGone(this, termination);
    if (!self)
      return;
  }
  for (RenderProcessHostObserver& observer : observers_)
    observer.RenderProcessExited(this, termination);
}

void RenderProcessHostImpl::AddRoute(int routing_id,
                                     RenderFrameHostImpl* frame) {
  // The frame is not owned, and PagesOf() follows the pointer, so a frame has to remove its route
  // before it is destroyed. Adding an id again replaces the frame.
  routes_[routing_id] = frame;
}

void RenderProcessHostImpl::RemoveRoute(int routing_id) {
  routes_.erase(routing_id);
}

RenderFrameHostImpl* RenderProcessHostImpl::FrameForRoute(
    int routing_id) const {
  auto it = routes_.find(routing_id);
  return it == routes_.end() ? nullptr : it->second;
}

int RenderProcessHostImpl::GetNextRoutingID() {
  // Ids are handed out upwards and not reused, and must stay below the range that starts at
  // kFirstRendererRoutingId. Running into it stops the browser rather than letting two frames
  // share an id.
  CHECK_LT(next_routing_id_, kFirstRendererRoutingId);
  return next_routing_id_++;
}

mojom::Renderer* RenderProcessHostImpl::GetRendererInterface() {
  // Bound from Init() until CloseChannel(), so it can be used while the process is still
  // launching. Callers have to call Init() first.
  CHECK(renderer_.is_bound()) << "the renderer process host is not initialized";
  return renderer_.get();
}

int RenderProcessHostImpl::GetID() const {
  return id_;
}

BrowserContext* RenderProcessHostImpl::GetBrowserContext() const {
  return browser_context_;
}

base::ProcessId RenderProcessHostImpl::GetProcessId() const {
  // The handle arrives together with kRunning, so a process still launching has the null id, as a
  // dead one does.
  return handle_ && state_ == State::kRunning ? handle_->pid()
                                              : base::kNullProcessId;
}

bool RenderProcessHostImpl::IsInitializedAndNotDead() const {
  // True from the moment Init() starts, unlike IsReady(), which waits for the process to exist.
  return state_ == State::kLaunching || state_ == State::kRunning;
}

bool RenderProcessHostImpl::IsReady() const {
  return state_ == State::kRunning;
}

bool RenderProcessHostImpl::IsUnresponsive() const {
  return unresponsive_;
}

const ChildProcessTerminationInfo& RenderProcessHostImpl::GetTerminationInfo()
    const {
  return termination_info_;
}

void RenderProcessHostImpl::AddObserver(RenderProcessHostObserver* observer) {
  observers_.AddObserver(observer);
}

void RenderProcessHostImpl::RemoveObserver(
    RenderProcessHostObserver* observer) {
  observers_.RemoveObserver(observer);
}

bool RenderProcessHostImpl::Shutdown(int exit_code) {
  // False also while launching, since there is no handle yet to kill. A successful kill does not
  // change the state here; that happens when the exit is reported.
  if (!handle_ || state_ != State::kRunning)
    return false;
  return handle_->Kill();
}

void RenderProcessHostImpl::ForceCrash() {
  if (handle_ && state_ == State::kRunning)
    handle_->SendSignal(SIGSEGV);
}

void RenderProcessHostImpl::GetAssociatedInterface(
    int32_t routing_id,
    const std::string& name,
    mojo::PendingAssociatedReceiver<blink::mojom::AssociatedInterface>
        receiver) {
  mojo::ScopedInterfaceEndpointHandle handle = receiver.PassHandle();
  RenderFrameHostImpl* frame = FrameForRoute(routing_id);
  // A frame gone meanwhile, or a name without a binder: the end closes, and
  // the renderer's calls on it are dropped.
  if (frame)
    frame->BindAssociatedInterface(name, &handle);
}

void RenderProcessHostImpl::BindHostReceiver(
    const std::string& interface_name,
    mojo::ScopedMessagePipeHandle receiver) {
  // Interfaces of the whole process go to the embedder's client, with no frame involved.
  GetBrowserClient()->BindHostReceiverForRenderer(
      this, mojo::GenericPendingReceiver(interface_name, std::move(receiver)));
}

void RenderProcessHostImpl::SendHeartbeat() {
  // The channel can be closed while the state is still kRunning, after a bad message. Returning
  // without posting a task ends the heartbeat, and the next launch starts it again.
  if (state_ != State::kRunning || !renderer_.is_bound())
    return;
  const uint64_t generation = generation_;
  // One ping is out at a time, so heartbeat_sent_ stays the time of the one being waited for
  // instead of moving on with every check.
  if (!heartbeat_outstanding_) {
    heartbeat_outstanding_ = true;
    heartbeat_sent_ = base::TimeTicks::Now();
    renderer_->Ping(base::BindOnce(&RenderProcessHostImpl::OnHeartbeatAnswered,
                                   weak_factory_.GetWeakPtr(), generation));
  }
  // Posted whether or not a ping went out, because this check is what notices a missing answer.
  base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&RenderProcessHostImpl::CheckHeartbeat,
                     weak_factory_.GetWeakPtr(), generation),
      g_heartbeat_interval);
}

void RenderProcessHostImpl::CheckHeartbeat(uint64_t generation) {
  if (generation != generation_ || state_ != State::kRunning)
    return;
  // With the default times a ping sent at 0 s is checked about every second and reported at the
  // first check at or after 10 s. unresponsive_ keeps later checks from reporting the same hang
  // again.
  if (heartbeat_outstanding_ && !unresponsive_ &&
      base::TimeTicks::Now() - heartbeat_sent_ >= g_hang_timeout) {
    SetUnresponsive(true);
  }
  SendHeartbeat();
}

void RenderProcessHostImpl::OnHeartbeatAnswered(uint64_t generation) {
  if (generation != generation_)
    return;
  // Only the flag is cleared; the next ping waits for the check already posted, so quick answers
  // do not lead to a flood of pings.
  heartbeat_outstanding_ = false;
  if (unresponsive_)
    SetUnresponsive(false);
}

void RenderProcessHostImpl::RestartHangMonitor() {
  // The wait starts over: a renderer still silent after another timeout is
  // reported again.
  heartbeat_sent_ = base::TimeTicks::Now();
  // Pages are not told that the renderer answers, since it has not. The unanswered ping stays
  // outstanding, so only its waiting time is new.
  unresponsive_ = false;
}

void RenderProcessHostImpl::SetUnresponsive(bool unresponsive) {
  // Set before the pages are told, so IsUnresponsive() already agrees with what they hear.
  unresponsive_ = unresponsive;
  base::WeakPtr<RenderProcessHostImpl> self = weak_factory_.GetWeakPtr();
  for (const base::WeakPtr<WebContentsImpl>& page : PagesOf(routes_)) {
    if (!page)
      continue;
    if (unresponsive) {
      // The page gets a way to go on waiting. It holds a weak pointer, so it may be kept and run
      // after the host is gone.
      page->RendererUnresponsive(
          this, base::BindRepeating(&RenderProcessHostImpl::RestartHangMonitor,
                                    weak_factory_.GetWeakPtr()));
    } else {
      page->RendererResponsive(this);
    }
    // A page may end the host in answer, so the loop stops before using any member again.
    if (!self)
      return;
  }
}

}  // namespace content
