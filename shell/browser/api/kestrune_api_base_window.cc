#include "shell/browser/api/kestrune_api_base_window.h"

#include <utility>

#include "base/check.h"
#include "gin/converter.h"
#include "shell/browser/native_window.h"

namespace kestrune::api {

BaseWindow::BaseWindow(std::unique_ptr<NativeWindow> window)
    : window_(std::move(window)) {
  CHECK(window_);
}

BaseWindow::~BaseWindow() = default;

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
}

void BaseWindow::InitWithWrapper(v8::Isolate* isolate,
                                 v8::Local<v8::Object> wrapper) {
  StoreIdAsUserData(window_.get());
  TrackableObject<BaseWindow>::InitWithWrapper(isolate, wrapper);
}

}  // namespace kestrune::api
