#ifndef SHELL_COMMON_NODE_BINDINGS_H_
#define SHELL_COMMON_NODE_BINDINGS_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/synchronization/lock.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "shell/common/node_includes.h"

namespace kestrune {

// The framework's own embedder-data slots of a context, kept side by side so
// that no two users share one.
// The isolate data of the context's Node environment while it lives.
inline constexpr int kIsolateDataContextSlot = 3;
// The function that makes the context's message-port events.
inline constexpr int kMessageEventMakerContextSlot = 4;

// --- Built-in binding modules ----------------------------------------------
//
// JavaScript reaches each native binding module through
// process._linkedBinding(name). A module's file defines it, at global scope:
//
//   KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_clipboard, Initialize)
//
// and adds V(kestrune_common_clipboard) to KESTRUNE_LINKED_MODULES in
// node_bindings.cc. Which processes register it follows from the binding
// sets below.

// A linked module: its name and its context-aware initialiser, called with
// the exports object, the module object, the context and null.
struct LinkedModule {
  const char* name;
  node::addon_context_register_func initializer;
};

// The groups in which modules are registered. A process registers the
// browser set (browser process only), the common set (always), the renderer
// set (renderer processes) and the utility set (utility processes), in that
// order.
enum class BindingSet { kBrowser, kCommon, kRenderer, kUtility };

// The names in each set, in registration order.
struct BindingSetNames {
  base::span<const std::string_view> browser;
  base::span<const std::string_view> common;
  base::span<const std::string_view> renderer;
  base::span<const std::string_view> utility;
};

// The framework's sets (33 browser, 9 common, 4 renderer and 3 utility
// names; 47 distinct modules).
const BindingSetNames& GetBuiltinBindingSetNames();

// The modules a process of `process_type` (the "type" switch; empty for the
// browser) registers: the names of its sets in order, each kept when
// `modules` has a module of that name, each module at most once. Names
// without a module are skipped: such a binding stays unknown to Node.
std::vector<LinkedModule> SelectLinkedModules(
    std::string_view process_type,
    base::span<const LinkedModule> modules,
    const BindingSetNames& names);

// Test support: adds `module` to the end of `set` for this process. Only
// before NodeBindings::RegisterBuiltinBindings() has run; returns false (and
// changes nothing) afterwards.
bool AddLinkedModuleForTesting(BindingSet set, LinkedModule module);

// --- Node in one thread ------------------------------------------------------

// Owns Node inside one thread: process-wide Node start-up, and libuv's loop
// driven from the thread's message loop.
//
// libuv never runs a loop of its own on the owning thread. An embed thread
// waits until libuv's backend descriptor is ready or libuv's next timeout is
// due, then posts a task that runs libuv once without blocking; that task
// lets the embed thread poll again. Whenever the owning thread starts libuv
// work while the embed thread is already waiting (a timer, a handle or a
// watcher started from a UI task), the wait is cut short so that the new
// work is seen in time; see WakeupEmbedThreadIfNeeded().
//
// Threads: everything runs on the owning thread, except the embed thread,
// which touches no libuv or V8 state; it only waits on a descriptor and
// posts tasks.
class NodeBindings {
 public:
  enum class ProcessKind : int32_t {
    kBrowser = 0,
    kRenderer = 1,
    kUtility = 2,
    kWorker = 3,
  };

  // "browser", "renderer", "utility" or "worker": the value of
  // process.type and the stem of the kind's main-script bundle.
  static const char* KindString(ProcessKind kind);

  // The framework's part of every environment's start, run when Node's
  // bootstrap hands over: read-only `process.resourcesPath`,
  // `helperExecPath` and `versions.kestrune` / `versions.chrome`, then the
  // node_init bundle. Run-as-Node mode runs it too.
  static void RunPreload(node::Environment* env,
                         const node::StartExecutionCallbackInfo& info);

  // Runs the node_init bundle in `context`, the context of `env`, with
  // `process` and Node's internal `require`; only the first call for a
  // context runs it. RunPreload runs it in the environments the framework
  // starts; a Node worker thread of them runs it through the archive
  // binding, from the script its thread starts with.
  static void RunNodeInit(node::Environment* env,
                          v8::Local<v8::Context> context,
                          v8::Local<v8::Value> process,
                          v8::Local<v8::Value> require);

  // The browser, renderer and utility kinds use libuv's default loop; the
  // worker kind owns a loop of its own.
  static std::unique_ptr<NodeBindings> Create(ProcessKind kind);

  NodeBindings(const NodeBindings&) = delete;
  NodeBindings& operator=(const NodeBindings&) = delete;
  // Stops the embed thread; the worker kind also closes every handle left on
  // its loop and closes the loop. Clear the polled environment first when
  // the environment dies before this object.
  virtual ~NodeBindings();

  // --- Process start-up ---

  // Initialises Node for this process, once, on the thread that owns
  // `context` with its isolate entered: (other kinds than browser) takes the
  // current command line as the stored one, registers the built-in binding
  // modules, applies the NODE_OPTIONS policy when the variable is present,
  // and initialises Node with BuildNodeArgs(). Node's messages go to
  // standard error after "kestrune: "; when Node refuses to start the
  // process exits with Node's exit code. A second call logs an error and
  // does nothing.
  void Initialize(v8::Local<v8::Context> context);

  // Whether Initialize() has completed in this process.
  static bool IsInitialized();

  // Registers with Node the linked modules of this process's type. At most
  // once per process, before Node is initialised (Node takes linked modules
  // only then); later calls do nothing.
  static void RegisterBuiltinBindings();
  // The linked module of that name RegisterBuiltinBindings gave Node, or
  // null (also before registration).
  static const node::node_module* GetLinkedModule(std::string_view name);

  // The arguments Node initialises with in this process: BuildNodeArgs on
  // the current command line, this kind and the Node inspector fuse.
  std::vector<std::string> BuildNodeArgs() const;

  // "kestrune", the kind's own options (browser and renderer
  // "--unhandled-rejections=warn-with-error-code", renderer and worker
  // "--no-experimental-fetch", renderer "--force-context-aware"), then the
  // elements of `argv` (the program included) that Node may see, unchanged:
  // the inspector switches ("--inspect", ...; only when
  // `node_cli_inspect_enabled`), "--dns-result-order", "--no-deprecation",
  // "--throw-deprecation", "--trace-deprecation", "--trace-warnings" and
  // "--", matched on the text before '='.
  static std::vector<std::string> BuildNodeArgs(
      const std::vector<std::string>& argv,
      ProcessKind kind,
      bool node_cli_inspect_enabled);

  // --- Node environments ---

  // Owns one Node environment. Releasing the last owner frees the
  // environment and its isolate data, and clears the context's slot.
  using EnvironmentHandle = std::shared_ptr<node::Environment>;

  // Node's environment flags for `kind`. Stock Node has no flag that keeps
  // only the debug signal handler off, so with the Node inspector fuse off
  // no inspector is created at all (which is what starts that handler).
  static node::EnvironmentFlags::Flags EnvironmentFlagsFor(
      ProcessKind kind,
      bool node_cli_inspect_enabled);

  // The isolate policy applied to every environment of `kind`.
  static node::IsolateSettings IsolateSettingsFor(ProcessKind kind);

  // The application directories the browser's start-up script tries, in
  // order: "app.vyrk", "app", "default_app.vyrk"; only "app.vyrk" when
  // applications may load from archives only.
  static std::vector<std::string> AppSearchPaths(bool only_load_from_vyrk);

  // Creates the Node environment of `context` (in Node's context layout, as
  // node::NewContext() makes it) with the stored command line as arguments
  // and no execution arguments; see the overload.
  EnvironmentHandle CreateEnvironment(
      v8::Local<v8::Context> context,
      node::MultiIsolatePlatform* platform,
      base::RepeatingClosure on_app_code_loaded = {});

  // Creates the environment: "kestrune/js2c/<kind>_init" goes into `args`
  // at index 1 (its main script, run by LoadEnvironment()); the isolate
  // policy of IsolateSettingsFor() is applied; process.type is the kind
  // string, read-only; browser and renderer environments get
  // process.appCodeLoaded(), which runs `on_app_code_loaded` when given and
  // MarkAppCodeLoaded() otherwise. The browser's global object also carries
  // the hidden values "appSearchPaths" and "appSearchPathsOnlyLoadVYRK".
  // Node refusing to create the environment ends the process: no caller
  // can go on without it.
  EnvironmentHandle CreateEnvironment(
      v8::Local<v8::Context> context,
      node::MultiIsolatePlatform* platform,
      std::vector<std::string> args,
      const std::vector<std::string>& exec_args,
      base::RepeatingClosure on_app_code_loaded = {});

  // Runs Node's bootstrap, then sets process.resourcesPath,
  // process.helperExecPath and the read-only process.versions.kestrune and
  // .chrome, runs the "node_init" bundle, runs the kind's main bundle, and
  // emits "loaded" on process. A bundle that throws is logged and loading
  // goes on; a browser whose main bundle threw counts its application's code
  // as loaded, so that RunUntilAppCodeLoaded() does not wait for it.
  void LoadEnvironment(node::Environment* env);

  // The isolate hooks of Node contexts. A context that has no Node
  // environment is refused what only Node can allow.
  [[noreturn]] static void OnFatalError(const char* location,
                                        const char* message);
  static bool AllowWasmCodeGenerationCallback(v8::Local<v8::Context> context,
                                              v8::Local<v8::String> source);
  static v8::ModifyCodeGenerationFromStringsResult
  ModifyCodeGenerationFromStringsCallback(v8::Local<v8::Context> context,
                                          v8::Local<v8::Value> source,
                                          bool is_code_like);

  // Renderer and worker environments, which go without Node's own message
  // listener (that one would end the renderer): an exception that escapes
  // a callback of Node unwinds the environment's async-context stack the
  // way Node's own uncaught-exception handling would (the "after" hooks of
  // the contexts it leaves, then an empty stack), and goes to the process's
  // "uncaughtException" listeners, else to the console. Without the
  // unwinding, the next callback Node makes finds the stack corrupted and
  // ends the renderer.
  static void MessageListener(v8::Local<v8::Message> message,
                              v8::Local<v8::Value> data);

  // The renderer's import() and import.meta, which one isolate serves for
  // the engine's contexts and Node's: Node's ES-module loader serves the
  // Node contexts of a frame's isolated world (where the framework's own
  // scripts run); every other context, a page's own world with Node
  // integration included, gets the engine's. Other kinds of process leave
  // both hooks to Node, which registers its loader in their environments.
  static v8::MaybeLocal<v8::Promise> HostImportModuleDynamically(
      v8::Local<v8::Context> context,
      v8::Local<v8::Data> host_defined_options,
      v8::Local<v8::Value> resource_name,
      v8::Local<v8::String> specifier,
      v8::Local<v8::FixedArray> import_assertions);
  static void HostInitializeImportMetaObject(v8::Local<v8::Context> context,
                                             v8::Local<v8::Module> module,
                                             v8::Local<v8::Object> meta);

  // --- Loop integration ---

  // Sets up the wake-up handle and the semaphore and starts the embed
  // thread, which waits until StartPolling(). Once per object; does nothing
  // after polling has started. False when the thread cannot be created;
  // then nothing is set up and libuv's work never runs from the loop.
  bool StartEmbedThread();

  // First call only: remembers the current thread's task runner, starts
  // watching its message loop and runs libuv once, which releases the embed
  // thread for its first poll. Set the polled environment first.
  void StartPolling();

  // One non-blocking libuv run inside the polled environment's context, with
  // the isolate's microtasks policy explicit meanwhile; then hands the next
  // poll to the embed thread. Without a polled environment it does nothing,
  // and the embed thread keeps waiting until an environment is set again.
  void RunUvLoopOnce();

  // Browser kind only, before the message loop runs: runs libuv (blocking)
  // until the application's code reports itself loaded, the browser starts
  // shutting down, or nothing in the loop is alive.
  void RunUntilAppCodeLoaded();

  // Embed thread: posts RunUvLoopOnce() to the owning thread. The task is
  // dropped once this object is gone.
  void WakeupMainThread();

  // Makes a wait of the embed thread in progress (or the next one) return
  // at once. Any thread, once the embed thread has started.
  void WakeupEmbedThread();

  // Owning thread: when libuv now wants to run earlier than the embed
  // thread's current wait allows (work started outside a libuv run), cuts
  // the wait short. Runs by itself on every iteration of the owning
  // thread's message loop once polling has started; call it directly after
  // starting libuv work from code that may not return to the loop soon.
  void WakeupEmbedThreadIfNeeded();

  // The environment in whose context libuv runs, with its main context
  // (stock Node does not give an environment's context back). Null clears
  // it; setting one again while polling resumes the cycle.
  void set_polled_environment(node::Environment* env,
                              v8::Local<v8::Context> context);
  node::Environment* polled_environment() const { return polled_environment_; }

  // What process.appCodeLoaded() does for browser and renderer environments.
  void MarkAppCodeLoaded() { app_code_loaded_ = true; }
  bool app_code_loaded() const { return app_code_loaded_; }

  // Asked by RunUntilAppCodeLoaded() whether the browser is shutting down;
  // never asked when unset.
  void set_browser_shutting_down_callback(
      base::RepeatingCallback<bool()> callback) {
    browser_shutting_down_ = std::move(callback);
  }

  ProcessKind kind() const { return kind_; }
  uv_loop_t* uv_loop() const { return uv_loop_; }

  // Whether the embed thread is inside a poll right now.
  bool IsEmbedThreadPollingForTesting();

 protected:
  explicit NodeBindings(ProcessKind kind);

  // Embed thread: blocks until libuv's backend descriptor is readable or
  // `timeout_ms` milliseconds have passed (-1: no limit).
  virtual void PollEvents(int timeout_ms) = 0;

  // Owning thread, from StartPolling(): lets the platform part hook
  // WakeupEmbedThreadIfNeeded() into the thread's message loop.
  virtual void OnPollingStarted() {}

  // Stops and joins the embed thread if it runs; at most one
  // WakeupMainThread() can follow. Derived destructors call it first, so
  // that PollEvents() never runs on a partly destroyed object.
  void StopEmbedThread();

 private:
  // Makes HostImportModuleDynamically() and HostInitializeImportMetaObject()
  // the isolate's hooks.
  static void InstallModuleHooks(v8::Isolate* isolate);

  static void EmbedThreadMain(void* arg);

  // When libuv next needs to run, as libuv sees it now (owning thread).
  base::TimeTicks ComputePollDeadline() const;
  // Embed thread, around PollEvents().
  int BeginPoll();
  void EndPoll();

  const ProcessKind kind_;
  uv_loop_t worker_loop_;
  uv_loop_t* uv_loop_;
  scoped_refptr<base::SingleThreadTaskRunner> task_runner_;

  bool polling_started_ = false;
  bool app_code_loaded_ = false;
  std::atomic<bool> embed_closed_{false};
  // The embed thread waits on the semaphore while no RunUvLoopOnce() has
  // handed it a poll; set when that happened for lack of an environment.
  bool embed_parked_ = false;

  uv_async_t* wakeup_handle_;
  bool wakeup_handle_initialized_ = false;
  uv_thread_t embed_thread_;
  uv_sem_t embed_semaphore_;
  bool embed_thread_started_ = false;

  node::Environment* polled_environment_ = nullptr;
  v8::Isolate* polled_isolate_ = nullptr;
  std::unique_ptr<v8::Global<v8::Context>> polled_context_;

  base::RepeatingCallback<bool()> browser_shutting_down_;

  // Shared with the embed thread.
  base::Lock poll_lock_;
  // The deadline of the next poll, or of the poll in progress.
  base::TimeTicks poll_deadline_ = base::TimeTicks::Max();
  bool embed_polling_ = false;
  bool early_wakeup_sent_ = false;

  // Made on the owning thread before the embed thread first polls; the
  // embed thread only copies it.
  base::WeakPtr<NodeBindings> weak_this_for_embed_thread_;
  base::WeakPtrFactory<NodeBindings> weak_factory_{this};
};

}  // namespace kestrune

// Defines the linked module `modname` (an identifier, also its name) with
// the context-aware initialiser `initializer`. Use at global scope, once per
// module, and list the module in KESTRUNE_LINKED_MODULES.
#define KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(modname, initializer)        \
  extern const ::kestrune::LinkedModule kestrune_linked_module_##modname; \
  const ::kestrune::LinkedModule kestrune_linked_module_##modname = {     \
      #modname, initializer};

#endif  // SHELL_COMMON_NODE_BINDINGS_H_
