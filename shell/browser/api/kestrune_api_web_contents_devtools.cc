// The page's DevTools: opening, closing and querying its front end, and
// the front end's embedder messages reaching its host.

#include <memory>
#include <string>

#include "base/json/json_reader.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/devtools_agent_host.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/ui/inspectable_web_contents.h"
#include "shell/browser/ui/inspectable_web_contents_view.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "ui/views/view.h"

namespace kestrune::api {

// Hears the DevTools host and its view on behalf of the page's object.
class WebContents::DevToolsHooks : public InspectableWebContentsDelegate,
                                   public InspectableWebContentsViewDelegate {
 public:
  // Keeps a bare pointer to the page and owns nothing. The page creates these hooks in
  // InitDevTools and deletes them in ResetDevTools, so the page must outlive them.
  explicit DevToolsHooks(WebContents* page) : page_(page) {}

  // InspectableWebContentsDelegate:
  void DevToolsReloadPage() override { page_->Emit("devtools-reload-page"); }
  void DevToolsOpenInNewTab(const std::string& url) override {
    page_->Emit("devtools-open-url", url);
  }

  // InspectableWebContentsViewDelegate:
  void DevToolsFocused() override { page_->Emit("devtools-focused"); }
  // The front end's script object is stored before the event goes out, so a "devtools-opened"
  // listener can already read it from devToolsWebContents. The handle scope is needed because the
  // call comes from native code and creates local handles.
  void DevToolsOpened() override {
    v8::Isolate* isolate = page_->isolate_;
    v8::HandleScope scope(isolate);
    InspectableWebContents* host = page_->inspectable_web_contents();
    if (host && host->GetDevToolsWebContents()) {
      gin::Handle<WebContents> devtools =
          WebContents::FromOrCreate(isolate, host->GetDevToolsWebContents());
      if (!devtools.IsEmpty())
        page_->devtools_web_contents_.Reset(isolate, devtools.ToV8());
    }
    page_->Emit("devtools-opened");
  }
  // Drops the stored object before emitting, so a "devtools-closed" listener reads null from
  // devToolsWebContents rather than the page that is going away.
  void DevToolsClosed() override {
    page_->devtools_web_contents_.Reset();
    page_->Emit("devtools-closed");
  }

 private:
  WebContents* const page_;
};

// Remote and offscreen pages, and objects without a page, get no host. inspectable_web_contents_
// then stays null, which is why the methods below test it before use.
void WebContents::InitDevTools() {
  content::WebContents* contents = web_contents();
  if (type_ == Type::kRemote || IsOffScreen() || !contents)
    return;
  auto* context =
      static_cast<KestruneBrowserContext*>(contents->GetBrowserContext());
  // One hooks object serves as delegate of both the host and its view. The page holds it by raw
  // pointer, and ResetDevTools frees it.
  devtools_hooks_ = new DevToolsHooks(this);
  inspectable_web_contents_ = std::make_unique<InspectableWebContents>(
      contents, context ? context->prefs() : nullptr,
      type_ == Type::kWebView);
  inspectable_web_contents_->SetDelegate(devtools_hooks_);
  inspectable_web_contents_->GetView()->SetDelegate(devtools_hooks_);
}

// Does nothing when there is no host, so a second call is harmless. The host is moved out of the
// member before it is destroyed: a listener that runs meanwhile finds the member null, so
// isDevToolsOpened gives false and openDevTools returns at once.
void WebContents::ResetDevTools() {
  if (!inspectable_web_contents_)
    return;
  // The host goes first: closing DevTools still reaches the hooks.
  std::unique_ptr<InspectableWebContents> host =
      std::move(inspectable_web_contents_);
  host->ReleaseWebContents();
  host.reset();
  // The hooks may be freed only now, since the host and its view held pointers to them until the
  // reset above.
  delete devtools_hooks_;
  devtools_hooks_ = nullptr;
  devtools_web_contents_.Reset();
}

// Prefers the host's view and falls back to the page's own, as for a page that InitDevTools
// skipped. The result is null once the page is gone.
views::View* WebContents::GetViewForWindow() {
  if (inspectable_web_contents_ && inspectable_web_contents_->GetView())
    return inspectable_web_contents_->GetView();
  return web_contents() ? web_contents()->GetPageView() : nullptr;
}

void WebContents::OpenDevTools(gin::Arguments* args) {
  if (type_ == Type::kRemote || !devtools_enabled_ ||
      !inspectable_web_contents_) {
    return;
  }
  // Background pages, web views and pages without an owner window start out as "detach". The
  // "mode" option is read later and overrides it: a web view opened with {mode: "right"} passes
  // "right", while {activate: false} alone leaves "detach".
  std::string state;
  if (type_ == Type::kBackgroundPage || type_ == Type::kWebView ||
      !owner_window())
    state = "detach";
  bool activate = true;
  std::string title;
  // Options are read only from a single object argument; with two arguments, or a string, the
  // defaults stand. args is null when ToggleDevTools or InspectElement calls in.
  if (args && args->Length() == 1) {
    v8::Local<v8::Value> value = args->PeekNext();
    if (!value.IsEmpty() && value->IsObject()) {
      gin_helper::Dictionary options(args->isolate(), value.As<v8::Object>());
      options.Get("mode", &state);
      options.Get("activate", &activate);
      options.Get("title", &title);
    }
  }
  // Dock state and title are set before ShowDevTools, so they are in place when the front end
  // appears.
  inspectable_web_contents_->SetDockState(state);
  inspectable_web_contents_->SetDevToolsTitle(base::UTF8ToUTF16(title));
  inspectable_web_contents_->ShowDevTools(activate);
  // The front end's page has its script object from the start.
  if (content::WebContents* devtools =
          inspectable_web_contents_->GetDevToolsWebContents()) {
    gin::Handle<WebContents> object = FromOrCreate(isolate_, devtools);
    if (!object.IsEmpty())
      devtools_web_contents_.Reset(isolate_, object.ToV8());
  }
}

void WebContents::CloseDevTools() {
  if (inspectable_web_contents_)
    inspectable_web_contents_->CloseDevTools();
}

bool WebContents::IsDevToolsOpened() {
  return inspectable_web_contents_ &&
         inspectable_web_contents_->IsDevToolsViewShowing();
}

bool WebContents::IsDevToolsFocused() {
  return inspectable_web_contents_ &&
         inspectable_web_contents_->GetView()->IsDevToolsViewFocused();
}

void WebContents::ToggleDevTools() {
  if (IsDevToolsOpened())
    CloseDevTools();
  else
    OpenDevTools(nullptr);
}

// Opens DevTools with the default options if no front end exists yet, then passes the point to the
// agent host for the primary main frame. An existing front end is reused even if its view is not
// showing.
void WebContents::InspectElement(int x, int y) {
  if (type_ == Type::kRemote || !devtools_enabled_ ||
      !inspectable_web_contents_) {
    return;
  }
  if (!inspectable_web_contents_->GetDevToolsWebContents())
    OpenDevTools(nullptr);
  if (content::DevToolsAgentHost* agent =
          inspectable_web_contents_->agent_host()) {
    agent->InspectElement(web_contents()->GetPrimaryMainFrame(), x, y);
  }
}

// Makes another page the front end of this one. A value that is not a WebContents object, or one
// whose page is gone, is ignored without an error to the caller.
void WebContents::SetDevToolsWebContents(v8::Local<v8::Value> value) {
  WebContents* devtools = nullptr;
  if (!inspectable_web_contents_ ||
      !gin::ConvertFromV8(isolate_, value, &devtools) || !devtools ||
      !devtools->web_contents()) {
    return;
  }
  inspectable_web_contents_->SetDevToolsWebContents(devtools->web_contents());
}

std::u16string WebContents::GetDevToolsTitle() {
  return inspectable_web_contents_
             ? inspectable_web_contents_->GetDevToolsTitle()
             : std::u16string();
}

void WebContents::SetDevToolsTitle(const std::u16string& title) {
  if (inspectable_web_contents_)
    inspectable_web_contents_->SetDevToolsTitle(title);
}

// Null until a front end's object has been stored, and again after DevToolsClosed or ResetDevTools
// has dropped it.
v8::Local<v8::Value> WebContents::DevToolsWebContents(v8::Isolate* isolate) {
  if (devtools_web_contents_.IsEmpty())
    return v8::Null(isolate);
  return devtools_web_contents_.Get(isolate);
}

// Runs on the front end's own object, not on the inspected page's: web_contents() here is the
// DevTools page, and the host is looked up from it. Both the host and the devtools scheme of the
// last committed URL are required.
void WebContents::HandleDevToolsEmbedderMessage(const std::string& message) {
  content::WebContents* contents = web_contents();
  if (!contents)
    return;
  InspectableWebContents* host =
      InspectableWebContents::FromDevToolsWebContents(contents);
  // Only a DevTools front end talks to an embedder: any other page that
  // does is forging messages, and its renderer goes.
  if (!host || !contents->GetLastCommittedURL().SchemeIs("devtools")) {
    if (content::RenderFrameHost* frame = contents->GetPrimaryMainFrame()) {
      frame->GetProcess()->ShutdownForBadMessage(
          "DevTools embedder message from a page that is no DevTools front "
          "end");
    }
    return;
  }
  // The message must be a JSON dictionary. {"id": 1} goes on to the host, while [1] parses but is
  // a list, so it is logged and dropped like malformed text.
  std::optional<base::Value> parsed = base::JSONReader::Read(message);
  if (!parsed || !parsed->is_dict()) {
    LOG(ERROR) << "Invalid message was sent to embedder: " << message;
    return;
  }
  host->HandleMessageFromDevToolsFrontend(std::move(parsed->GetDict()));
}

// static
void WebContents::FillDevToolsOperations(
    v8::Isolate* isolate,
    v8::Local<v8::ObjectTemplate> prototype) {
  // openDevTools takes the raw gin::Arguments, so it parses its own options; the other methods
  // have theirs converted by gin. devToolsWebContents has a getter only, so scripts replace the
  // front end through setDevToolsWebContents.
  gin_helper::ObjectTemplateBuilder(isolate, prototype)
      .SetMethod("openDevTools", &WebContents::OpenDevTools)
      .SetMethod("closeDevTools", &WebContents::CloseDevTools)
      .SetMethod("isDevToolsOpened", &WebContents::IsDevToolsOpened)
      .SetMethod("isDevToolsFocused", &WebContents::IsDevToolsFocused)
      .SetMethod("toggleDevTools", &WebContents::ToggleDevTools)
      .SetMethod("inspectElement", &WebContents::InspectElement)
      .SetMethod("setDevToolsWebContents", &WebContents::SetDevToolsWebContents)
      .SetMethod("getDevToolsTitle", &WebContents::GetDevToolsTitle)
      .SetMethod("setDevToolsTitle", &WebContents::SetDevToolsTitle)
      .SetMethod("_handleDevToolsEmbedderMessage",
                 &WebContents::HandleDevToolsEmbedderMessage)
      .SetProperty("devToolsWebContents", &WebContents::DevToolsWebContents);
}

}  // namespace kestrune::api
