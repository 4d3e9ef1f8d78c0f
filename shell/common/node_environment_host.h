#ifndef SHELL_COMMON_NODE_ENVIRONMENT_HOST_H_
#define SHELL_COMMON_NODE_ENVIRONMENT_HOST_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune {

class JavascriptEnvironment;
class KestruneBindings;

// Brings one Node environment of a process kind up and takes it down again,
// on the thread that owns it: what the browser and the utility process (and
// next the renderer's and workers' environments) share.
//
// Up (Start): the thread's JavaScript environment (platform, isolate, main
// context), Node's process-wide start, the environment with its arguments,
// the framework's methods on `process` and then the kind's own additions,
// the microtask checkpoint after each task, the environment libuv runs in,
// and loading it (node_init, then the kind's bundle). StartLoop() then
// hands libuv's loop to the thread's message loop.
//
// Down, in this order: Stop() runs the clean-up at exit of native objects,
// ends the microtask checkpoint and stops Node (a process.exit does this
// while script still runs); DestroyEnvironment() takes the environment out
// of the loop and releases it; the destructor releases the JavaScript
// environment (letting the platform finish with the isolate), the process
// methods and the NodeBindings.
class NodeEnvironmentHost {
 public:
  // What a kind adds to its new environment before it loads, with the
  // environment's main context entered.
  using EnvironmentSetup =
      base::OnceCallback<void(node::Environment* env,
                              v8::Local<v8::Context> context,
                              v8::Local<v8::Object> process)>;

  struct StartOptions {
    StartOptions();
    StartOptions(StartOptions&&);
    StartOptions& operator=(StartOptions&&);
    ~StartOptions();

    // The environment's arguments (the program first); unset for the
    // process's command line.
    std::optional<std::vector<std::string>> args;
    std::vector<std::string> exec_args;
    EnvironmentSetup setup;
  };

  // Makes the kind's NodeBindings and the framework's process methods;
  // nothing of V8 or Node yet.
  explicit NodeEnvironmentHost(NodeBindings::ProcessKind kind);
  NodeEnvironmentHost(const NodeEnvironmentHost&) = delete;
  NodeEnvironmentHost& operator=(const NodeEnvironmentHost&) = delete;
  ~NodeEnvironmentHost();

  // Brings the environment up and loads it (see above). Once. False, logged
  // and with nothing loaded, when the environment has no `process` object.
  bool Start(StartOptions options);

  // From here on libuv's work runs from the message loop. False, after
  // saying so on stderr (logging may be off), when the embed thread cannot
  // be created: none of the script's timers, I/O or promises would run.
  bool StartLoop();

  // Ends the environment's script world; once, and nothing before Start().
  void Stop();
  bool stopped() const { return stopped_; }

  // Stop() unless done, then the environment leaves the loop and goes.
  void DestroyEnvironment();

  NodeBindings* node_bindings() const { return node_bindings_.get(); }
  KestruneBindings* kestrune_bindings() const {
    return kestrune_bindings_.get();
  }
  JavascriptEnvironment* js_env() const { return js_env_.get(); }
  node::Environment* env() const { return env_.get(); }

 private:
  const NodeBindings::ProcessKind kind_;
  std::unique_ptr<NodeBindings> node_bindings_;
  std::unique_ptr<KestruneBindings> kestrune_bindings_;
  std::unique_ptr<JavascriptEnvironment> js_env_;
  NodeBindings::EnvironmentHandle env_;
  bool stopped_ = false;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_NODE_ENVIRONMENT_HOST_H_
