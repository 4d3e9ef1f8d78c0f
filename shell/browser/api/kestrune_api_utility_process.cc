#include "shell/browser/api/kestrune_api_utility_process.h"

#include "content/public/browser/storage_partition.h"
#include "shell/browser/kestrune_browser_context.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/posix/eintr_wrapper.h"
#include "base/task/single_thread_task_runner.h"
#include "gin/arguments.h"
#include "gin/object_template_builder.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "shell/common/api/message_port.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/v8_value_serializer.h"

namespace kestrune {
namespace api {

gin::WrapperInfo UtilityProcessWrapper::kWrapperInfo = {
    gin::kEmbedderNativeGin};

namespace {

constexpr char16_t kDefaultDisplayName[] = u"Node Utility Process";

using PidMap = std::map<base::ProcessId, UtilityProcessWrapper*>;

PidMap& GetAllUtilityProcessWrappers() {
  static base::NoDestructor<PidMap> map;
  return *map;
}

// Every object whose child was launched (or is being launched) and that has
// not emitted "exit" yet.
std::set<UtilityProcessWrapper*>& LiveWrappers() {
  static base::NoDestructor<std::set<UtilityProcessWrapper*>> wrappers;
  return *wrappers;
}

// The platform's report that a Node child has ended ends its wrapper with
// the child's exit status, when the service connection has not already
// done so.
class ChildProcessEndObserver : public content::ServiceProcessHost::Observer {
 public:
  void OnServiceProcessEnded(
      const content::ServiceProcessInfo& info,
      const content::ChildProcessTerminationInfo& termination) override {
    if (info.service_name != node::mojom::NodeService::Name_ || !info.handle)
      return;
    UtilityProcessWrapper* wrapper =
        UtilityProcessWrapper::FromProcessId(info.handle->pid());
    if (wrapper && wrapper->IsProcess(info.handle.get()))
      wrapper->OnProcessEnded(termination.exit_code);
  }
};

void ObserveChildProcessEnds() {
  static base::NoDestructor<ChildProcessEndObserver> observer;
  static bool added = false;
  if (!added) {
    added = true;
    content::ServiceProcessHost::AddObserver(observer.get());
  }
}

// The child gets its script, arguments, directory and environment as C
// strings: a NUL would silently cut one short, running another script or
// in another directory than the one asked for.
bool HasNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

bool AnyHasNul(const std::vector<std::string>& texts) {
  return std::any_of(texts.begin(), texts.end(),
                     [](const std::string& text) { return HasNul(text); });
}

}  // namespace

UtilityProcessWrapper::UtilityProcessWrapper(
    node::mojom::NodeServiceParamsPtr params,
    std::u16string display_name,
    std::map<IOHandle, IOType> stdio,
    base::EnvironmentMap env_map,
    base::FilePath current_working_directory) {
  std::vector<std::pair<base::ScopedFD, int>> fds_to_remap;
  for (const auto& [io_handle, io_type] : stdio) {
    if (io_handle == IOHandle::STDIN)
      continue;
    const int target = io_handle == IOHandle::STDOUT ? 1 : 2;
    if (io_type == IOType::IO_PIPE) {
      int pipe_fd[2];
      if (HANDLE_EINTR(pipe2(pipe_fd, O_CLOEXEC)) < 0) {
        PLOG(ERROR) << "pipe creation failed: " << strerror(errno);
        CloseReadEnds();
        return;
      }
      if (io_handle == IOHandle::STDOUT)
        stdout_read_fd_ = pipe_fd[0];
      else
        stderr_read_fd_ = pipe_fd[0];
      fds_to_remap.emplace_back(base::ScopedFD(pipe_fd[1]), target);
    } else if (io_type == IOType::IO_IGNORE) {
      base::ScopedFD dev_null(
          HANDLE_EINTR(open("/dev/null", O_WRONLY | O_CLOEXEC)));
      if (!dev_null.is_valid()) {
        PLOG(ERROR) << "failed to open /dev/null: " << strerror(errno);
        CloseReadEnds();
        return;
      }
      fds_to_remap.emplace_back(std::move(dev_null), target);
    }
  }

  content::ServiceProcessHost::Options options;
  options.display_name =
      display_name.empty() ? kDefaultDisplayName : std::move(display_name);
  options.extra_switches = params->exec_args;
  options.current_directory = std::move(current_working_directory);
  options.inherit_environment = env_map.empty();
  options.environment = std::move(env_map);
  options.fds_to_remap = std::move(fds_to_remap);
  options.process_callback =
      base::BindOnce(&UtilityProcessWrapper::OnServiceProcessLaunched,
                     weak_factory_.GetWeakPtr());

  // Every channel the child gets, made before it is launched. Out of
  // descriptors, the construction is abandoned like a failed stdio pipe.
  mojo::PendingReceiver<node::mojom::NodeService> service_receiver =
      node_service_remote_.BindNewPipeAndPassReceiver();
  mojo::MessagePortDescriptorPair pipe;
  // The child's loads and lookups go through the default session's
  // network context.
  content::StoragePartition* partition =
      KestruneBrowserContext::From("", false)->GetDefaultStoragePartition();
  partition->GetURLLoaderFactoryForBrowserProcess()->Clone(
      params->url_loader_factory.InitWithNewPipeAndPassReceiver());
  partition->GetNetworkContext()->CreateHostResolver(
      params->host_resolver.InitWithNewPipeAndPassReceiver());
  if (!node_service_remote_.is_bound() || !pipe.port0().IsValid() ||
      !params->url_loader_factory.is_valid() ||
      !params->host_resolver.is_valid()) {
    LOG(ERROR) << "message pipe creation failed; no utility process started";
    node_service_remote_.reset();
    CloseReadEnds();
    return;
  }

  ObserveChildProcessEnds();
  content::ServiceProcessHost::Launch(std::move(service_receiver),
                                      std::move(options));
  // Only an object with a child on its way gets events.
  LiveWrappers().insert(this);
  node_service_remote_.set_disconnect_with_reason_handler(
      base::BindOnce(&UtilityProcessWrapper::OnServiceDisconnected,
                     weak_factory_.GetWeakPtr()));

  host_port_ = pipe.TakePort0();
  params->port = pipe.TakePort1();
  connector_ = std::make_unique<mojo::Connector>(
      host_port_.TakeHandleToEntangleWithEmbedder(),
      mojo::Connector::SINGLE_THREADED_SEND,
      base::SingleThreadTaskRunner::GetCurrentDefault(),
      "utility process port");
  connector_->set_incoming_receiver(this);
  // Each message is emitted in a callback scope of its own.
  connector_->set_dispatch_when_readable(true);
  connector_->set_connection_error_handler(base::BindOnce(
      &UtilityProcessWrapper::CloseConnectorPort, weak_factory_.GetWeakPtr()));

  // Waits in the pipe until the child binds the service.
  node_service_remote_->Initialize(std::move(params));
}

UtilityProcessWrapper::~UtilityProcessWrapper() {
  LiveWrappers().erase(this);
  RemoveFromPidMap();
  CloseReadEnds();
}

void UtilityProcessWrapper::CloseReadEnds() {
  // Read ends never handed to the script: an object whose construction was
  // abandoned stays for good, and must not keep descriptors with it.
  for (int* fd : {&stdout_read_fd_, &stderr_read_fd_}) {
    if (*fd != -1)
      IGNORE_EINTR(close(*fd));
    *fd = -1;
  }
}

// static
UtilityProcessWrapper* UtilityProcessWrapper::FromProcessId(
    base::ProcessId pid) {
  PidMap& map = GetAllUtilityProcessWrappers();
  auto it = map.find(pid);
  return it == map.end() ? nullptr : it->second;
}

void UtilityProcessWrapper::RemoveFromPidMap() {
  if (pid() == 0)
    return;
  PidMap& map = GetAllUtilityProcessWrappers();
  auto it = map.find(pid());
  // A newer child with the same pid may have taken the entry over.
  if (it != map.end() && it->second == this)
    map.erase(it);
}

void UtilityProcessWrapper::OnServiceProcessLaunched(
    const base::Process& process,
    scoped_refptr<content::ServiceProcessHandle> handle) {
  // A child that was gone before its launch was reported has had its
  // "exit" already; "spawn" must not follow it.
  if (self_.IsEmpty())
    return;
  process_handle_ = std::move(handle);
  // A pid here is a child not yet reaped, so any older wrapper with it has
  // lost its child already and only waits for its own ending.
  GetAllUtilityProcessWrappers()[pid()] = this;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  // The descriptors belong to the script's streams from here on.
  if (stdout_read_fd_ != -1)
    EmitWithoutEvent("stdout", {gin::ConvertToV8(isolate, stdout_read_fd_)});
  if (stderr_read_fd_ != -1)
    EmitWithoutEvent("stderr", {gin::ConvertToV8(isolate, stderr_read_fd_)});
  stdout_read_fd_ = stderr_read_fd_ = -1;
  EmitWithoutEvent("spawn", {});
}

void UtilityProcessWrapper::EmitWithoutEvent(
    std::string_view name,
    const gin_helper::ValueVector& args) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate).ToLocal(&wrapper))
    return;
  v8::Context::Scope context_scope(wrapper->GetCreationContextChecked());
  gin_helper::EmitEventValue(isolate, wrapper, name, args);
}

void UtilityProcessWrapper::HandleTermination(int exit_code) {
  if (self_.IsEmpty())
    return;
  RemoveFromPidMap();
  node_service_remote_.reset();
  CloseConnectorPort();
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  EmitExit(gin::ConvertToV8(isolate, exit_code));
}

void UtilityProcessWrapper::OnProcessEnded(int exit_code) {
  if (self_.IsEmpty())
    return;
  DeliverRemainingMessages();
  HandleTermination(exit_code);
}

void UtilityProcessWrapper::OnServiceDisconnected(
    uint32_t exit_code,
    const std::string& description) {
  if (self_.IsEmpty())
    return;
  DeliverRemainingMessages();
  if (self_.IsEmpty())
    return;
  if (exit_code == 0 && process_handle_) {
    // No exit code came with the connection's end: the child crashed, was
    // killed or exited with 0. Its real status comes with the platform's
    // report of its end (OnProcessEnded), so that a crash never reads as
    // success.
    CloseConnectorPort();
    return;
  }
  RemoveFromPidMap();
  CloseConnectorPort();
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  EmitExit(gin::ConvertToV8(isolate, exit_code));
}

void UtilityProcessWrapper::DeliverRemainingMessages() {
  // What the child posted before it went is still in the channel; closing
  // the channel would drop it.
  if (connector_)
    connector_->DispatchAllReadable();
}

void UtilityProcessWrapper::EmitExit(v8::Local<v8::Value> exit_code) {
  LiveWrappers().erase(this);
  EmitWithoutEvent("exit", {exit_code});
  self_.Reset();
}

// static
void UtilityProcessWrapper::EndAllAtShutdown() {
  // Copied: each ending leaves the set.
  const std::set<UtilityProcessWrapper*> live = LiveWrappers();
  for (UtilityProcessWrapper* wrapper : live) {
    if (LiveWrappers().count(wrapper))
      wrapper->HandleTermination(0);
  }
}

void UtilityProcessWrapper::CloseConnectorPort() {
  if (!connector_ || !connector_->is_valid())
    return;
  // Destroying the connector closes the pipe without waiting here for a
  // child that may never read again (stuck in script, stopped, or ending
  // with the browser); what it queued goes on being written by a thread of
  // its own.
  connector_.reset();
  host_port_.Reset();
}

void UtilityProcessWrapper::PostMessage(gin::Arguments* args) {
  if (!node_service_remote_.is_connected() || !connector_)
    return;
  v8::Isolate* isolate = args->isolate();
  mojo::TransferableMessage message;
  v8::Local<v8::Value> value;
  if (args->GetNext(&value)) {
    if (!SerializeV8Value(isolate, value, &message))
      return;
  }
  v8::Local<v8::Value> transfer;
  std::vector<gin::Handle<MessagePort>> ports;
  if (args->GetNext(&transfer) &&
      !gin::ConvertFromV8(isolate, transfer, &ports)) {
    gin_helper::ErrorThrower(isolate).ThrowTypeError(
        "Invalid value for transfer");
    return;
  }
  // Script ran above (the value's getters, the list's): the child may have
  // ended meanwhile.
  if (connector_) {
    MessagePort::SendMessage(isolate, connector_.get(), std::move(message),
                             ports);
  }
}

bool UtilityProcessWrapper::Accept(mojo::Message* message) {
  mojo::TransferableMessage transferable;
  if (!mojo::DeserializeTransferableMessage(message, &transferable))
    return false;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate).ToLocal(&wrapper))
    return true;
  v8::Context::Scope context_scope(wrapper->GetCreationContextChecked());
  // Ports the child sent along are not delivered; they close here.
  gin_helper::EmitEventValue(isolate, wrapper, "message",
                             {DeserializeV8Value(isolate, transferable)});
  return true;
}

bool UtilityProcessWrapper::Kill() {
  if (!process_handle_)
    return false;
  // Through the child's own pidfd: never a process that reused its pid.
  return process_handle_->Terminate();
}

v8::Local<v8::Value> UtilityProcessWrapper::GetPid(v8::Isolate* isolate) {
  if (pid() == 0)
    return v8::Undefined(isolate);
  return gin::ConvertToV8(isolate, pid());
}

// static
gin::Handle<UtilityProcessWrapper> UtilityProcessWrapper::Create(
    gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Dictionary request;
  if (!args->GetNext(&request)) {
    gin_helper::ErrorThrower(isolate).ThrowTypeError(
        "Options must be an object.");
    return gin::Handle<UtilityProcessWrapper>();
  }

  auto reject = [isolate](const char* what) {
    gin_helper::ErrorThrower(isolate).ThrowTypeError(
        std::string("Invalid value for ") + what);
    return gin::Handle<UtilityProcessWrapper>();
  };

  auto params = std::make_unique<node::mojom::NodeServiceParams>();
  std::string module_path;
  if (request.Get("modulePath", &module_path)) {
    if (HasNul(module_path))
      return reject("modulePath");
    params->script = base::FilePath(module_path);
  }

  if (request.Has("args") &&
      (!request.Get("args", &params->args) || AnyHasNul(params->args))) {
    return reject("args");
  }

  std::map<IOHandle, IOType> stdio;
  base::EnvironmentMap env_map;
  std::u16string display_name;
  base::FilePath current_working_directory;
  gin_helper::Dictionary options;
  if (request.Get("options", &options)) {
    if (options.Has("env")) {
      if (!options.Get("env", &env_map))
        return reject("env");
      for (const auto& [name, value] : env_map) {
        if (HasNul(name) || HasNul(value))
          return reject("env");
      }
    }
    if (options.Has("execArgv") &&
        (!options.Get("execArgv", &params->exec_args) ||
         AnyHasNul(params->exec_args))) {
      return reject("execArgv");
    }
    options.Get("serviceName", &display_name);
    std::string cwd;
    if (options.Get("cwd", &cwd)) {
      if (HasNul(cwd))
        return reject("cwd");
      current_working_directory = base::FilePath(cwd);
    }

    std::vector<std::string> stdio_names = {"ignore", "inherit", "inherit"};
    options.Get("stdio", &stdio_names);
    // Streams the list does not name stay inherited.
    for (size_t i = 0; i < 3 && i < stdio_names.size(); ++i) {
      const IOHandle io_handle = static_cast<IOHandle>(i);
      const std::string& name = stdio_names[i];
      if (name == "ignore")
        stdio[io_handle] = IOType::IO_IGNORE;
      else if (name == "pipe")
        stdio[io_handle] = IOType::IO_PIPE;
      else
        stdio[io_handle] = IOType::IO_INHERIT;
    }
  }

  gin::Handle<UtilityProcessWrapper> handle = gin::CreateHandle(
      isolate, new UtilityProcessWrapper(
                   std::move(params), std::move(display_name), std::move(stdio),
                   std::move(env_map), std::move(current_working_directory)));
  if (!handle.IsEmpty())
    handle->self_.Reset(isolate, handle.ToV8().As<v8::Object>());
  return handle;
}

gin::ObjectTemplateBuilder UtilityProcessWrapper::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<
             UtilityProcessWrapper>::GetObjectTemplateBuilder(isolate)
      .SetMethod("postMessage", &UtilityProcessWrapper::PostMessage)
      .SetMethod("kill", &UtilityProcessWrapper::Kill)
      .SetProperty("pid", &UtilityProcessWrapper::GetPid);
}

const char* UtilityProcessWrapper::GetTypeName() {
  return "UtilityProcessWrapper";
}

}  // namespace api
}  // namespace kestrune

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("_fork", &kestrune::api::UtilityProcessWrapper::Create);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_utility_process,
                                     Initialize)
