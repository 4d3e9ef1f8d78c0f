#include "shell/browser/api/kestrune_api_base_window.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/single_thread_task_runner.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_menu.h"
#include "shell/browser/native_window.h"
#include "shell/browser/native_window_views.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/node_bindings.h"

namespace kestrune::api {

BaseWindow::BaseWindow(std::unique_ptr<NativeWindow> window)
    : window_(std::move(window)) {
  CHECK(window_);
  window_->AddObserver(this);
}

BaseWindow::~BaseWindow() {
  // Closing now reports the window closed while this object still hears.
  if (!window_->IsClosed())
    window_->CloseImmediately();
  window_->RemoveObserver(this);
  // The toolkit may still be inside the window's own code. (Without a
  // task runner, as in some tests, there is nothing to wait for.)
  if (base::SingleThreadTaskRunner::HasCurrentDefault()) {
    base::SingleThreadTaskRunner::GetCurrentDefault()->DeleteSoon(
        FROM_HERE, std::move(window_));
  } else {
    window_.reset();
  }
  self_.Reset();
  menu_.Reset();
}

// static
void BaseWindow::New(gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  gin_helper::Dictionary options;
  v8::Local<v8::Value> value = args->PeekNext();
  if (value.IsEmpty() || !value->IsObject() ||
      !gin::ConvertFromV8(isolate, value, &options)) {
    options = gin_helper::Dictionary::CreateEmpty(isolate);
  }

  // An offscreen page has no frame around it.
  gin_helper::Dictionary web_preferences;
  bool offscreen = false;
  if (options.Get("webPreferences", &web_preferences) &&
      web_preferences.Get("offscreen", &offscreen) && offscreen) {
    options.Set("frame", false);
  }

  auto* window = new BaseWindow(NativeWindow::Create(options));

  v8::Local<v8::Value> icon;
  if (options.Get("icon", &icon)) {
    gfx::Image image;
    if (ConvertImageFromJS(isolate, icon, &image) && !image.IsEmpty()) {
      static_cast<NativeWindowViews*>(window->window())
          ->SetIcon(image.AsImageSkia());
    } else {
      LOG(WARNING) << "The window icon is not an image or an image file";
    }
  }

  window->InitFromConstructorCall(args);
  window->window()->InitFromOptions(options);
}

// static
v8::Local<v8::Value> BaseWindow::From(v8::Isolate* isolate,
                                      NativeWindow* window) {
  BaseWindow* base_window = FromWrappedClass(isolate, window);
  if (!base_window)
    return v8::Null(isolate);
  v8::Local<v8::Object> wrapper = base_window->GetWrapper();
  if (wrapper.IsEmpty())
    return v8::Null(isolate);
  return wrapper;
}

// static
void BaseWindow::BuildPrototype(v8::Isolate* isolate,
                                v8::Local<v8::FunctionTemplate> templ) {
  templ->SetClassName(gin::StringToV8(isolate, "BaseWindow"));
  gin_helper::Destroyable::MakeDestroyable(isolate, templ);
  gin_helper::ObjectTemplateBuilder(isolate, templ->PrototypeTemplate())
      .SetMethod("close", &BaseWindow::Close)
      .SetMethod("focus", &BaseWindow::Focus)
      .SetMethod("blur", &BaseWindow::Blur)
      .SetMethod("isFocused", &BaseWindow::IsFocused)
      .SetMethod("show", &BaseWindow::Show)
      .SetMethod("showInactive", &BaseWindow::ShowInactive)
      .SetMethod("hide", &BaseWindow::Hide)
      .SetMethod("isVisible", &BaseWindow::IsVisible)
      .SetMethod("getBounds", &BaseWindow::GetBounds)
      .SetMethod("getContentBounds", &BaseWindow::GetContentBounds)
      .SetMethod("setTitle", &BaseWindow::SetTitle)
      .SetMethod("getTitle", &BaseWindow::GetTitle)
      .SetMethod("setMenu", &BaseWindow::SetMenu)
      .SetMethod("removeMenu", &BaseWindow::RemoveMenu)
      .SetMethod("setAutoHideMenuBar", &BaseWindow::SetAutoHideMenuBar)
      .SetMethod("isMenuBarAutoHide", &BaseWindow::IsMenuBarAutoHide)
      .SetMethod("setMenuBarVisibility", &BaseWindow::SetMenuBarVisibility)
      .SetMethod("isMenuBarVisible", &BaseWindow::IsMenuBarVisible)
      .SetProperty("id", &BaseWindow::GetID);
}

void BaseWindow::InitWithWrapper(v8::Isolate* isolate,
                                 v8::Local<v8::Object> wrapper) {
  StoreIdAsUserData(window_.get());
  TrackableObject<BaseWindow>::InitWithWrapper(isolate, wrapper);
  self_.Reset(isolate, wrapper);
}

void BaseWindow::EmitNow(const char* name) {
  Emit(name);
}

void BaseWindow::EmitEventSoon(const char* name) {
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&BaseWindow::EmitNow,
                                weak_factory_.GetWeakPtr(), name));
}

void BaseWindow::WillCloseWindow(bool* prevent_default) {
  if (Emit("close"))
    *prevent_default = true;
}

void BaseWindow::OnWindowClosed() {
  // Focus and blur still queued are dropped.
  weak_factory_.InvalidateWeakPtrs();
  RemoveFromWeakMap();
  window_->RemoveObserver(this);
  MarkDestroyed();
  Emit("closed");
  // The menu's model is no longer shown.
  menu_.Reset();
  if (base::SingleThreadTaskRunner::HasCurrentDefault()) {
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, GetDestroyClosure());
  }
}

void BaseWindow::OnWindowBlur() {
  EmitEventSoon("blur");
}

void BaseWindow::OnWindowFocus() {
  EmitEventSoon("focus");
}

void BaseWindow::OnWindowShow() {
  Emit("show");
}

void BaseWindow::OnWindowHide() {
  Emit("hide");
}

void BaseWindow::OnWindowMaximize() {
  Emit("maximize");
}

void BaseWindow::OnWindowUnmaximize() {
  Emit("unmaximize");
}

void BaseWindow::OnWindowMinimize() {
  Emit("minimize");
}

void BaseWindow::OnWindowRestore() {
  Emit("restore");
}

void BaseWindow::OnWindowResize() {
  Emit("resize");
}

void BaseWindow::OnWindowMove() {
  Emit("move");
}

void BaseWindow::OnWindowEnterFullScreen() {
  Emit("enter-full-screen");
}

void BaseWindow::OnWindowLeaveFullScreen() {
  Emit("leave-full-screen");
}

void BaseWindow::Close() {
  window_->Close();
}

void BaseWindow::Focus() {
  window_->Focus(true);
}

void BaseWindow::Blur() {
  window_->Focus(false);
}

bool BaseWindow::IsFocused() const {
  return window_->IsFocused();
}

void BaseWindow::Show() {
  window_->Show();
}

void BaseWindow::ShowInactive() {
  window_->ShowInactive();
}

void BaseWindow::Hide() {
  window_->Hide();
}

bool BaseWindow::IsVisible() const {
  return window_->IsVisible();
}

gfx::Rect BaseWindow::GetBounds() const {
  return window_->GetBounds();
}

gfx::Rect BaseWindow::GetContentBounds() const {
  return window_->GetContentBounds();
}

void BaseWindow::SetTitle(const std::string& title) {
  window_->SetTitle(title);
}

std::string BaseWindow::GetTitle() const {
  return window_->GetTitle();
}

void BaseWindow::SetMenu(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  Menu* menu = nullptr;
  if (value->IsObject() && gin::ConvertFromV8(isolate, value, &menu) &&
      menu) {
    // A window keeps the menu it shows. An empty menu shows nothing, so
    // the window keeps none: it is dropped, not stored.
    if (menu->model()->GetItemCount() > 0) {
      window_->SetMenu(menu->model());
      menu_.Reset(isolate, value.As<v8::Object>());
    } else {
      window_->SetMenu(nullptr);
      menu_.Reset();
    }
    return;
  }
  if (value->IsNull()) {
    window_->SetMenu(nullptr);
    menu_.Reset();
    return;
  }
  isolate->ThrowException(
      v8::Exception::TypeError(gin::StringToV8(isolate, "Invalid Menu")));
}

void BaseWindow::RemoveMenu() {
  window_->SetMenu(nullptr);
  menu_.Reset();
}

void BaseWindow::SetAutoHideMenuBar(bool auto_hide) {
  window_->SetAutoHideMenuBar(auto_hide);
}

bool BaseWindow::IsMenuBarAutoHide() const {
  return window_->IsMenuBarAutoHide();
}

void BaseWindow::SetMenuBarVisibility(bool visible) {
  window_->SetMenuBarVisibility(visible);
}

bool BaseWindow::IsMenuBarVisible() const {
  return window_->IsMenuBarVisible();
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  using kestrune::api::BaseWindow;
  BaseWindow::SetConstructor(isolate, &BaseWindow::New);
  v8::Local<v8::Function> constructor =
      BaseWindow::GetConstructor(isolate)->GetFunction(context).ToLocalChecked();
  gin_helper::Dictionary statics(isolate, constructor);
  statics.SetMethod("fromId", [](v8::Isolate* isolate, int32_t id) {
    BaseWindow* window = BaseWindow::FromWeakMapID(isolate, id);
    return window ? window->GetWrapper().As<v8::Value>()
                  : v8::Null(isolate).As<v8::Value>();
  });
  statics.SetMethod("getAllWindows", [](v8::Isolate* isolate) {
    return BaseWindow::GetAll(isolate);
  });
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("BaseWindow", constructor);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_base_window, Initialize)
