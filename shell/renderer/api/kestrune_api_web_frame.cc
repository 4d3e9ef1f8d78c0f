// process._linkedBinding("kestrune_renderer_web_frame"): the frame of the
// script context that loaded it, as `mainFrame`. So far it answers what the
// renderer bundle reads of the frame's preferences.

#include <string>

#include "blink/public/common/web_preferences/web_preferences.h"
#include "blink/public/web/web_local_frame.h"
#include "content/public/renderer/render_frame.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace {

content::RenderFrame* FrameOfObject(v8::Local<v8::Object> object) {
  v8::Local<v8::Context> context;
  if (!object->GetCreationContext().ToLocal(&context))
    return nullptr;
  blink::WebLocalFrame* frame = blink::WebLocalFrame::FrameForContext(context);
  return frame ? content::RenderFrame::FromWebFrame(frame) : nullptr;
}

// (name): one of the framework's preferences of the frame, or null for a
// name it does not know.
void GetWebPreference(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1 || !info[0]->IsString()) {
    isolate->ThrowException(v8::Exception::TypeError(
        v8::String::NewFromUtf8Literal(isolate,
                                       "The preference name must be a string")));
    return;
  }
  content::RenderFrame* render_frame = FrameOfObject(info.This());
  if (!render_frame) {
    isolate->ThrowException(v8::Exception::Error(v8::String::NewFromUtf8Literal(
        isolate,
        "Render frame was torn down before webFrame.getWebPreference could be "
        "executed")));
    return;
  }
  const std::string name = *v8::String::Utf8Value(isolate, info[0]);
  const blink::web_pref::WebPreferences& prefs =
      render_frame->GetBlinkPreferences();
  if (name == "isWebView") {
    // A window opened by a page is never the guest of a <webview>.
    info.GetReturnValue().Set(!render_frame->GetWebFrame()->Opener() &&
                              prefs.is_webview);
  } else if (name == "hiddenPage") {
    info.GetReturnValue().Set(prefs.hidden_page);
  } else if (name == "nodeIntegration") {
    info.GetReturnValue().Set(prefs.node_integration);
  } else if (name == "webviewTag") {
    info.GetReturnValue().Set(prefs.webview_tag);
  } else {
    info.GetReturnValue().SetNull();
  }
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> main_frame = v8::Object::New(isolate);
  v8::Local<v8::Function> get_web_preference;
  if (v8::Function::New(context, &GetWebPreference)
          .ToLocal(&get_web_preference)) {
    main_frame
        ->Set(context, v8::String::NewFromUtf8Literal(isolate, "getWebPreference"),
              get_web_preference)
        .Check();
  }
  exports
      ->Set(context, v8::String::NewFromUtf8Literal(isolate, "mainFrame"),
            main_frame)
      .Check();
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_renderer_web_frame, Initialize)
