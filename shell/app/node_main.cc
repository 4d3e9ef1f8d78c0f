/*
 * Runs the executable as a Node.js interpreter. NodeMain takes the command line and environment,
 * settles the crash handler hand-over, puts a task runner on libuv's default loop, turns away
 * refused switches and lets Node parse its arguments. Unless Node asks to stop there, it builds
 * the isolate and environment, extends the process object and gives Node StartExecution, which
 * calls the bundled script that picks what to run. The loop then spins, and the environment goes
 * before the isolate. UvTaskRunner shares that loop, so tasks posted to this thread run between
 * Node's own callbacks.
 */
#include "shell/app/node_main.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "base/command_line.h"
#include "base/feature_list.h"
#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/posix/global_descriptors.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "crash/crashpad.h"
#include "shell/common/crash_keys.h"
#include "shell/common/fuses.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/js_bundles.h"
#include "shell/common/kestrune_crash_reporter_client.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/node_options.h"
#include "shell/common/node_util.h"
#include "shell/common/wasm_trap_handler.h"

namespace kestrune {

namespace {

// Sorted: looked up by binary search.
constexpr std::string_view kRefusedNodeSwitches[] = {
    "--enable-fips",    "--force-fips",     "--openssl-config",
    "--use-bundled-ca", "--use-openssl-ca",
};

// NodeMain considers a hand-over only when both of these are set, and then removes both, accepted
// or not, so that neither the script nor a child process inherits them.
constexpr char kCrashdumpSignalFdEnv[] = "CRASHDUMP_SIGNAL_FD";
constexpr char kCrashpadHandlerPidEnv[] = "CRASHPAD_HANDLER_PID";
constexpr char kNodeOptionsEnv[] = "NODE_OPTIONS";

// Node's own choice of what to run (see lib/node/run-as-node.js).
constexpr char kRunAsNodeBundle[] = "kestrune/js2c/run_as_node";

// Gives the form in which an argument is compared: "--use_openssl_ca=x" is cut at the '=' and
// becomes "--use-openssl-ca". Without an '=', find() yields npos and substr() keeps the whole
// text.
std::string OptionName(std::string_view arg) {
  std::string name(arg.substr(0, arg.find('=')));
  // Node reads "--use_openssl_ca" as "--use-openssl-ca".
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

bool ParseDecimal(const char* text, long long* out) {
  if (!text || !*text)
    return false;
  // strtoll reports overflow through errno and does not clear it on success, so a value left by an
  // earlier call would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || end == text)
    return false;
  *out = value;
  return true;
}

v8::Local<v8::String> V8String(v8::Isolate* isolate, std::string_view text) {
  return v8::String::NewFromUtf8(isolate, text.data(),
                                 v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .ToLocalChecked();
}

[[noreturn]] void Crash() {
  // A fault rather than an orderly exit, so that crash reporting records it.
  __builtin_trap();
}

// Both conversions finish before the crash key is touched, so a call with a missing or
// unconvertible argument throws in the script and changes nothing.
void AddExtraParameter(gin_helper::Arguments* args) {
  std::string key;
  std::string value;
  if (!args->GetNext(&key) || !args->GetNext(&value)) {
    args->ThrowConversionError();
    return;
  }
  crash_keys::SetCrashKey(key, value);
}

void RemoveExtraParameter(gin_helper::Arguments* args) {
  std::string key;
  if (!args->GetNext(&key)) {
    args->ThrowConversionError();
    return;
  }
  crash_keys::ClearCrashKey(key);
}

std::map<std::string, std::string> GetParameters() {
  std::map<std::string, std::string> keys;
  crash_keys::GetCrashKeys(&keys);
  return keys;
}

// Must run once the environment exists and before LoadEnvironment, so that preload code and the
// script both find process.crash and process.crashReporter.
void InstallProcessExtras(v8::Isolate* isolate,
                          v8::Local<v8::Context> context,
                          v8::Local<v8::Object> process) {
  gin_helper::Dictionary dict(isolate, process);
  dict.SetMethod("crash", &Crash);
  v8::Local<v8::Object> reporter = v8::Object::New(isolate);
  gin_helper::Dictionary reporter_dict(isolate, reporter);
  reporter_dict.SetMethod("getParameters", &GetParameters);
  reporter_dict.SetMethod("addExtraParameter", &AddExtraParameter);
  reporter_dict.SetMethod("removeExtraParameter", &RemoveExtraParameter);
  dict.Set("crashReporter", reporter);
}

// Node calls this from LoadEnvironment in place of its own choice of main script. The bundle is
// compiled as the body of a function taking (process, require), and what that function returns is
// the result. An empty return tells Node that an exception is pending.
v8::MaybeLocal<v8::Value> StartExecution(
    node::Environment* env,
    const node::StartExecutionCallbackInfo& info) {
  // What the framework adds before Node's own main.
  NodeBindings::RunPreload(env, info);

  v8::Isolate* isolate = info.process_object->GetIsolate();
  v8::EscapableHandleScope handle_scope(isolate);
  v8::Local<v8::Context> context =
      info.process_object->GetCreationContextChecked();
  v8::Local<v8::String> params[] = {V8String(isolate, "process"),
                                    V8String(isolate, "require")};
  v8::ScriptOrigin origin(isolate,
                          V8String(isolate, "kestrune:run-as-node-main"));
  const JsBundle* bundle = FindJsBundle(kRunAsNodeBundle);
  CHECK(bundle) << "the executable lacks " << kRunAsNodeBundle;
  // Reads the source as Latin-1, one character per byte, so a multi-byte UTF-8 character in the
  // bundle would turn into several characters.
  v8::Local<v8::String> code =
      v8::String::NewFromOneByte(
          isolate, reinterpret_cast<const uint8_t*>(bundle->source),
          v8::NewStringType::kNormal, static_cast<int>(bundle->length))
          .ToLocalChecked();
  v8::ScriptCompiler::Source source(code, origin);
  v8::Local<v8::Function> select;
  if (!v8::ScriptCompiler::CompileFunction(context, &source, 2, params, 0,
                                           nullptr)
           .ToLocal(&select)) {
    return {};
  }
  // Pairs with `params` by position; the two lists must keep the same order and length.
  v8::Local<v8::Value> args[] = {info.process_object, info.native_require};
  // No TryCatch: an exception of the script must reach Node's uncaught
  // exception handling, as in stock Node.
  v8::Local<v8::Value> result;
  if (!select->Call(context, v8::Null(isolate), 2, args).ToLocal(&result))
    return {};
  return handle_scope.Escape(result);
}

// Streaming follows fetch, whose Response objects it consumes. The last flag wins:
// "--no-experimental-fetch --experimental-fetch" gives true. The caller passes Node's own options
// only, so a flag meant for the script does not count.
bool WantsWasmStreaming(const std::vector<std::string>& exec_args) {
  bool fetch = true;
  for (const std::string& arg : exec_args) {
    const std::string name = OptionName(arg);
    if (name == "--no-experimental-fetch")
      fetch = false;
    else if (name == "--experimental-fetch")
      fetch = true;
  }
  return fetch;
}

// Joins the handler the parent already runs; the false below says this is not the initial client,
// which would start one. The pid travels as a command line switch that exists only for the length
// of this function.
void StartCrashReporting(const std::string& handler_pid) {
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  command_line->AppendSwitchASCII(crash_reporter::kCrashpadHandlerPidSwitch,
                                  handler_pid);
  KestruneCrashReporterClient::Create();
  crash_reporter::InitializeCrashpad(false, "node");
  InstallWasmTrapFirstChanceHandler();
  crash_keys::SetCrashKeysFromCommandLine(*command_line);
  crash_keys::SetPlatformCrashKey();
  // The script must not see it.
  command_line->RemoveSwitch(crash_reporter::kCrashpadHandlerPidSwitch);
}

}  // namespace

// Compares the normalized name but returns the caller's spelling, so "--use_openssl_ca=x" is
// reported as "--use_openssl_ca", which the user can find in what they typed.
std::optional<std::string> RefusedNodeSwitch(std::string_view arg) {
  const std::string name = OptionName(arg);
  if (std::binary_search(std::begin(kRefusedNodeSwitches),
                         std::end(kRefusedNodeSwitches),
                         std::string_view(name))) {
    return std::string(arg.substr(0, arg.find('=')));
  }
  return std::nullopt;
}

std::optional<std::string> FindRefusedNodeSwitch(
    const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (std::optional<std::string> refused = RefusedNodeSwitch(arg))
      return refused;
  }
  return std::nullopt;
}

// Judges whole tokens instead of searching the text: in --title="x --use-openssl-ca" the quoted
// part belongs to the token named --title, so nothing is refused.
std::optional<std::string> FindRefusedNodeOption(std::string_view value) {
  for (const NodeOptionsToken& token : TokenizeNodeOptions(value)) {
    if (std::optional<std::string> refused = RefusedNodeSwitch(token.text))
      return refused;
  }
  return std::nullopt;
}

std::optional<CrashHandlerHandOver> AcceptCrashHandlerHandOver(
    const char* signal_fd,
    const char* handler_pid,
    pid_t parent_pid) {
  long long fd = -1;
  long long pid = -1;
  if (!ParseDecimal(signal_fd, &fd) || !ParseDecimal(handler_pid, &pid))
    return std::nullopt;
  // The range check comes before the casts to int: 4294967299 would otherwise narrow to 3 and name
  // a different descriptor.
  if (fd < 0 || fd > std::numeric_limits<int>::max() || pid <= 0 ||
      pid != parent_pid) {
    return std::nullopt;
  }
  struct stat st;
  // fstat fails on a descriptor that is not open, so this line turns away closed numbers as well
  // as files and pipes.
  if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
    return std::nullopt;
  CrashHandlerHandOver hand_over;
  hand_over.fd = static_cast<int>(fd);
  hand_over.handler_pid = std::to_string(pid);
  return hand_over;
}

UvTaskRunner::UvTaskRunner(uv_loop_t* loop) : loop_(loop) {}

// uv_close completes on a later turn of the loop, so each timer has to outlive the runner and is
// freed in OnClosed. Clearing `data` keeps OnTimeout from following a pointer to the dead runner.
// The closures themselves die with tasks_, after this body.
UvTaskRunner::~UvTaskRunner() {
  for (auto& [timer, task] : tasks_) {
    uv_unref(reinterpret_cast<uv_handle_t*>(timer));
    uv_timer_stop(timer);
    timer->data = nullptr;
    uv_close(reinterpret_cast<uv_handle_t*>(timer), &OnClosed);
  }
}

// static
uint64_t UvTaskRunner::DelayToTimeout(base::TimeDelta delay) {
  if (delay.is_max())
    return std::numeric_limits<uint64_t>::max();
  // The division drops the fraction: 1999 microseconds give 1, and 999 give 0. A negative delay
  // also gives 0 instead of wrapping to a huge unsigned timeout.
  const int64_t ms = delay.InMicroseconds() / 1000;
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

// The timer lives on the heap because libuv keeps its address until the close callback. The task
// may be stored after the timer is started, since OnTimeout is called from the running loop and
// not from uv_timer_start. The repeat of 0 makes the timer one-shot.
bool UvTaskRunner::PostDelayedTask(const base::Location& from_here,
                                   base::OnceClosure task,
                                   base::TimeDelta delay) {
  auto* timer = new uv_timer_t;
  timer->data = this;
  uv_timer_init(loop_, timer);
  uv_timer_start(timer, &OnTimeout, DelayToTimeout(delay), 0);
  tasks_[timer] = std::move(task);
  return true;
}

bool UvTaskRunner::PostNonNestableDelayedTask(const base::Location& from_here,
                                              base::OnceClosure task,
                                              base::TimeDelta delay) {
  return PostDelayedTask(from_here, std::move(task), delay);
}

bool UvTaskRunner::RunsTasksInCurrentSequence() const {
  return true;
}

// static
void UvTaskRunner::OnTimeout(uv_timer_t* timer) {
  auto* self = static_cast<UvTaskRunner*>(timer->data);
  if (!self)
    return;
  auto it = self->tasks_.find(timer);
  if (it == self->tasks_.end())
    return;
  base::OnceClosure task = std::move(it->second);
  // The task may post more tasks or drop the last reference to the runner;
  // keep the runner alive until its entry is gone.
  scoped_refptr<UvTaskRunner> keep_alive(self);
  std::move(task).Run();
  // The entry must go before keep_alive does. If that is the last reference, the destructor runs
  // at the end of this function, and an entry still in the map would have its timer closed twice.
  self->tasks_.erase(timer);
  uv_timer_stop(timer);
  uv_close(reinterpret_cast<uv_handle_t*>(timer), &OnClosed);
}

// static
void UvTaskRunner::OnClosed(uv_handle_t* handle) {
  delete reinterpret_cast<uv_timer_t*>(handle);
}

int NodeMain(int argc, char* argv[]) {
  if (!base::CommandLine::Init(argc, argv)) {
    LOG(ERROR) << "Failed to initialize CommandLine";
    exit(1);
  }

  // Neither Node nor any child may see it with the fuse off.
  if (!fuses::IsNodeOptionsEnabled())
    unsetenv(kNodeOptionsEnv);

  std::string handler_pid;
  {
    const char* fd_value = getenv(kCrashdumpSignalFdEnv);
    const char* pid_value = getenv(kCrashpadHandlerPidEnv);
    if (fd_value && pid_value) {
      if (std::optional<CrashHandlerHandOver> hand_over =
              AcceptCrashHandlerHandOver(fd_value, pid_value, getppid())) {
        base::GlobalDescriptors::GetInstance()->Set(
            crash_reporter::kCrashDumpSignal, hand_over->fd);
        handler_pid = hand_over->handler_pid;
      }
      unsetenv(kCrashdumpSignalFdEnv);
      unsetenv(kCrashpadHandlerPidEnv);
    }
  }

  // The runner, the JavaScript environment and Node all get this one loop, which is why posted
  // tasks run while SpinEventLoop turns it.
  uv_loop_t* loop = uv_default_loop();
  auto task_runner = base::MakeRefCounted<UvTaskRunner>(loop);
  auto default_handle =
      std::make_unique<base::SingleThreadTaskRunner::CurrentDefaultHandle>(
          task_runner);

  base::FeatureList::InitializeInstance(std::string(), std::string());
  NodeBindings::RegisterBuiltinBindings();

  // libuv moves the arguments to a copy and keeps the original memory for the process title, so
  // only the returned array may be used from here on.
  argv = uv_setup_args(argc, argv);
  std::vector<std::string> args(argv, argv + argc);
  if (std::optional<std::string> refused = FindRefusedNodeSwitch(args)) {
    LOG(ERROR) << "The Node.js cli flag " << *refused
               << " is not supported in Kestrune";
    // Node's own exit status for an invalid argument.
    exit(9);
  }
  // Node would read these itself, so they get the same refusal.
  if (const char* node_options = getenv(kNodeOptionsEnv)) {
    if (std::optional<std::string> refused =
            FindRefusedNodeOption(node_options)) {
      LOG(ERROR) << "The NODE_OPTION " << *refused
                 << " is not supported in Kestrune";
      exit(9);
    }
  }

  // The flags keep Node from starting V8 and a platform of its own; the platform comes from the
  // JavascriptEnvironment below.
  std::unique_ptr<node::InitializationResult> result =
      node::InitializeOncePerProcess(
          args,
          static_cast<node::ProcessInitializationFlags::Flags>(
              node::ProcessInitializationFlags::kNoInitializeV8 |
              node::ProcessInitializationFlags::kNoInitializeNodeV8Platform));
  for (const std::string& error : result->errors())
    std::fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());

  int exit_code = 0;
  // Set when Node is finished after parsing, as with --version or a bad option. Kept in a local
  // because `result` is reset before the last check of it.
  const bool early_return = result->early_return();
  if (early_return) {
    exit_code = result->exit_code();
  } else {
    if (!handler_pid.empty())
      StartCrashReporting(handler_pid);

    base::ThreadPoolInstance::CreateAndStartWithDefaultParams("Kestrune");
    uv_loop_configure(loop, UV_METRICS_IDLE_TIME);

    {
      JavascriptEnvironment js_env(loop,
                                   WantsWasmStreaming(result->exec_args()));
      v8::Isolate* isolate = js_env.isolate();
      v8::HandleScope handle_scope(isolate);
      v8::Local<v8::Context> context = js_env.context();
      // Before any code runs, as stock Node does: set up later, the request
      // for detailed source positions makes V8 recompute them for all the
      // bytecode of Node's bootstrap.
      node::SetIsolateUpForNode(isolate);

      node::IsolateData* isolate_data =
          node::CreateIsolateData(isolate, loop, js_env.platform());
      CHECK(isolate_data);
      node::Environment* env = node::CreateEnvironment(
          isolate_data, context, result->args(), result->exec_args(),
          static_cast<node::EnvironmentFlags::Flags>(
              node::EnvironmentFlags::kDefaultFlags |
              node::EnvironmentFlags::kHideConsoleWindows));
      CHECK(env);

      v8::Local<v8::Value> process;
      CHECK(context->Global()
                ->Get(context, V8String(isolate, "process"))
                .ToLocal(&process) &&
            process->IsObject());
      InstallProcessExtras(isolate, context, process.As<v8::Object>());

      node::LoadEnvironment(
          env, [env](const node::StartExecutionCallbackInfo& info) {
            return StartExecution(env, info);
          });
      exit_code = node::SpinEventLoop(env).FromMaybe(1);

      // Node restores the terminal state of the standard streams itself, at
      // exit.
      node::Stop(env, node::StopFlags::kDoNotTerminateIsolate);
      node::FreeEnvironment(env);
      node::FreeIsolateData(isolate_data);
    }
  }

  result.reset();
  args.clear();
  default_handle.reset();
  task_runner.reset();

  // The thread pool exists only when the run went past argument parsing. V8 is disposed of last,
  // after the block above has destroyed js_env.
  if (!early_return) {
    base::ThreadPoolInstance::Get()->Shutdown();
    v8::V8::Dispose();
  }
  return exit_code;
}

}  // namespace kestrune
