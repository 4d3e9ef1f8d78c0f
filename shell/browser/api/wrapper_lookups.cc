/*
 * Connects the shared script converters to the browser's own wrapper classes.
 * RegisterWrapperLookups() hands over a pair of functions for each of pages, frames and native
 * windows, one to find the script object and one to read it back, plus a factory for blob holders.
 * The functions keep no state, and the converters call them later, whenever such a value crosses
 * between C++ and script.
 */
#include "shell/browser/api/wrapper_lookups.h"

#include <string>

#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "shell/browser/api/kestrune_api_data_pipe_holder.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/api/kestrune_api_web_frame_main.h"
#include "shell/browser/native_window.h"
#include "shell/common/gin_converters/net_converter.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/wrapper_lookup.h"

namespace kestrune::api {

namespace {

v8::Local<v8::Value> WebContentsToV8(v8::Isolate* isolate,
                                     content::WebContents* web_contents) {
  gin::Handle<WebContents> object =
      WebContents::FromOrCreate(isolate, web_contents);
  // Scripts see null, not an exception or an empty value, when there is no object for the page.
  if (object.IsEmpty())
    return v8::Null(isolate);
  return object.ToV8();
}

bool WebContentsFromV8(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       content::WebContents** out) {
  // The destroyed check comes before the unwrap, so a script object whose native side is gone is
  // turned down without touching that side.
  if (!value->IsObject() ||
      gin_helper::Destroyable::IsDestroyed(value.As<v8::Object>())) {
    return false;
  }
  WebContents* object = gin::UnwrapNative<WebContents>(isolate, value);
  // The script object can be there without a page, and that fails the conversion too. `out` is
  // written on success only.
  if (!object || !object->web_contents())
    return false;
  *out = object->web_contents();
  return true;
}

v8::Local<v8::Value> FrameToV8(v8::Isolate* isolate,
                               content::RenderFrameHost* frame) {
  gin::Handle<WebFrameMain> object = WebFrameMain::From(isolate, frame);
  // As for pages, a missing wrapper becomes null.
  if (object.IsEmpty())
    return v8::Null(isolate);
  return object.ToV8();
}

// A WebFrameMain whose frame is gone reads back as no frame.
bool FrameFromV8(v8::Isolate* isolate,
                 v8::Local<v8::Value> value,
                 content::RenderFrameHost** out) {
  WebFrameMain* object = gin::UnwrapNative<WebFrameMain>(isolate, value);
  // Only a value that is no WebFrameMain fails. Success may still store null in `out`, so callers
  // must check the pointer as well as the result; a page without contents fails instead.
  if (!object)
    return false;
  *out = object->render_frame_host();
  return true;
}

v8::Local<v8::Value> WindowToV8(v8::Isolate* isolate, NativeWindow* window) {
  return BaseWindow::From(isolate, window);
}

bool WindowFromV8(v8::Isolate* isolate,
                  v8::Local<v8::Value> value,
                  NativeWindow** out) {
  // One-field wrappers carry no type of their own; the native object's
  // dynamic type tells a window from the other classes.
  BaseWindow* window = nullptr;
  // On failure `window` is not read and `out` keeps its old value.
  if (!gin::ConvertFromV8(isolate, value, &window))
    return false;
  *out = window->window();
  return true;
}

v8::Local<v8::Value> MakeBlobHolder(v8::Isolate* isolate,
                                    network::DataElement& element,
                                    std::string* id) {
  gin::Handle<DataPipeHolder> holder = DataPipeHolder::Create(isolate, element);
  // An empty local, unlike the null of the lookups above, tells the caller that no holder was
  // made; `id` is then left alone.
  if (holder.IsEmpty())
    return v8::Local<v8::Value>();
  *id = holder->id();
  return holder.ToV8();
}

}  // namespace

void RegisterWrapperLookups() {
  // Needed before the first conversion of these types, since the converters reach the wrapper
  // classes through these functions.
  gin_helper::WrapperLookup<content::WebContents>::Register(&WebContentsToV8,
                                                            &WebContentsFromV8);
  gin_helper::WrapperLookup<content::RenderFrameHost>::Register(&FrameToV8,
                                                                &FrameFromV8);
  gin_helper::WrapperLookup<NativeWindow>::Register(&WindowToV8, &WindowFromV8);
  SetBlobHolderFactory(&MakeBlobHolder);
}

}  // namespace kestrune::api
