#include "shell/services/node/node_service.h"

#include <string>
#include <utility>
#include <vector>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "content/public/utility/utility_thread.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_environment_host.h"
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
    : node_host_(std::make_unique<NodeEnvironmentHost>(
          NodeBindings::ProcessKind::kUtility)) {
  if (receiver.is_valid()) {
    receiver_.Bind(std::move(receiver));
    // The browser is gone (or dropped us): nothing is left to do here.
    receiver_.set_disconnect_handler(base::BindOnce(&ReleaseProcess, 0));
  }
}

NodeService::~NodeService() {
  node_host_.reset();
  receiver_.reset();
}

void NodeService::OnProcessExit(node::Environment* env, int exit_code) {
  if (node_host_->stopped())
    return;
  node_host_->Stop();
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
  node_host_->js_env()->isolate()->TerminateExecution();
}

void NodeService::Initialize(node::mojom::NodeServiceParamsPtr params) {
  if (NodeBindings::IsInitialized())
    return;

  ParentPort::GetInstance()->Initialize(std::move(params->port));
  UtilityNetworkBundle::GetInstance()->SetURLLoaderFactory(
      std::move(params->url_loader_factory), std::move(params->host_resolver));

  NodeEnvironmentHost::StartOptions options;
  options.args = std::move(params->args);
  options.args->insert(
      options.args->begin(),
      base::CommandLine::ForCurrentProcess()->GetProgram().value());
  options.exec_args = std::move(params->exec_args);
  options.setup = base::BindOnce(
      [](NodeService* service, const base::FilePath& script,
         node::Environment* env, v8::Local<v8::Context> context,
         v8::Local<v8::Object> process) {
        node::SetProcessExitHandler(
            env, [service](node::Environment* env, int exit_code) {
              service->OnProcessExit(env, exit_code);
            });
        v8::Isolate* isolate = context->GetIsolate();
        process
            ->SetPrivate(
                context,
                v8::Private::ForApi(isolate, v8::String::NewFromUtf8Literal(
                                                 isolate, kStartupScriptKey)),
                v8::String::NewFromUtf8(isolate, script.value().c_str())
                    .ToLocalChecked())
            .Check();
      },
      base::Unretained(this), params->script);

  // Runs node_init and the utility_init bundle, which imports the script.
  if (!node_host_->Start(std::move(options))) {
    ReleaseProcess(1);
    return;
  }
  if (!node_host_->StartLoop()) {
    // An error the browser sees, instead of a child that hangs.
    OnProcessExit(node_host_->env(), 1);
    return;
  }
}

}  // namespace kestrune
