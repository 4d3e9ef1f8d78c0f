#include "shell/browser/api/kestrune_api_app.h"

#include <stdlib.h>

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "gin/object_template_builder.h"
#include "shell/browser/browser.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

namespace {

App* g_app = nullptr;

}  // namespace

gin::WrapperInfo App::kWrapperInfo = {gin::kEmbedderNativeGin};

App::App(v8::Isolate* isolate) : isolate_(isolate) {
  if (Browser* browser = Browser::Get())
    browser->AddObserver(this);
}

App::~App() {
  if (Browser* browser = Browser::Get())
    browser->RemoveObserver(this);
  if (g_app == this)
    g_app = nullptr;
}

// static
gin::Handle<App> App::Create(v8::Isolate* isolate) {
  if (!g_app)
    g_app = new App(isolate);
  return gin::CreateHandle(isolate, g_app);
}

// static
App* App::Get() {
  return g_app;
}

gin::ObjectTemplateBuilder App::GetObjectTemplateBuilder(v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<App>::GetObjectTemplateBuilder(isolate)
      .SetMethod("quit", &App::Quit)
      .SetMethod("exit", &App::Exit)
      .SetMethod("getName", &App::GetName)
      .SetMethod("setName", &App::SetName)
      .SetMethod("getVersion", &App::GetVersion)
      .SetMethod("setVersion", &App::SetVersion)
      .SetMethod("isReady", &App::IsReady)
      .SetMethod("whenReady", &App::WhenReady)
      .SetMethod("setDesktopName", &App::SetDesktopName)
      .SetMethod("setBadgeCount", &App::SetBadgeCount)
      .SetMethod("getBadgeCount", &App::GetBadgeCount)
      .SetMethod("isUnityRunning", &App::IsUnityRunning)
      .SetMethod("getAppPath", &App::GetAppPath)
      .SetMethod("setAppPath", &App::SetAppPath);
}

const char* App::GetTypeName() {
  return "App";
}

template <typename... Args>
bool App::EmitEvent(std::string_view name, Args&&... args) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return false;
  v8::Local<v8::Context> context;
  if (!wrapper->GetCreationContext().ToLocal(&context))
    return false;
  v8::Context::Scope context_scope(context);
  return gin_helper::EmitWithEvent(isolate_, wrapper, name,
                                   std::forward<Args>(args)...);
}

void App::OnBeforeQuit(bool* prevent_default) {
  if (EmitEvent("before-quit"))
    *prevent_default = true;
}

void App::OnWillQuit(bool* prevent_default) {
  if (EmitEvent("will-quit"))
    *prevent_default = true;
}

void App::OnWindowAllClosed() {
  EmitEvent("window-all-closed");
}

void App::OnQuit() {
  EmitEvent("quit", exit_code_);
}

void App::OnWillFinishLaunching() {
  EmitEvent("will-finish-launching");
}

void App::OnFinishLaunching(base::Value::Dict launch_info) {
  EmitEvent("ready", std::move(launch_info));
}

void App::OnAccessibilitySupportChanged() {
  // The platform reports no assistive technology state here.
  EmitEvent("accessibility-support-changed", false);
}

void App::Quit() {
  if (Browser* browser = Browser::Get())
    browser->Quit();
}

void App::Exit(gin::Arguments* args) {
  // Anything but a 32-bit integer counts as no code at all.
  int code = 0;
  v8::Local<v8::Value> value = args->PeekNext();
  if (!value.IsEmpty() && value->IsInt32())
    code = value.As<v8::Int32>()->Value();
  exit_code_ = code;
  if (Browser* browser = Browser::Get()) {
    browser->Exit(code);
    return;
  }
  // Without a lifecycle there is no loop to end: only the process.
  ::exit(code);
}

std::string App::GetName() {
  if (Browser* browser = Browser::Get())
    return browser->GetName();
  return std::string();
}

void App::SetName(const std::string& name) {
  if (Browser* browser = Browser::Get())
    browser->SetName(name);
}

std::string App::GetVersion() {
  if (Browser* browser = Browser::Get())
    return browser->GetVersion();
  return std::string();
}

void App::SetVersion(const std::string& version) {
  if (Browser* browser = Browser::Get())
    browser->SetVersion(version);
}

bool App::IsReady() {
  Browser* browser = Browser::Get();
  return browser && browser->is_ready();
}

v8::Local<v8::Promise> App::WhenReady(v8::Isolate* isolate) {
  // Every call hands out the same promise.
  if (ready_resolver_.IsEmpty()) {
    auto promise = std::make_unique<gin_helper::Promise<void>>(isolate);
    ready_resolver_.Reset(isolate, promise->GetResolver());
    if (Browser* browser = Browser::Get()) {
      browser->WhenReady(base::BindOnce(
          [](std::unique_ptr<gin_helper::Promise<void>> promise) {
            promise->Resolve();
          },
          std::move(promise)));
    }
  }
  return ready_resolver_.Get(isolate)->GetPromise();
}

void App::SetDesktopName(const std::string& desktop_name) {
  // The desktop-entry lookups of this process and its children read it.
  ::setenv("CHROME_DESKTOP", desktop_name.c_str(), 1);
}

bool App::SetBadgeCount(gin::Arguments* args) {
  // Only a 32-bit integer is a count; anything else, or nothing, is none.
  std::optional<int> count;
  v8::Local<v8::Value> value = args->PeekNext();
  if (!value.IsEmpty() && value->IsInt32())
    count = value.As<v8::Int32>()->Value();
  Browser* browser = Browser::Get();
  return browser && browser->SetBadgeCount(count);
}

int App::GetBadgeCount() {
  Browser* browser = Browser::Get();
  return browser ? browser->GetBadgeCount() : 0;
}

bool App::IsUnityRunning() {
  Browser* browser = Browser::Get();
  return browser && browser->IsUnityRunning();
}

base::FilePath App::GetAppPath() {
  return app_path_;
}

void App::SetAppPath(gin::Arguments* args) {
  base::FilePath path;
  if (!args->GetNext(&path)) {
    args->ThrowTypeError("Insufficient number of arguments.");
    return;
  }
  app_path_ = path;
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // App objects are event emitters: without the emitter prototype there is
  // nothing to build them on, and that is the caller's mistake, not fatal.
  if (!gin_helper::internal::HasEventEmitterPrototype()) {
    isolate->ThrowException(v8::Exception::Error(gin::StringToV8(
        isolate,
        "setEventEmitterPrototype() must be called before the app module is "
        "loaded")));
    return;
  }
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("app", kestrune::api::App::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_app, Initialize)
