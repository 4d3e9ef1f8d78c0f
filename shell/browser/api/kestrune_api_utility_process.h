#ifndef SHELL_BROWSER_API_KESTRUNE_API_UTILITY_PROCESS_H_
#define SHELL_BROWSER_API_KESTRUNE_API_UTILITY_PROCESS_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/process/process.h"
#include "content/public/browser/service_process_host.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/connector.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/services/node/public/mojom/node_service.mojom.h"

namespace gin {
class Arguments;
}

namespace kestrune {
namespace api {

// The browser's side of one utility process running a Node script: it
// launches the child, keeps the service connection and the message channel,
// and emits "spawn", "stdout", "stderr", "message" and, exactly once,
// "exit" into JavaScript. UI thread only.
class UtilityProcessWrapper
    : public gin::Wrappable<UtilityProcessWrapper>,
      public gin_helper::EventEmitterMixin<UtilityProcessWrapper>,
      public mojo::MessageReceiver {
 public:
  enum class IOHandle : size_t { STDIN = 0, STDOUT = 1, STDERR = 2 };
  enum class IOType { IO_PIPE = 0, IO_INHERIT = 1, IO_IGNORE = 2 };

  static gin::WrapperInfo kWrapperInfo;

  // _fork({modulePath, args, options}).
  static gin::Handle<UtilityProcessWrapper> Create(gin::Arguments* args);
  // The live wrapper of a child, or null.
  static UtilityProcessWrapper* FromProcessId(base::ProcessId pid);
  // Ends, with exit code 0, every object that has not ended yet, also one
  // whose child has not been reported launched (a fork during the quit).
  static void EndAllAtShutdown();

  // Ends the object: "exit" with `exit_code`, unless it has ended already.
  void HandleTermination(int exit_code);
  // The child has ended with `exit_code` (the signal number when a signal
  // ended it): what it posted before is delivered, then "exit".
  void OnProcessEnded(int exit_code);

  // Whether `handle` is the child this object launched.
  bool IsProcess(const content::ServiceProcessHandle* handle) const {
    return process_handle_.get() == handle;
  }

  // gin::Wrappable
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // mojo::MessageReceiver: messages the child posted.
  bool Accept(mojo::Message* message) override;

 private:
  UtilityProcessWrapper(node::mojom::NodeServiceParamsPtr params,
                        std::u16string display_name,
                        std::map<IOHandle, IOType> stdio,
                        base::EnvironmentMap env_map,
                        base::FilePath current_working_directory);
  ~UtilityProcessWrapper() override;

  void OnServiceProcessLaunched(
      const base::Process& process,
      scoped_refptr<content::ServiceProcessHandle> handle);
  void OnServiceDisconnected(uint32_t exit_code,
                             const std::string& description);
  void CloseConnectorPort();
  void DeliverRemainingMessages();
  void EmitExit(v8::Local<v8::Value> exit_code);
  // emit(name, ...args) on the object, without an event object first.
  void EmitWithoutEvent(std::string_view name,
                        const gin_helper::ValueVector& args);
  void RemoveFromPidMap();
  void CloseReadEnds();

  void PostMessage(gin::Arguments* args);
  bool Kill();
  v8::Local<v8::Value> GetPid(v8::Isolate* isolate);
  // 0 until the child is launched.
  base::ProcessId pid() const {
    return process_handle_ ? process_handle_->pid() : 0;
  }

  // Keeps the object alive until "exit".
  v8::Global<v8::Object> self_;
  int stdout_read_fd_ = -1;
  int stderr_read_fd_ = -1;
  std::unique_ptr<mojo::Connector> connector_;
  mojo::MessagePortDescriptor host_port_;
  mojo::Remote<node::mojom::NodeService> node_service_remote_;
  scoped_refptr<content::ServiceProcessHandle> process_handle_;
  base::WeakPtrFactory<UtilityProcessWrapper> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_UTILITY_PROCESS_H_
