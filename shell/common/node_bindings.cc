#include "shell/common/node_bindings.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <iterator>
#include <map>
#include <utility>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/threading/platform_thread.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_local_frame.h"
#include "content/public/common/content_switches.h"
#include "shell/common/crash_keys.h"
#include "shell/common/fuses.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/common/kestrune_command_line.h"
#include "shell/common/kestrune_version.h"
#include "shell/common/node_options.h"
#include "shell/common/node_util.h"
#include "shell/common/packaged_app.h"
#include "shell/common/process_util.h"
#include "shell/common/world_ids.h"

namespace node {
// Node's own decision on eval and new Function() for a Node context: the
// context's code-generation setting (vm contexts can turn it off). Exported
// by libnode, not declared in its public header.
v8::ModifyCodeGenerationFromStringsResult ModifyCodeGenerationFromStrings(
    v8::Local<v8::Context> context,
    v8::Local<v8::Value> source,
    bool is_code_like);
}  // namespace node

// The binding modules compiled into the executable, one V(name) per module
// whose file defines it with KESTRUNE_LINKED_MODULE_CONTEXT_AWARE. Naming a
// module here also keeps its object file in the link. The binding sets
// decide where each one is registered, so the order here does not matter.
#define KESTRUNE_LINKED_MODULES(V)    \
  V(kestrune_browser_event_emitter)   \
  V(kestrune_browser_app)             \
  V(kestrune_browser_base_window)     \
  V(kestrune_browser_view)            \
  V(kestrune_browser_image_view)      \
  V(kestrune_browser_dialog)          \
  V(kestrune_browser_menu)            \
  V(kestrune_browser_crash_reporter)  \
  V(kestrune_renderer_crash_reporter) \
  V(kestrune_renderer_web_frame)      \
  V(kestrune_renderer_ipc)            \
  V(kestrune_renderer_context_bridge) \
  V(kestrune_browser_utility_process) \
  V(kestrune_browser_message_port)    \
  V(kestrune_browser_web_frame_main)  \
  V(kestrune_browser_web_view_manager) \
  V(kestrune_browser_screen)          \
  V(kestrune_browser_global_shortcut) \
  V(kestrune_browser_desktop_capturer) \
  V(kestrune_browser_power_monitor)   \
  V(kestrune_browser_power_save_blocker) \
  V(kestrune_browser_push_notifications) \
  V(kestrune_browser_notification)    \
  V(kestrune_browser_tray)            \
  V(kestrune_browser_safe_storage)    \
  V(kestrune_browser_session)         \
  V(kestrune_browser_protocol)        \
  V(kestrune_common_v8_util)          \
  V(kestrune_common_crashpad_support) \
  V(kestrune_common_command_line)     \
  V(kestrune_common_environment)      \
  V(kestrune_common_vyrk)             \
  V(kestrune_common_features)         \
  V(kestrune_common_native_image)     \
  V(kestrune_common_shell)            \
  V(kestrune_common_clipboard)        \
  V(kestrune_common_net)              \
  V(kestrune_utility_parent_port)     \
  V(kestrune_browser_native_theme)    \
  V(kestrune_browser_system_preferences) \
  V(kestrune_browser_content_tracing) \
  V(kestrune_browser_auto_updater)    \
  V(kestrune_browser_printing)        \
  V(kestrune_browser_web_contents)    \
  V(kestrune_browser_window)          \
  V(kestrune_browser_web_contents_view) \
  V(kestrune_browser_browser_view)

#define V(modname) \
  extern const ::kestrune::LinkedModule kestrune_linked_module_##modname;
KESTRUNE_LINKED_MODULES(V)
#undef V

namespace kestrune {

namespace {

constexpr std::string_view kBrowserSet[] = {
    "kestrune_browser_app",
    "kestrune_browser_auto_updater",
    "kestrune_browser_browser_view",
    "kestrune_browser_content_tracing",
    "kestrune_browser_crash_reporter",
    "kestrune_browser_desktop_capturer",
    "kestrune_browser_dialog",
    "kestrune_browser_event_emitter",
    "kestrune_browser_global_shortcut",
    "kestrune_browser_menu",
    "kestrune_browser_message_port",
    "kestrune_browser_native_theme",
    "kestrune_browser_notification",
    "kestrune_browser_power_monitor",
    "kestrune_browser_power_save_blocker",
    "kestrune_browser_protocol",
    "kestrune_browser_printing",
    "kestrune_browser_push_notifications",
    "kestrune_browser_safe_storage",
    "kestrune_browser_session",
    "kestrune_browser_screen",
    "kestrune_browser_system_preferences",
    "kestrune_browser_base_window",
    "kestrune_browser_tray",
    "kestrune_browser_utility_process",
    "kestrune_browser_view",
    "kestrune_browser_web_contents",
    "kestrune_browser_web_contents_view",
    "kestrune_browser_web_frame_main",
    "kestrune_browser_web_view_manager",
    "kestrune_browser_window",
    "kestrune_common_net",
    "kestrune_browser_image_view",
};

constexpr std::string_view kCommonSet[] = {
    "kestrune_common_vyrk",         "kestrune_common_clipboard",
    "kestrune_common_command_line", "kestrune_common_crashpad_support",
    "kestrune_common_environment",  "kestrune_common_features",
    "kestrune_common_native_image", "kestrune_common_shell",
    "kestrune_common_v8_util",
};

constexpr std::string_view kRendererSet[] = {
    "kestrune_renderer_context_bridge",
    "kestrune_renderer_crash_reporter",
    "kestrune_renderer_ipc",
    "kestrune_renderer_web_frame",
};

constexpr std::string_view kUtilitySet[] = {
    "kestrune_browser_event_emitter",
    "kestrune_common_net",
    "kestrune_utility_parent_port",
};

// Switches matched on the text before '='; each table sorted.
constexpr std::string_view kNodeInspectorSwitches[] = {
    "--debug",        "--debug-brk",           "--debug-port",
    "--inspect",      "--inspect-brk",         "--inspect-brk-node",
    "--inspect-port", "--inspect-publish-uid",
};
constexpr std::string_view kNodePassedSwitches[] = {
    "--dns-result-order",  "--no-deprecation", "--throw-deprecation",
    "--trace-deprecation", "--trace-warnings",
};

template <size_t N>
bool InSortedTable(const std::string_view (&table)[N], std::string_view key) {
  return std::binary_search(std::begin(table), std::end(table), key);
}

std::vector<LinkedModule> BuiltinLinkedModules() {
  return {
#define V(modname) kestrune_linked_module_##modname,
      KESTRUNE_LINKED_MODULES(V)
#undef V
  };
}

// Set once registration has happened; test modules must come before.
std::atomic<bool> g_builtin_bindings_registered{false};
std::atomic<bool> g_node_initialized{false};

struct TestModules {
  std::vector<LinkedModule> modules;
  // Names, by set, after the framework's own. Stable storage for the views.
  std::deque<std::string> storage;
  std::vector<std::string_view> names[4];
};

// The records given to Node, by name, for lookups without a Node
// environment (sandboxed renderers). Written once, before any lookup.
std::map<std::string, const node::node_module*, std::less<>>&
RegisteredModules() {
  static auto* const modules =
      new std::map<std::string, const node::node_module*, std::less<>>;
  return *modules;
}

TestModules& GetTestModules() {
  static TestModules* const test_modules = new TestModules;
  return *test_modules;
}

node::ProcessInitializationFlags::Flags ProcessFlags(
    NodeBindings::ProcessKind kind,
    bool node_options_enabled) {
  uint64_t flags =
      node::ProcessInitializationFlags::kLegacyInitializeNodeWithArgsBehavior;
  if (kind != NodeBindings::ProcessKind::kUtility)
    flags |= node::ProcessInitializationFlags::kEnableStdioInheritance;
  if (!node_options_enabled)
    flags |= node::ProcessInitializationFlags::kDisableNodeOptionsEnv;
  return static_cast<node::ProcessInitializationFlags::Flags>(flags);
}

}  // namespace

const BindingSetNames& GetBuiltinBindingSetNames() {
  static const BindingSetNames names = {kBrowserSet, kCommonSet, kRendererSet,
                                        kUtilitySet};
  return names;
}

std::vector<LinkedModule> SelectLinkedModules(
    std::string_view process_type,
    base::span<const LinkedModule> modules,
    const BindingSetNames& names) {
  std::vector<base::span<const std::string_view>> sets;
  if (process_type.empty())
    sets.push_back(names.browser);
  sets.push_back(names.common);
  if (process_type == switches::kRendererProcess)
    sets.push_back(names.renderer);
  if (process_type == switches::kUtilityProcess)
    sets.push_back(names.utility);

  std::vector<LinkedModule> selected;
  for (base::span<const std::string_view> set : sets) {
    for (std::string_view name : set) {
      auto same_name = [name](const LinkedModule& module) {
        return name == module.name;
      };
      // Registering one record twice would loop Node's module list.
      if (std::any_of(selected.begin(), selected.end(), same_name))
        continue;
      auto found = std::find_if(modules.begin(), modules.end(), same_name);
      if (found != modules.end())
        selected.push_back(*found);
    }
  }
  return selected;
}

bool AddLinkedModuleForTesting(BindingSet set, LinkedModule module) {
  if (g_builtin_bindings_registered) {
    LOG(ERROR) << "Linked module " << module.name
               << " added after the built-in bindings were registered";
    return false;
  }
  TestModules& test_modules = GetTestModules();
  test_modules.modules.push_back(module);
  test_modules.storage.emplace_back(module.name);
  test_modules.names[static_cast<int>(set)].push_back(
      test_modules.storage.back());
  return true;
}

// static
const char* NodeBindings::KindString(ProcessKind kind) {
  switch (kind) {
    case ProcessKind::kBrowser:
      return "browser";
    case ProcessKind::kRenderer:
      return "renderer";
    case ProcessKind::kUtility:
      return "utility";
    case ProcessKind::kWorker:
      return "worker";
  }
  return "browser";
}

NodeBindings::NodeBindings(ProcessKind kind)
    : kind_(kind), wakeup_handle_(new uv_async_t) {
  if (kind_ == ProcessKind::kWorker) {
    CHECK_EQ(0, uv_loop_init(&worker_loop_));
    uv_loop_ = &worker_loop_;
  } else {
    uv_loop_ = uv_default_loop();
  }
  // This libuv has no loop option that wakes a poller whenever a handle
  // starts; WakeupEmbedThreadIfNeeded() does that job instead.
}

NodeBindings::~NodeBindings() {
  StopEmbedThread();

  if (wakeup_handle_initialized_) {
    uv_close(reinterpret_cast<uv_handle_t*>(wakeup_handle_),
             [](uv_handle_t* handle) {
               delete reinterpret_cast<uv_async_t*>(handle);
             });
  } else {
    delete wakeup_handle_;
  }

  // The isolate may be gone by now; releasing the handle would touch it.
  if (polled_context_) {
    v8::Global<v8::Context>* leaked = polled_context_.release();
    (void)leaked;
  }

  if (kind_ == ProcessKind::kWorker) {
    uv_stop(&worker_loop_);
    uv_walk(
        &worker_loop_,
        [](uv_handle_t* handle, void*) {
          if (!uv_is_closing(handle))
            uv_close(handle, nullptr);
        },
        nullptr);
    while (uv_run(&worker_loop_, UV_RUN_DEFAULT) != 0) {
    }
    const int result = uv_loop_close(&worker_loop_);
    CHECK_EQ(0, result) << "uv_loop_close: " << uv_err_name(result);
  }
}

// --- Process start-up ------------------------------------------------------

void NodeBindings::Initialize(v8::Local<v8::Context> context) {
  if (g_node_initialized) {
    LOG(ERROR) << "Node is already initialized in this process";
    return;
  }

  if (kind_ != ProcessKind::kBrowser)
    KestruneCommandLine::ResetFromCommandLine();

  RegisterBuiltinBindings();

  const bool node_options_enabled = fuses::IsNodeOptionsEnabled();
  if (const char* node_options = getenv("NODE_OPTIONS")) {
    const bool packaged = node_options_enabled && IsPackagedApp();
    const std::string filtered =
        FilterNodeOptions(node_options, node_options_enabled, packaged);
    setenv("NODE_OPTIONS", filtered.c_str(), 1);
  }

  const std::vector<std::string> args = BuildNodeArgs();
  std::unique_ptr<node::InitializationResult> result =
      node::InitializeOncePerProcess(args,
                                     ProcessFlags(kind_, node_options_enabled));
  for (const std::string& error : result->errors())
    fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());
  if (result->exit_code() != 0)
    exit(result->exit_code());

  // Events emitted from native code are made from this constructor.
  gin_helper::Event::GetConstructor(context);

  g_node_initialized = true;
}

// static
bool NodeBindings::IsInitialized() {
  return g_node_initialized;
}

// static
void NodeBindings::RegisterBuiltinBindings() {
  if (g_builtin_bindings_registered.exchange(true))
    return;
  if (g_node_initialized) {
    LOG(ERROR) << "Linked modules must be registered before Node starts";
    return;
  }

  std::vector<LinkedModule> modules = BuiltinLinkedModules();
  const BindingSetNames& builtin = GetBuiltinBindingSetNames();
  std::vector<std::string_view> names[4] = {
      {builtin.browser.begin(), builtin.browser.end()},
      {builtin.common.begin(), builtin.common.end()},
      {builtin.renderer.begin(), builtin.renderer.end()},
      {builtin.utility.begin(), builtin.utility.end()},
  };
  const TestModules& test_modules = GetTestModules();
  modules.insert(modules.end(), test_modules.modules.begin(),
                 test_modules.modules.end());
  for (int set = 0; set < 4; ++set) {
    names[set].insert(names[set].end(), test_modules.names[set].begin(),
                      test_modules.names[set].end());
  }

  for (const LinkedModule& module :
       SelectLinkedModules(GetProcessType(), modules,
                           {names[0], names[1], names[2], names[3]})) {
    // Node keeps the record for the life of the process.
    auto* record = new node::node_module{
        NODE_MODULE_VERSION,
        node::ModuleFlags::kLinked,
        nullptr,
        __FILE__,
        nullptr,
        module.initializer,
        module.name,
        nullptr,
        nullptr,
    };
    node_module_register(record);
    RegisteredModules()[record->nm_modname] = record;
  }
}

// static
const node::node_module* NodeBindings::GetLinkedModule(std::string_view name) {
  if (!g_builtin_bindings_registered)
    return nullptr;
  auto it = RegisteredModules().find(name);
  return it == RegisteredModules().end() ? nullptr : it->second;
}

std::vector<std::string> NodeBindings::BuildNodeArgs() const {
  std::vector<std::string> argv;
  if (base::CommandLine::InitializedForCurrentProcess())
    argv = base::CommandLine::ForCurrentProcess()->argv();
  return BuildNodeArgs(argv, kind_, fuses::IsNodeCliInspectEnabled());
}

// static
std::vector<std::string> NodeBindings::BuildNodeArgs(
    const std::vector<std::string>& argv,
    ProcessKind kind,
    bool node_cli_inspect_enabled) {
  std::vector<std::string> args = {"kestrune"};
  // The process kind's own options come first: Node reads none after a
  // "--" that the command line may hold. A promise rejected without a
  // handler warns and sets the exit code instead of ending the process, as
  // long as the kind's pages or main script run.
  if (kind == ProcessKind::kBrowser || kind == ProcessKind::kRenderer)
    args.push_back("--unhandled-rejections=warn-with-error-code");
  if (kind == ProcessKind::kRenderer || kind == ProcessKind::kWorker)
    args.push_back("--no-experimental-fetch");
  // An addon that keeps one set of state per process cannot serve the many
  // contexts of a renderer: Node refuses to load it in every environment
  // of this process, and the renderer's start-up script words the refusal.
  if (kind == ProcessKind::kRenderer)
    args.push_back("--force-context-aware");
  for (const std::string& arg : argv) {
    const std::string_view key = std::string_view(arg).substr(0, arg.find('='));
    if ((node_cli_inspect_enabled &&
         InSortedTable(kNodeInspectorSwitches, key)) ||
        InSortedTable(kNodePassedSwitches, key) || key == "--") {
      args.push_back(arg);
    }
  }
  return args;
}

// --- Node environments -----------------------------------------------------

namespace {

constexpr char kChromeVersion[] = KESTRUNE_ENGINE_VERSION_STRING;

// Node's message listener, which Node exports but declares in no public
// header; null should this Node not have it.
v8::MessageCallback NodeMessageListener() {
  static const v8::MessageCallback listener =
      reinterpret_cast<v8::MessageCallback>(dlsym(
          RTLD_DEFAULT,
          "_ZN4node6errors25PerIsolateMessageListenerEN2v85LocalINS1_7MessageEEE"
          "NS2_INS1_5ValueEEE"));
  return listener;
}

bool ShouldNotAbortOnUncaughtException(v8::Isolate* isolate) {
  return false;
}

v8::Local<v8::String> V8String(v8::Isolate* isolate, std::string_view text) {
  return v8::String::NewFromUtf8(isolate, text.data(),
                                 v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
      .ToLocalChecked();
}

// A read-only, undeletable data property, whatever was there before.
bool DefineReadOnly(v8::Local<v8::Context> context,
                    v8::Local<v8::Object> object,
                    std::string_view name,
                    v8::Local<v8::Value> value) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::PropertyDescriptor descriptor(value, /*writable=*/false);
  descriptor.set_enumerable(true);
  descriptor.set_configurable(false);
  return object->DefineProperty(context, V8String(isolate, name), descriptor)
      .FromMaybe(false);
}

base::FilePath ExecutablePath() {
  base::FilePath exe;
  if (base::PathService::Get(base::FILE_EXE, &exe) && !exe.empty())
    return exe;
  if (base::CommandLine::InitializedForCurrentProcess())
    return base::CommandLine::ForCurrentProcess()->GetProgram();
  return base::FilePath();
}

std::string ExceptionMessage(v8::Isolate* isolate,
                             const v8::TryCatch& try_catch) {
  v8::Local<v8::Message> message = try_catch.Message();
  if (message.IsEmpty())
    return std::string();
  v8::String::Utf8Value text(isolate, message->Get());
  return *text ? std::string(*text, text.length()) : std::string();
}

// What Node's bootstrap leaves for the embedder, then the framework's own
// start-up: the process extensions that need no native object, node_init,
// and the kind's main bundle.
v8::MaybeLocal<v8::Value> StartExecution(
    NodeBindings::ProcessKind kind,
    node::Environment* env,
    const node::StartExecutionCallbackInfo& info,
    bool* main_threw) {
  v8::Local<v8::Object> process = info.process_object;
  v8::Isolate* isolate = process->GetIsolate();
  v8::EscapableHandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = process->GetCreationContextChecked();

  NodeBindings::RunPreload(env, info);

  std::vector<v8::Local<v8::String>> parameters = {
      V8String(isolate, "process"), V8String(isolate, "require")};
  std::vector<v8::Local<v8::Value>> arguments = {process, info.native_require};
  const std::string main_id =
      std::string("kestrune/js2c/") + NodeBindings::KindString(kind) + "_init";
  v8::Local<v8::Value> result;
  if (!util::CompileAndCall(context, main_id.c_str(), &parameters, &arguments,
                            env)
           .ToLocal(&result)) {
    *main_threw = true;
    result = v8::Undefined(isolate);
  }
  return handle_scope.Escape(result);
}

}  // namespace

// static
void NodeBindings::RunPreload(node::Environment* env,
                              const node::StartExecutionCallbackInfo& info) {
  v8::Local<v8::Object> process = info.process_object;
  v8::Isolate* isolate = process->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = process->GetCreationContextChecked();

  const base::FilePath exe = ExecutablePath();
  DefineReadOnly(context, process, "resourcesPath",
                 V8String(isolate, exe.DirName().Append("resources").value()));
  // Every child process runs this same executable.
  DefineReadOnly(context, process, "helperExecPath",
                 V8String(isolate, exe.value()));

  v8::Local<v8::Value> versions;
  if (process->Get(context, V8String(isolate, "versions")).ToLocal(&versions) &&
      versions->IsObject()) {
    DefineReadOnly(context, versions.As<v8::Object>(), "kestrune",
                   V8String(isolate, KESTRUNE_VERSION_STRING));
    DefineReadOnly(context, versions.As<v8::Object>(), "chrome",
                   V8String(isolate, kChromeVersion));
  }

  RunNodeInit(env, context, process, info.native_require);
}

// static
void NodeBindings::RunNodeInit(node::Environment* env,
                               v8::Local<v8::Context> context,
                               v8::Local<v8::Value> process,
                               v8::Local<v8::Value> require) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  // Wrapping fs and the loaders twice would serve archives through both.
  v8::Local<v8::Private> ran =
      v8::Private::ForApi(isolate, V8String(isolate, "kestrune::node_init"));
  v8::Local<v8::Object> global = context->Global();
  if (global->HasPrivate(context, ran).FromMaybe(true) ||
      !global->SetPrivate(context, ran, v8::True(isolate)).FromMaybe(false)) {
    return;
  }
  std::vector<v8::Local<v8::String>> parameters = {
      V8String(isolate, "process"), V8String(isolate, "require")};
  std::vector<v8::Local<v8::Value>> arguments = {process, require};
  util::CompileAndCall(context, "kestrune/js2c/node_init", &parameters,
                       &arguments, env);
}

// static
node::EnvironmentFlags::Flags NodeBindings::EnvironmentFlagsFor(
    ProcessKind kind,
    bool node_cli_inspect_enabled) {
  // Browser and utility environments load ES modules through Node's loader,
  // which stock Node reaches only when it registers that loader itself; in
  // renderers and workers the page's engine owns dynamic import.
  uint64_t flags = node::EnvironmentFlags::kDefaultFlags |
                   node::EnvironmentFlags::kHideConsoleWindows |
                   node::EnvironmentFlags::kNoGlobalSearchPaths;
  if (kind == ProcessKind::kRenderer || kind == ProcessKind::kWorker) {
    flags |= node::EnvironmentFlags::kNoRegisterESMLoader |
             node::EnvironmentFlags::kNoBrowserGlobals |
             node::EnvironmentFlags::kNoCreateInspector;
  }
  if (!node_cli_inspect_enabled)
    flags |= node::EnvironmentFlags::kNoCreateInspector;
  return static_cast<node::EnvironmentFlags::Flags>(flags);
}

// static
node::IsolateSettings NodeBindings::IsolateSettingsFor(ProcessKind kind) {
  node::IsolateSettings settings;
  const bool in_renderer =
      kind == ProcessKind::kRenderer || kind == ProcessKind::kWorker;
  if (in_renderer) {
    settings.flags = node::DETAILED_SOURCE_POSITIONS_FOR_PROFILING |
                     node::SHOULD_NOT_SET_PROMISE_REJECTION_CALLBACK |
                     node::SHOULD_NOT_SET_PREPARE_STACK_TRACE_CALLBACK |
                     node::ALLOW_MODIFY_CODE_GENERATION_FROM_STRINGS_CALLBACK;
    // Leaves the page's policy as it is.
    settings.policy = v8::Isolate::GetCurrent()
                          ? v8::Isolate::GetCurrent()->GetMicrotasksPolicy()
                          : v8::MicrotasksPolicy::kScoped;
  } else {
    settings.flags = node::MESSAGE_LISTENER_WITH_ERROR_LEVEL |
                     node::DETAILED_SOURCE_POSITIONS_FOR_PROFILING |
                     node::ALLOW_MODIFY_CODE_GENERATION_FROM_STRINGS_CALLBACK;
    settings.policy = v8::MicrotasksPolicy::kExplicit;
  }
  // A utility process decides like plain Node.
  if (kind != ProcessKind::kUtility) {
    settings.should_abort_on_uncaught_exception_callback =
        &ShouldNotAbortOnUncaughtException;
  }
  settings.fatal_error_callback = &NodeBindings::OnFatalError;
  settings.allow_wasm_code_generation_callback =
      &NodeBindings::AllowWasmCodeGenerationCallback;
  settings.modify_code_generation_from_strings_callback =
      &NodeBindings::ModifyCodeGenerationFromStringsCallback;
  return settings;
}

// static
std::vector<std::string> NodeBindings::AppSearchPaths(
    bool only_load_from_vyrk) {
  if (only_load_from_vyrk)
    return {"app.vyrk"};
  return {"app.vyrk", "app", "default_app.vyrk"};
}

NodeBindings::EnvironmentHandle NodeBindings::CreateEnvironment(
    v8::Local<v8::Context> context,
    node::MultiIsolatePlatform* platform,
    base::RepeatingClosure on_app_code_loaded) {
  return CreateEnvironment(context, platform, KestruneCommandLine::AsUtf8(), {},
                           std::move(on_app_code_loaded));
}

NodeBindings::EnvironmentHandle NodeBindings::CreateEnvironment(
    v8::Local<v8::Context> context,
    node::MultiIsolatePlatform* platform,
    std::vector<std::string> args,
    const std::vector<std::string>& exec_args,
    base::RepeatingClosure on_app_code_loaded) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(context);
  const std::string kind_string = KindString(kind_);

  if (kind_ == ProcessKind::kBrowser) {
    const bool only_vyrk = fuses::IsOnlyLoadAppFromVyrkEnabled();
    const std::vector<std::string> paths = AppSearchPaths(only_vyrk);
    v8::Local<v8::Array> list = v8::Array::New(isolate);
    for (size_t i = 0; i < paths.size(); ++i) {
      list->Set(context, static_cast<uint32_t>(i), V8String(isolate, paths[i]))
          .Check();
    }
    v8::Local<v8::Object> global = context->Global();
    global
        ->SetPrivate(
            context,
            v8::Private::ForApi(isolate, V8String(isolate, "appSearchPaths")),
            list)
        .Check();
    global
        ->SetPrivate(
            context,
            v8::Private::ForApi(
                isolate, V8String(isolate, "appSearchPathsOnlyLoadVYRK")),
            v8::Boolean::New(isolate, only_vyrk))
        .Check();
  }

  if (args.empty())
    args.push_back("kestrune");
  args.insert(args.begin() + 1, "kestrune/js2c/" + kind_string + "_init");

  node::IsolateData* isolate_data =
      node::CreateIsolateData(isolate, uv_loop_, platform);
  context->SetAlignedPointerInEmbedderData(kIsolateDataContextSlot,
                                           isolate_data);

  node::Environment* env = nullptr;
  {
    v8::TryCatch try_catch(isolate);
    env = node::CreateEnvironment(
        isolate_data, context, args, exec_args,
        EnvironmentFlagsFor(kind_, fuses::IsNodeCliInspectEnabled()));
    if (try_catch.HasCaught() || !env) {
      std::string text =
          "Failed to initialize node environment in process: " + kind_string;
      const std::string message = ExceptionMessage(isolate, try_catch);
      if (!message.empty())
        text += " , with error: " + message;
      LOG(FATAL) << text;
    }
  }

  node::SetIsolateUpForNode(isolate, IsolateSettingsFor(kind_));
  if (kind_ == ProcessKind::kRenderer || kind_ == ProcessKind::kWorker) {
    // Node's own listener ends the process on an exception that escapes
    // into the page: the isolate may have got it when it was made. The
    // renderer's start-up script takes over what it did.
    if (kind_ == ProcessKind::kRenderer) {
      if (v8::MessageCallback node_listener = NodeMessageListener())
        isolate->RemoveMessageListeners(node_listener);
    }
    // Once per isolate, however many environments it holds.
    isolate->RemoveMessageListeners(&NodeBindings::MessageListener);
    isolate->AddMessageListenerWithErrorLevel(&NodeBindings::MessageListener,
                                              v8::Isolate::kMessageError);
  }
  if (kind_ == ProcessKind::kRenderer)
    InstallModuleHooks(isolate);

  v8::Local<v8::Object> process;
  {
    v8::Local<v8::Value> value;
    CHECK(context->Global()
              ->Get(context, V8String(isolate, "process"))
              .ToLocal(&value) &&
          value->IsObject());
    process = value.As<v8::Object>();
  }
  DefineReadOnly(context, process, "type", V8String(isolate, kind_string));

  if (kind_ == ProcessKind::kBrowser || kind_ == ProcessKind::kRenderer) {
    if (!on_app_code_loaded) {
      on_app_code_loaded = base::BindRepeating(&NodeBindings::MarkAppCodeLoaded,
                                               weak_factory_.GetWeakPtr());
    }
    gin_helper::Dictionary(isolate, process)
        .SetMethod("appCodeLoaded", std::move(on_app_code_loaded));
  }

  auto* context_holder = new v8::Global<v8::Context>(isolate, context);
  return EnvironmentHandle(
      env, [isolate, isolate_data, context_holder](node::Environment* env) {
        {
          v8::HandleScope handle_scope(isolate);
          context_holder->Get(isolate)->SetAlignedPointerInEmbedderData(
              kIsolateDataContextSlot, nullptr);
        }
        delete context_holder;
        node::FreeEnvironment(env);
        node::FreeIsolateData(isolate_data);
      });
}

void NodeBindings::LoadEnvironment(node::Environment* env) {
  const ProcessKind kind = kind_;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> process;
  bool main_threw = false;
  node::LoadEnvironment(env, [kind, env, &process, &main_threw](
                                 const node::StartExecutionCallbackInfo& info) {
    process = info.process_object;
    return StartExecution(kind, env, info, &main_threw);
  });
  // A start-up that threw will never report the application's code; the
  // browser must not wait for it.
  if (main_threw && kind == ProcessKind::kBrowser)
    MarkAppCodeLoaded();
  // The start-up script readied Node's module loader for this context,
  // which makes the isolate's module hooks Node's alone.
  if (kind == ProcessKind::kRenderer)
    InstallModuleHooks(isolate);
  if (process.IsEmpty())
    return;
  v8::Context::Scope context_scope(process->GetCreationContextChecked());
  gin_helper::EmitEvent(isolate, process, "loaded");
}

// static
void NodeBindings::OnFatalError(const char* location, const char* message) {
  LOG(ERROR) << "Fatal error in V8: " << (location ? location : "") << " "
             << (message ? message : "");
  crash_keys::SetCrashKey("kestrune.v8-fatal.message", message ? message : "");
  crash_keys::SetCrashKey("kestrune.v8-fatal.location",
                          location ? location : "");
  // A fault rather than exit(), so that a crash dump records the keys.
  __builtin_trap();
}

// static
bool NodeBindings::AllowWasmCodeGenerationCallback(
    v8::Local<v8::Context> context,
    v8::Local<v8::String> source) {
  if (node::GetCurrentEnvironment(context))
    return node::AllowWasmCodeGenerationCallback(context, source);
  // A page's context: the page engine decides, and it enforces no content
  // security policy, which is all it would check. Elsewhere there are no
  // web contexts to allow it for.
  return IsRendererProcess();
}

// static
v8::ModifyCodeGenerationFromStringsResult
NodeBindings::ModifyCodeGenerationFromStringsCallback(
    v8::Local<v8::Context> context,
    v8::Local<v8::Value> source,
    bool is_code_like) {
  // In a renderer the page engine's check comes first; it enforces no
  // content security policy, so it allows, and a page's own contexts need
  // nothing more.
  if (node::GetCurrentEnvironment(context))
    return node::ModifyCodeGenerationFromStrings(context, source, is_code_like);
  if (IsRendererProcess())
    return {true, {}};
  // Threads that run Node hold only Node contexts.
  LOG(ERROR) << "Code generation from strings asked for a context without a "
                "Node environment";
  return {false, {}};
}

namespace {

// What the renderer's start-up script leaves on the global object of each
// context it runs in (see lib/renderer/init.js).
constexpr char kUnwindAsyncContextsKey[] = "unwindAsyncContexts";
constexpr char kNodeImportKey[] = "nodeImportModule";

v8::Local<v8::Value> GlobalHiddenValue(v8::Local<v8::Context> context,
                                       const char* name) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Private> key = v8::Private::ForApi(isolate, V8String(isolate, name));
  v8::Local<v8::Value> value;
  if (!context->Global()->GetPrivate(context, key).ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

// Node's module loader serves the Node contexts of a frame's isolated world
// only; see HostImportModuleDynamically().
bool NodeServesModulesOf(v8::Local<v8::Context> context) {
  if (!node::GetCurrentEnvironment(context))
    return false;
  blink::WebLocalFrame* frame = blink::WebLocalFrame::FrameForContext(context);
  return frame && frame->GetScriptContextFromWorldId(context->GetIsolate(),
                                                     kIsolatedWorldId) ==
                      context;
}

v8::MaybeLocal<v8::Promise> RejectedImport(v8::Local<v8::Context> context,
                                           const char* message) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return {};
  resolver
      ->Reject(context, v8::Exception::TypeError(V8String(isolate, message)))
      .Check();
  return resolver->GetPromise();
}

// Node's own set-up of import.meta for the modules of its loader, which
// Node exports but declares in no public header.
using ImportMetaCallback = void (*)(v8::Local<v8::Context>,
                                    v8::Local<v8::Module>,
                                    v8::Local<v8::Object>);
ImportMetaCallback NodeImportMetaCallback() {
  static const ImportMetaCallback callback =
      reinterpret_cast<ImportMetaCallback>(dlsym(
          RTLD_DEFAULT,
          "_ZN4node6loader10ModuleWrap38HostInitializeImportMetaObjectCallbackEN"
          "2v85LocalINS2_7ContextEEENS3_INS2_6ModuleEEENS3_INS2_6ObjectEEE"));
  return callback;
}

}  // namespace

// static
void NodeBindings::InstallModuleHooks(v8::Isolate* isolate) {
  isolate->SetHostImportModuleDynamicallyCallback(
      &NodeBindings::HostImportModuleDynamically);
  isolate->SetHostInitializeImportMetaObjectCallback(
      &NodeBindings::HostInitializeImportMetaObject);
}

// static
void NodeBindings::MessageListener(v8::Local<v8::Message> message,
                                   v8::Local<v8::Value> data) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (context.IsEmpty() || !node::GetCurrentEnvironment(context))
    return;
  v8::Local<v8::Value> unwind =
      GlobalHiddenValue(context, kUnwindAsyncContextsKey);
  if (!unwind->IsFunction())
    return;
  gin_helper::MicrotasksScope microtasks(
      isolate, context->GetMicrotaskQueue(), true,
      v8::MicrotasksScope::kDoNotRunMicrotasks);
  v8::TryCatch try_catch(isolate);
  // V8 hands over the exception as the listener's data.
  v8::Local<v8::Value> exception = data;
  if (exception.IsEmpty())
    exception = v8::Undefined(isolate);
  unwind.As<v8::Function>()
      ->Call(context, v8::Undefined(isolate), 1, &exception)
      .IsEmpty();
}

// static
v8::MaybeLocal<v8::Promise> NodeBindings::HostImportModuleDynamically(
    v8::Local<v8::Context> context,
    v8::Local<v8::Data> host_defined_options,
    v8::Local<v8::Value> resource_name,
    v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray> import_assertions) {
  if (!NodeServesModulesOf(context)) {
    return blink::HostImportModuleDynamically(context, host_defined_options,
                                              resource_name, specifier,
                                              import_assertions);
  }
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Value> import = GlobalHiddenValue(context, kNodeImportKey);
  if (!import->IsFunction()) {
    v8::Local<v8::Promise> rejected;
    if (!RejectedImport(context,
                        "Cannot import module: this context's Node.js module "
                        "loader is not ready.")
             .ToLocal(&rejected))
      return {};
    return scope.Escape(rejected);
  }
  // Dynamic imports come with their attributes as key, value pairs.
  v8::Local<v8::Object> attributes = v8::Object::New(
      isolate, v8::Null(isolate), nullptr, nullptr, 0);
  if (!import_assertions.IsEmpty()) {
    for (int i = 0; i + 1 < import_assertions->Length(); i += 2) {
      attributes
          ->CreateDataProperty(
              context,
              import_assertions->Get(context, i).As<v8::Value>().As<v8::Name>(),
              import_assertions->Get(context, i + 1).As<v8::Value>())
          .Check();
    }
  }
  v8::Local<v8::Value> args[] = {specifier, resource_name, attributes};
  v8::Local<v8::Value> result;
  if (!import.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 3, args)
           .ToLocal(&result))
    return {};
  if (!result->IsPromise()) {
    v8::Local<v8::Promise> rejected;
    if (!RejectedImport(context, "Cannot import module: no promise came back.")
             .ToLocal(&rejected))
      return {};
    return scope.Escape(rejected);
  }
  return scope.Escape(result.As<v8::Promise>());
}

// static
void NodeBindings::HostInitializeImportMetaObject(
    v8::Local<v8::Context> context,
    v8::Local<v8::Module> module,
    v8::Local<v8::Object> meta) {
  if (!NodeServesModulesOf(context)) {
    blink::HostInitializeImportMetaObject(context, module, meta);
    return;
  }
  // Node's set-up calls the function the start-up script registered along
  // with the import function, and cannot do without it.
  ImportMetaCallback node_callback = NodeImportMetaCallback();
  if (node_callback && GlobalHiddenValue(context, kNodeImportKey)->IsFunction())
    node_callback(context, module, meta);
}

// --- Loop integration ------------------------------------------------------

bool NodeBindings::StartEmbedThread() {
  if (polling_started_ || embed_thread_started_)
    return true;

  CHECK_EQ(0, uv_sem_init(&embed_semaphore_, 0));
  weak_this_for_embed_thread_ = weak_factory_.GetWeakPtr();
  // A low process limit (threads count towards it) can refuse the thread.
  // Nothing has been set up for it yet that would need undoing, apart from
  // the semaphore: the thread waits on it before touching anything else.
  if (const int error =
          uv_thread_create(&embed_thread_, &EmbedThreadMain, this)) {
    LOG(ERROR) << "Cannot start the embed thread: " << uv_strerror(error);
    uv_sem_destroy(&embed_semaphore_);
    return false;
  }
  embed_thread_started_ = true;
  // Active and referenced: keeps the loop alive from now on.
  CHECK_EQ(0, uv_async_init(uv_loop_, wakeup_handle_, nullptr));
  wakeup_handle_initialized_ = true;
  return true;
}

void NodeBindings::StartPolling() {
  if (polling_started_)
    return;
  polling_started_ = true;
  task_runner_ = base::SingleThreadTaskRunner::GetCurrentDefault();
  OnPollingStarted();
  RunUvLoopOnce();
}

void NodeBindings::RunUvLoopOnce() {
  if (!polled_environment_) {
    embed_parked_ = polling_started_;
    return;
  }

  {
    v8::Isolate* isolate = polled_isolate_;
    v8::HandleScope handle_scope(isolate);
    v8::Context::Scope context_scope(polled_context_->Get(isolate));
    // Node expects explicit checkpoints and runs them after each of its
    // callbacks.
    const v8::MicrotasksPolicy old_policy = isolate->GetMicrotasksPolicy();
    isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
    uv_run(uv_loop_, UV_RUN_NOWAIT);
    isolate->SetMicrotasksPolicy(old_policy);
  }

  if (!embed_thread_started_)
    return;
  {
    base::AutoLock lock(poll_lock_);
    poll_deadline_ = ComputePollDeadline();
  }
  uv_sem_post(&embed_semaphore_);
}

void NodeBindings::RunUntilAppCodeLoaded() {
  if (kind_ != ProcessKind::kBrowser || !polled_environment_)
    return;
  v8::Isolate* isolate = polled_isolate_;
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(polled_context_->Get(isolate));
  while (!app_code_loaded_ &&
         !(browser_shutting_down_ && browser_shutting_down_.Run())) {
    if (uv_run(uv_loop_, UV_RUN_ONCE) == 0)
      break;
  }
}

void NodeBindings::WakeupMainThread() {
  task_runner_->PostTask(FROM_HERE,
                         base::BindOnce(&NodeBindings::RunUvLoopOnce,
                                        weak_this_for_embed_thread_));
}

void NodeBindings::WakeupEmbedThread() {
  if (wakeup_handle_initialized_)
    uv_async_send(wakeup_handle_);
}

void NodeBindings::WakeupEmbedThreadIfNeeded() {
  if (!polling_started_ || !embed_thread_started_)
    return;
  const base::TimeTicks deadline = ComputePollDeadline();
  bool wake = false;
  {
    base::AutoLock lock(poll_lock_);
    if (deadline < poll_deadline_) {
      // A poll that has not begun yet picks the earlier deadline up itself.
      poll_deadline_ = deadline;
      wake = embed_polling_ && !early_wakeup_sent_;
      early_wakeup_sent_ |= wake;
    }
  }
  if (wake)
    WakeupEmbedThread();
}

void NodeBindings::set_polled_environment(node::Environment* env,
                                          v8::Local<v8::Context> context) {
  if (env && context.IsEmpty()) {
    LOG(ERROR) << "A polled Node environment needs its context";
    env = nullptr;
  }
  polled_environment_ = env;
  if (env) {
    polled_isolate_ = context->GetIsolate();
    polled_context_ =
        std::make_unique<v8::Global<v8::Context>>(polled_isolate_, context);
  } else {
    polled_isolate_ = nullptr;
    polled_context_.reset();
  }

  if (env && embed_parked_) {
    // The embed thread waits for a poll that the missing environment never
    // handed it.
    embed_parked_ = false;
    task_runner_->PostTask(FROM_HERE,
                           base::BindOnce(&NodeBindings::RunUvLoopOnce,
                                          weak_factory_.GetWeakPtr()));
  }
}

bool NodeBindings::IsEmbedThreadPollingForTesting() {
  base::AutoLock lock(poll_lock_);
  return embed_polling_;
}

void NodeBindings::StopEmbedThread() {
  if (!embed_thread_started_)
    return;
  embed_thread_started_ = false;
  embed_closed_ = true;
  // Releases a thread waiting for its next poll, or one inside a poll.
  uv_sem_post(&embed_semaphore_);
  WakeupEmbedThread();
  CHECK_EQ(0, uv_thread_join(&embed_thread_));
  uv_sem_destroy(&embed_semaphore_);
}

// static
void NodeBindings::EmbedThreadMain(void* arg) {
  auto* self = static_cast<NodeBindings*>(arg);
  base::PlatformThread::SetName("KestruneEmbed");
  while (true) {
    uv_sem_wait(&self->embed_semaphore_);
    if (self->embed_closed_)
      break;
    self->PollEvents(self->BeginPoll());
    self->EndPoll();
    if (self->embed_closed_)
      break;
    self->WakeupMainThread();
  }
}

base::TimeTicks NodeBindings::ComputePollDeadline() const {
  // Also 0 when libuv has watchers to hand to its backend, which only a run
  // does.
  const int timeout = uv_backend_timeout(uv_loop_);
  if (timeout < 0)
    return base::TimeTicks::Max();
  return base::TimeTicks::Now() + base::Milliseconds(timeout);
}

int NodeBindings::BeginPoll() {
  base::TimeTicks deadline;
  {
    base::AutoLock lock(poll_lock_);
    embed_polling_ = true;
    early_wakeup_sent_ = false;
    deadline = poll_deadline_;
  }
  if (deadline.is_max())
    return -1;
  const int64_t remaining =
      (deadline - base::TimeTicks::Now()).InMillisecondsRoundedUp();
  return static_cast<int>(std::clamp<int64_t>(remaining, 0, INT_MAX));
}

void NodeBindings::EndPoll() {
  base::AutoLock lock(poll_lock_);
  embed_polling_ = false;
}

}  // namespace kestrune
