// The page events of the WebContents class that come from the page's
// delegate (a hung renderer, console messages, zoom requests), from new
// frames, and from title changes.
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/api/kestrune_api_web_frame_main.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/common/gin_converters/std_converter.h"
#include "url/gurl.h"
#include "v8.h"

namespace kestrune::api {

namespace {

// The getter of a frame accessor (SetFrameAccessor): the frame is looked
// up when read, so a frame gone by then reads as null.
void FrameOfDetails(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Array> id = info.Data().As<v8::Array>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  int32_t process_id = 0;
  int32_t routing_id = 0;
  v8::Local<v8::Value> value;
  if (!id->Get(context, 0).ToLocal(&value) ||
      !gin::ConvertFromV8(isolate, value, &process_id) ||
      !id->Get(context, 1).ToLocal(&value) ||
      !gin::ConvertFromV8(isolate, value, &routing_id)) {
    info.GetReturnValue().SetNull();
    return;
  }
  content::RenderFrameHost* frame =
      content::RenderFrameHost::FromID(process_id, routing_id);
  if (!frame) {
    info.GetReturnValue().SetNull();
    return;
  }
  info.GetReturnValue().Set(WebFrameMain::From(isolate, frame).ToV8());
}

}  // namespace

void WebContents::InitEvents() {
  // The page asks this object what to do with its console messages, a
  // hung renderer and zoom requests, unless whoever made the page answers.
  if (web_contents() && !web_contents()->GetDelegate())
    web_contents()->SetDelegate(this);
}

void WebContents::ResetEvents() {
  if (web_contents() && web_contents()->GetDelegate() == this)
    web_contents()->SetDelegate(nullptr);
}

bool SetFrameAccessor(v8::Isolate* isolate,
                      v8::Local<v8::Object> target,
                      const char* name,
                      int process_id,
                      int routing_id) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (context.IsEmpty())
    return false;
  v8::Local<v8::Array> id = v8::Array::New(isolate, 2);
  if (id->Set(context, 0, v8::Integer::New(isolate, process_id)).IsNothing() ||
      id->Set(context, 1, v8::Integer::New(isolate, routing_id)).IsNothing()) {
    return false;
  }
  v8::Local<v8::Function> getter;
  if (!v8::Function::New(context, &FrameOfDetails, id).ToLocal(&getter))
    return false;
  target->SetAccessorProperty(gin::StringToV8(isolate, name), getter,
                              v8::Local<v8::Function>(), v8::None);
  return true;
}

void WebContents::RenderFrameCreated(content::RenderFrameHost* frame) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> details = v8::Object::New(isolate_);
  if (!SetFrameAccessor(isolate_, details, "frame",
                        frame->GetProcess()->GetID(), frame->GetRoutingID()))
    return;
  Emit("frame-created", details);
}

void WebContents::TitleWasSet(content::NavigationEntry* entry) {
  std::u16string title;
  bool explicit_set = true;
  if (entry) {
    title = entry->GetTitle();
    const GURL& url = entry->GetURL();
    // A file without a title of its own goes by its file name.
    if (url.SchemeIsFile() && title.empty()) {
      const std::string path = url.path();
      title = base::UTF8ToUTF16(path.substr(path.find_last_of('/') + 1));
      explicit_set = false;
    }
  } else if (web_contents()) {
    title = web_contents()->GetTitle();
  }
  Emit("page-title-updated", title, explicit_set);
}

void WebContents::RendererUnresponsive(
    content::WebContents* source,
    content::RenderProcessHost* process,
    base::RepeatingClosure hang_monitor_restarter) {
  Emit("unresponsive");
}

void WebContents::RendererResponsive(content::WebContents* source,
                                     content::RenderProcessHost* process) {
  Emit("responsive");
}

bool WebContents::DidAddMessageToConsole(content::WebContents* source,
                                         int level,
                                         const std::u16string& message,
                                         int line_number,
                                         const std::u16string& source_id) {
  // A handler that prevents the default keeps the message out of the log.
  return Emit("console-message", level, message, line_number, source_id);
}

void WebContents::ContentsZoomChange(bool zoom_in) {
  Emit("zoom-changed", std::string(zoom_in ? "in" : "out"));
}

bool WebContents::HandleKeyboardEvent(
    content::WebContents* source,
    const content::NativeWebKeyboardEvent& event) {
  // A page that ignores menu shortcuts keeps its keys from the menus.
  if (WebContentsPreferences* preferences = WebContentsPreferences::From(source);
      preferences && preferences->ignore_menu_shortcuts()) {
    return false;
  }
  if (NativeWindow* window = owner_window())
    window->HandleKeyboardEvent(source, event);
  return false;
}

}  // namespace kestrune::api
