// The methods of the WebContents class that embed a webview guest in its
// embedder's page.
#include "content/public/browser/web_contents.h"
#include "gin/handle.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_view_guest_delegate.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"

namespace kestrune::api {

namespace {

// The object of a live page, or null.
WebContents* LiveWebContents(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  WebContents* object = nullptr;
  // An empty handle is ruled out before the conversion, and an object whose page is gone counts as
  // no object, so callers use web_contents() of a non-null result without a check.
  if (value.IsEmpty() || !gin::ConvertFromV8(isolate, value, &object) ||
      !object || !object->web_contents()) {
    return nullptr;
  }
  return object;
}

}  // namespace

void WebContents::InitGuest(v8::Isolate* isolate,
                            const gin_helper::Dictionary& options) {
  v8::Local<v8::Value> value;
  WebContents* embedder = nullptr;
  if (options.Get("embedder", &value))
    embedder = LiveWebContents(isolate, value);
  // A guest is never its own embedder.
  if (embedder == this)
    embedder = nullptr;
  // Held weakly: the guest does not keep its embedder alive, and HostWebContents gives null once
  // the embedder is gone.
  if (embedder)
    embedder_ = embedder->GetWeakPtr();
  // The delegate is made even without an embedder, with null in its place, since AttachToIframe
  // and DetachFromOuterFrame take its presence as the mark of a guest.
  guest_delegate_ = std::make_unique<WebViewGuestDelegate>(
      embedder ? embedder->web_contents() : nullptr, this);
}

void WebContents::AttachToIframe(gin_helper::Arguments* args) {
  v8::Local<v8::Value> value;
  int32_t frame_id = 0;
  if (!args->GetNext(&value)) {
    args->ThrowError();
    return;
  }
  WebContents* embedder = LiveWebContents(args->isolate(), value);
  if (!embedder) {
    args->ThrowError();
    return;
  }
  if (!args->GetNext(&frame_id)) {
    args->ThrowError();
    return;
  }
  // Set once the arguments are valid and before the checks below, so it says that attaching was
  // asked for; "did-attach" is sent only if the delegate reports success.
  attached_ = true;
  if (!guest_delegate_ || embedder == this)
    return;
  if (!guest_delegate_->AttachToIframe(embedder->web_contents(), frame_id))
    return;
  Emit("did-attach");
}

void WebContents::SetEmbedder(gin_helper::Arguments* args) {
  v8::Local<v8::Value> value;
  WebContents* embedder = nullptr;
  if (!args->GetNext(&value) ||
      !(embedder = LiveWebContents(args->isolate(), value))) {
    args->ThrowError();
    return;
  }
  // Naming the guest itself is ignored without an error, as in InitGuest.
  if (embedder == this)
    return;
  embedder_ = embedder->GetWeakPtr();
  // The guest takes over its embedder's window; if the embedder has none, the present owner window
  // stays.
  if (NativeWindow* window = embedder->owner_window())
    SetOwnerWindow(window);
}

void WebContents::DetachFromOuterFrame() {
  // A guest goes with the frame it leaves, as its document would.
  if (guest_delegate_ && web_contents() &&
      web_contents()->GetOuterWebContents()) {
    // Reached only by a guest that sits in an outer page; for other pages the method does nothing.
    guest_delegate_->DetachAndDestroy();
  }
}

v8::Local<v8::Value> WebContents::HostWebContents(v8::Isolate* isolate) {
  if (!embedder_)
    return v8::Null(isolate);
  v8::Local<v8::Object> wrapper;
  if (!embedder_->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Null(isolate);
  return wrapper;
}

// Sends the same event with the same object shape as PreferredSizeChanged, so one listener serves
// both.
void WebContents::UpdatePreferredSize(content::WebContents* source, int width,
                                      int height) {
  v8::HandleScope handle_scope(isolate_);
  gin_helper::Dictionary size = gin_helper::Dictionary::CreateEmpty(isolate_);
  size.Set("width", width);
  size.Set("height", height);
  Emit("preferred-size-changed", size);
}

// static
void WebContents::FillGuestMethods(v8::Isolate* isolate,
                                   v8::Local<v8::ObjectTemplate> prototype) {
  gin_helper::ObjectTemplateBuilder(isolate, prototype)
      .SetMethod("attachToIframe", &WebContents::AttachToIframe)
      .SetMethod("setEmbedder", &WebContents::SetEmbedder)
      .SetMethod("detachFromOuterFrame", &WebContents::DetachFromOuterFrame);
}

}  // namespace kestrune::api
