#include "shell/services/node/node_service.h"

#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "content/public/utility/utility_thread.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "shell/common/api/kestrune_bindings.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/services/node/parent_port.h"
#include "shell/services/node/utility_network_bundle.h"

namespace kestrune {

namespace {

constexpr char kStartupScriptKey[] = "_serviceStartupScript";

// How long an exit waits on peers that read nothing of what this process
// still has to deliver to them.
constexpr base::TimeDelta kRelayStallLimit = base::Seconds(5);

void ReleaseProcess(int exit_code) {
  if (content::UtilityThread* thread = content::UtilityThread::Get())
    thread->ReleaseProcess(exit_code);
}

}  // namespace

NodeService::NodeService(
    mojo::PendingReceiver<node::mojom::NodeService> receiver)
    : node_bindings_(NodeBindings::Create(NodeBindings::ProcessKind::kUtility)),
      kestrune_bindings_(
          std::make_unique<KestruneBindings>(node_bindings_->uv_loop())) {
  if (receiver.is_valid()) {
    receiver_.Bind(std::move(receiver));
    // The browser is gone (or dropped us): nothing is left to do here.
    receiver_.set_disconnect_handler(base::BindOnce(&ReleaseProcess, 0));
  }
}

NodeService::~NodeService() {
  if (node_env_) {
    node::Environment* env = node_env_.get();
    if (!node_env_stopped_)
      StopEnvironment(env);
    node_bindings_->set_polled_environment(nullptr, v8::Local<v8::Context>());
    kestrune_bindings_->RemoveEnvironment(env);
    v8::HandleScope handle_scope(js_env_->isolate());
    node_env_.reset();
  }
  if (js_env_) {
    js_env_.reset();
    // Lets the platform finish releasing what it kept for the isolate.
    uv_run(node_bindings_->uv_loop(), UV_RUN_NOWAIT);
  }
  kestrune_bindings_.reset();
  node_bindings_.reset();
  receiver_.reset();
}

void NodeService::StopEnvironment(node::Environment* env) {
  js_env_->DestroyMicrotasksRunner();
  node::Stop(env, node::StopFlags::kDoNotTerminateIsolate);
}

void NodeService::OnProcessExit(node::Environment* env, int exit_code) {
  if (node_env_stopped_)
    return;
  StopEnvironment(env);
  node_env_stopped_ = true;
  // Everything posted reaches the browser before the exit code does.
  ParentPort::GetInstance()->FlushOutgoing();
  // So do the messages of ports handed on or closed with a backlog, unless
  // their peers have stopped reading.
  mojo::DeliverRelayedMessagesBeforeExit(kRelayStallLimit);
  receiver_.ResetWithReason(static_cast<uint32_t>(exit_code), std::string());
  ReleaseProcess(exit_code);
  // process.exit does not return: the rest of the script's stack unwinds
  // now instead of running on, or spinning forever, in a process the
  // browser has already seen end.
  js_env_->isolate()->TerminateExecution();
}

void NodeService::Initialize(node::mojom::NodeServiceParamsPtr params) {
  if (NodeBindings::IsInitialized())
    return;

  ParentPort::GetInstance()->Initialize(std::move(params->port));
  UtilityNetworkBundle::GetInstance()->SetURLLoaderFactory(
      std::move(params->url_loader_factory), std::move(params->host_resolver));

  js_env_ =
      std::make_unique<JavascriptEnvironment>(node_bindings_->uv_loop(), false);
  v8::Isolate* isolate = js_env_->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = js_env_->context();

  node_bindings_->Initialize(context);

  std::vector<std::string> args = std::move(params->args);
  args.insert(args.begin(),
              base::CommandLine::ForCurrentProcess()->GetProgram().value());
  node_env_ = node_bindings_->CreateEnvironment(
      context, js_env_->platform(), std::move(args), params->exec_args);
  node::Environment* env = node_env_.get();

  node::SetProcessExitHandler(env,
                              [this](node::Environment* env, int exit_code) {
                                OnProcessExit(env, exit_code);
                              });

  v8::Local<v8::Value> process;
  if (!context->Global()
           ->Get(context, v8::String::NewFromUtf8Literal(isolate, "process"))
           .ToLocal(&process) ||
      !process->IsObject()) {
    LOG(ERROR) << "The utility process's Node environment has no process";
    ReleaseProcess(1);
    return;
  }
  kestrune_bindings_->InstallOnProcess(isolate, process.As<v8::Object>());
  process.As<v8::Object>()
      ->SetPrivate(
          context,
          v8::Private::ForApi(isolate, v8::String::NewFromUtf8Literal(
                                           isolate, kStartupScriptKey)),
          v8::String::NewFromUtf8(isolate, params->script.value().c_str())
              .ToLocalChecked())
      .Check();

  js_env_->CreateMicrotasksRunner();
  node_bindings_->set_polled_environment(env, context);

  // Runs node_init and the utility_init bundle, which imports the script.
  node_bindings_->LoadEnvironment(env);
  if (!node_bindings_->StartEmbedThread()) {
    // Without it none of the script's timers, I/O or promises would run:
    // end with an error the browser sees, instead of a child that hangs.
    fprintf(stderr,
            "Cannot start a thread the utility script needs; the limit on "
            "processes and threads (ulimit -u) may be too low.\n");
    OnProcessExit(env, 1);
    return;
  }
  node_bindings_->StartPolling();
}

}  // namespace kestrune
