/*
 * Hosts the DevTools front end for one inspected page. ShowDevTools sets up the dispatcher, makes
 * a front-end page unless an external one was given, attaches to the page's agent host and loads
 * the front end. Embedder messages then come in through HandleMessageFromDevToolsFrontend and the
 * dispatcher to the handlers here, while protocol traffic passes between front end and agent host.
 * Calls to the front end are scripts run in its main frame. Protocol messages reach it only after
 * LoadCompleted, and DevToolsContentsGone undoes the whole set-up.
 */
#include "shell/browser/ui/inspectable_web_contents.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/strings/pattern.h"
#include "base/strings/utf_string_conversions.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/scoped_user_pref_update.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/ui/inspectable_web_contents_view.h"
#include "ui/display/screen.h"

namespace kestrune {

namespace {

// Kept in ascending order, because StepZoomLevel takes the neighbouring entry as the next step.
constexpr std::array<double, 16> kPresetFactors = {
    0.25, 0.333, 0.5, 0.666, 0.75, 0.9, 1.0, 1.1,
    1.25, 1.5,   1.75, 2.0, 2.5,   3.0, 4.0, 5.0};

// The first %s takes the remote base, the second "true" or nothing for docking.
constexpr char kFrontEndURL[] =
    "devtools://devtools/bundled/devtools_app.html?remoteBase=%s&can_dock=%s"
    "&toolbarColor=rgba(223,223,223,1)&textColor=rgba(0,0,0,1)"
    "&experiments=true";
// Where front-end files of other engine revisions would come from; this
// engine serves its own bundled front end only.
constexpr char kRemoteBase[] =
    "https://devtools-frontend.invalid/serve_file/@kestrune/";

// Finds the host from its front-end page. Entries are added in ShowDevTools and erased in
// DevToolsContentsGone; neither pointer is owned. The map is never freed, so no destructor runs at
// exit.
std::map<content::WebContents*, InspectableWebContents*>& FrontEnds() {
  static auto* map = new std::map<content::WebContents*, InspectableWebContents*>;
  return *map;
}

// The first %s becomes `a` and each later one `b`; any other character, a lone % included, is
// copied as it is. Looking at p[1] stays in bounds because the string ends in a NUL.
std::string Format2(const char* format, const std::string& a,
                    const std::string& b) {
  std::string out;
  bool first = true;
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += first ? a : b;
      first = false;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// static
void InspectableWebContents::RegisterPrefs(PrefRegistrySimple* registry) {
  // The same defaults as RestoreBounds falls back on for missing keys, so change the two together.
  base::Value::Dict bounds;
  bounds.Set("x", 0);
  bounds.Set("y", 0);
  bounds.Set("width", 800);
  bounds.Set("height", 600);
  registry->RegisterDictionaryPref(kBoundsPref, std::move(bounds));
  // This is a level, not a factor: level 0 means 1.2^0, or 100%.
  registry->RegisterDoublePref(kZoomPref, 0.0);
  registry->RegisterDictionaryPref(kPreferencesPref);
}

// static
gfx::Rect InspectableWebContents::RestoreBounds(
    const base::Value& stored,
    const std::vector<gfx::Rect>& displays,
    const gfx::Rect& fallback) {
  // Stays empty when `stored` is no dictionary; the size check below then turns it into 800 by
  // 600.
  gfx::Rect bounds;
  if (stored.is_dict()) {
    const base::Value::Dict& dict = stored.GetDict();
    bounds = gfx::Rect(dict.FindInt("x").value_or(0),
                       dict.FindInt("y").value_or(0),
                       dict.FindInt("width").value_or(800),
                       dict.FindInt("height").value_or(600));
  }
  // One side under 100 replaces both: a stored 1200 by 50 becomes 800 by 600, not 1200 by 600.
  if (bounds.height() < 100 || bounds.width() < 100)
    bounds.set_size(gfx::Size(800, 600));
  // Only the top-left corner counts, so a window reaching past the edge of its display keeps its
  // place.
  bool on_display = false;
  for (const gfx::Rect& display : displays)
    on_display = on_display || display.Contains(bounds.origin());
  if (!on_display) {
    // Centres on the fallback: 800 by 600 on a 1920 by 1080 display at the origin lands at (560,
    // 240).
    bounds.set_x(fallback.x() + (fallback.width() - bounds.width()) / 2);
    bounds.set_y(fallback.y() + (fallback.height() - bounds.height()) / 2);
  }
  return bounds;
}

// static
double InspectableWebContents::StepZoomLevel(double level, bool zoom_in) {
  // Levels are exponents of 1.2. Level 0 is factor 1.0; a step in goes to 1.1, so the result is
  // log(1.1) / log(1.2), about 0.523, and a step out to 0.9 gives about -0.578.
  const double factor = std::pow(1.2, level);
  for (size_t i = 0; i < kPresetFactors.size(); ++i) {
    // The way through pow and log is not exact, so a preset matches within 0.001. The presets lie
    // much further apart than that, so at most one can match.
    if (std::fabs(kPresetFactors[i] - factor) >= 0.001)
      continue;
    if (zoom_in && i + 1 < kPresetFactors.size())
      return std::log(kPresetFactors[i + 1]) / std::log(1.2);
    if (!zoom_in && i > 0)
      return std::log(kPresetFactors[i - 1]) / std::log(1.2);
    return level;
  }
  return level;
}

// static
std::vector<InspectableWebContents::FrontEndCall>
InspectableWebContents::SplitProtocolMessage(const std::string& message) {
  std::vector<FrontEndCall> calls;
  // A message of exactly the limit already takes the chunked form, as a single chunk.
  if (message.size() < kMaxMessageChunkSize) {
    calls.push_back({"dispatchMessage", message, std::nullopt});
    return calls;
  }
  // A message of 40000000 bytes becomes two pieces, of 33554432 and 6445568 bytes. The first
  // carries "40000000" as the total and the second "0".
  for (size_t pos = 0; pos < message.size(); pos += kMaxMessageChunkSize) {
    calls.push_back({"dispatchMessageChunk",
                     message.substr(pos, kMaxMessageChunkSize),
                     pos == 0 ? std::to_string(message.size()) : "0"});
  }
  return calls;
}

// static
InspectableWebContents* InspectableWebContents::FromDevToolsWebContents(
    content::WebContents* devtools_contents) {
  auto it = FrontEnds().find(devtools_contents);
  return it == FrontEnds().end() ? nullptr : it->second;
}

// Only the window state is prepared here. The observer starts on no page, since the front end's
// page does not exist until ShowDevTools.
InspectableWebContents::InspectableWebContents(content::WebContents* inspected,
                                               PrefService* pref_service,
                                               bool is_guest)
    : content::WebContentsObserver(nullptr),
      pref_service_(pref_service),
      inspected_(inspected),
      is_guest_(is_guest) {
  std::vector<gfx::Rect> displays;
  gfx::Rect fallback;
  if (display::Screen* screen = display::Screen::GetScreen()) {
    for (const display::Display& display : screen->GetAllDisplays())
      displays.push_back(display.bounds());
    fallback = screen->GetPrimaryDisplay().bounds();
  }
  base::Value stored;
  if (pref_service_)
    stored = base::Value(pref_service_->GetDict(kBoundsPref).Clone());
  devtools_bounds_ = RestoreBounds(stored, displays, fallback);
  // The view is handed this object, so it is made after the bounds are in place.
  view_ = std::make_unique<InspectableWebContentsView>(this);
}

// Tears the front end down while the view is still there, because DevToolsContentsGone closes the
// view and tells its delegate.
InspectableWebContents::~InspectableWebContents() {
  if (GetDevToolsWebContents())
    DevToolsContentsGone();
  view_.reset();
}

// At most one of the two is set: SetDevToolsWebContents refuses an external page while a managed
// one exists, and ShowDevTools makes a managed one only without an external.
content::WebContents* InspectableWebContents::GetDevToolsWebContents() const {
  if (external_devtools_web_contents_)
    return external_devtools_web_contents_;
  return managed_devtools_web_contents_.get();
}

// "detach" leaves the last dock side in place and only turns docking off. Both values are read
// when the front end is loaded, so a change does not move one that is already open.
void InspectableWebContents::SetDockState(const std::string& state) {
  if (state == "detach") {
    can_dock_ = false;
  } else {
    can_dock_ = true;
    dock_state_ = state;
  }
}

void InspectableWebContents::SetDevToolsTitle(const std::u16string& title) {
  // Kept as well as shown: LoadCompleted applies it again when undocked, and while it is non-empty
  // InspectedURLChanged leaves the title alone.
  title_ = title;
  view_->SetTitle(title);
}

std::u16string InspectableWebContents::GetDevToolsTitle() {
  return view_->GetTitle();
}

void InspectableWebContents::SetDevToolsWebContents(
    content::WebContents* devtools) {
  if (!managed_devtools_web_contents_)
    external_devtools_web_contents_ = devtools;
}

void InspectableWebContents::ShowDevTools(bool activate) {
  // The dispatcher doubles as the sign that DevTools is open. A second call then only shows the
  // view again, and does nothing for an external page.
  if (embedder_message_dispatcher_) {
    if (managed_devtools_web_contents_)
      view_->ShowDevTools(activate);
    return;
  }
  // Remembered because the view is first shown in LoadCompleted, not here.
  activate_ = activate;
  embedder_message_dispatcher_ =
      std::make_unique<DevToolsEmbedderMessageDispatcher>(this);
  if (!external_devtools_web_contents_) {
    content::WebContents::CreateParams params;
    params.browser_context = inspected_->GetBrowserContext();
    managed_devtools_web_contents_ = content::WebContents::Create(params);
    // Lets the page's request to close itself arrive in CloseContents.
    managed_devtools_web_contents_->SetDelegate(this);
  }
  content::WebContents* devtools = GetDevToolsWebContents();
  // Entered before the load starts, so that FromDevToolsWebContents already knows the page when
  // its first messages come.
  FrontEnds()[devtools] = this;
  Observe(devtools);
  // Agent messages that arrive before the front end has loaded are dropped by
  // DispatchProtocolMessage.
  AttachToAgentHost(content::DevToolsAgentHost::GetOrCreateFor(inspected_));
  const std::string url =
      Format2(kFrontEndURL, kRemoteBase, can_dock_ ? "true" : "");
  content::NavigationController::LoadURLParams load(GURL{url});
  devtools->GetController().LoadURLWithParams(load);
}

void InspectableWebContents::CloseDevTools() {
  if (!GetDevToolsWebContents())
    return;
  // Cleared first, so protocol messages sent during the close are no longer passed on.
  frontend_loaded_ = false;
  if (managed_devtools_web_contents_) {
    // DevToolsContentsGone calls the view's CloseDevTools once more, so that method has to put up
    // with being repeated.
    view_->CloseDevTools();
    DevToolsContentsGone();
  } else {
    // An external page is not owned here and stays open. Without the dispatcher its embedder
    // messages are ignored, and the next ShowDevTools runs the full set-up again.
    embedder_message_dispatcher_.reset();
  }
  if (!is_guest_ && inspected_ && inspected_->GetPageView())
    inspected_->GetPageView()->RequestFocus();
}

bool InspectableWebContents::IsDevToolsViewShowing() {
  return managed_devtools_web_contents_ && view_->IsDevToolsViewShowing();
}

void InspectableWebContents::AttachToAgentHost(
    scoped_refptr<content::DevToolsAgentHost> host) {
  // Leaves the old host first, so this client is attached to one agent host at a time. A null
  // `host` therefore just detaches.
  Detach();
  agent_host_ = std::move(host);
  if (agent_host_)
    agent_host_->AttachClient(this);
}

void InspectableWebContents::Detach() {
  if (agent_host_)
    agent_host_->DetachClient(this);
  agent_host_ = nullptr;
}

// The teardown comes before the view and the page pointer are dropped, since it still uses the
// view. Afterwards GetView() and GetWebContents() are null, and ShowDevTools must not be called
// again.
void InspectableWebContents::ReleaseWebContents() {
  if (GetDevToolsWebContents())
    DevToolsContentsGone();
  view_.reset();
  inspected_ = nullptr;
}

// The copy in memory changes even without a preference service; the keys are those RestoreBounds
// reads.
void InspectableWebContents::SaveDevToolsBounds(const gfx::Rect& bounds) {
  devtools_bounds_ = bounds;
  if (!pref_service_)
    return;
  base::Value::Dict dict;
  dict.Set("x", bounds.x());
  dict.Set("y", bounds.y());
  dict.Set("width", bounds.width());
  dict.Set("height", bounds.height());
  pref_service_->SetDict(kBoundsPref, std::move(dict));
}

double InspectableWebContents::GetDevToolsZoomLevel() const {
  return pref_service_ ? pref_service_->GetDouble(kZoomPref) : 0.0;
}

void InspectableWebContents::UpdateDevToolsZoomLevel(double level) {
  content::WebContents* devtools = GetDevToolsWebContents();
  if (devtools && devtools->GetPrimaryMainFrame()) {
    // A temporary level belongs to this one frame, so other pages of the same host keep their
    // zoom.
    content::HostZoomMap::GetForWebContents(devtools)->SetTemporaryZoomLevel(
        devtools->GetPrimaryMainFrame()->GetGlobalId(), level);
  }
  // Saved even when no front end is open; ActivateWindow applies it to the next one.
  if (pref_service_)
    pref_service_->SetDouble(kZoomPref, level);
}

void InspectableWebContents::CallFrontEndMethod(const std::string& object,
                                                const std::string& method,
                                                const base::Value* arg1,
                                                const base::Value* arg2,
                                                const base::Value* arg3) {
  content::WebContents* devtools = GetDevToolsWebContents();
  if (!devtools || !devtools->GetPrimaryMainFrame())
    return;
  // `object` and `method` go into the script as they are, so they must be plain script names; only
  // the arguments are encoded. With id 7 and the value true, an acknowledgement becomes
  // DevToolsAPI.embedderMessageAck(7, true).
  std::string code = object + "." + method + "(";
  const base::Value* args[] = {arg1, arg2, arg3};
  bool first = true;
  for (const base::Value* arg : args) {
    if (!arg)
      break;
    // A value that cannot be written as JSON ends the list like an absent one, so no later
    // argument slips into its position.
    std::optional<std::string> json = base::WriteJson(*arg);
    if (!json)
      break;
    if (!first)
      code += ", ";
    code += *json;
    first = false;
  }
  code += ")";
  devtools->GetPrimaryMainFrame()->ExecuteJavaScript(
      base::UTF8ToUTF16(code), false,
      base::BindOnce([](content::RenderFrameHost::JavaScriptResultType,
                        base::Value) {}));
}

void InspectableWebContents::HandleMessageFromDevToolsFrontend(
    base::Value::Dict message) {
  if (!embedder_message_dispatcher_)
    return;
  const std::string* method = message.FindString("method");
  const base::Value* params = message.Find("params");
  // A message without parameters is valid, but parameters of any type other than a list are
  // refused.
  if (!method || (params && !params->is_list())) {
    LOG(ERROR) << "Invalid message was sent to embedder: "
               << base::WriteJson(message).value_or("");
    return;
  }
  const int id = message.FindInt("id").value_or(0);
  // Stands in for missing parameters; it is a local of this method so that it outlives the
  // Dispatch call.
  base::Value::List empty;
  embedder_message_dispatcher_->Dispatch(
      base::BindOnce(
          [](base::WeakPtr<InspectableWebContents> self, int id,
             const base::Value* value) {
            // The answer may come after this object is gone; the weak pointer then drops it.
            if (self)
              self->SendMessageAck(id, value);
          },
          weak_factory_.GetWeakPtr(), id),
      *method, params ? params->GetList() : empty);
}

void InspectableWebContents::SendMessageAck(int request_id,
                                            const base::Value* value) {
  base::Value id(request_id);
  // Null and a none value both send the id alone, so the front end still learns that its request
  // is finished.
  if (value && !value->is_none())
    CallFrontEndMethod("DevToolsAPI", "embedderMessageAck", &id, value);
  else
    CallFrontEndMethod("DevToolsAPI", "embedderMessageAck", &id);
}

void InspectableWebContents::DispatchProtocolMessage(
    content::DevToolsAgentHost* agent_host,
    base::span<const uint8_t> message) {
  // Messages before LoadCompleted are dropped, not queued.
  if (!frontend_loaded_)
    return;
  const std::string text(reinterpret_cast<const char*>(message.data()),
                         message.size());
  for (FrontEndCall& call : SplitProtocolMessage(text)) {
    // The piece is sent as a string value, so JSON encoding quotes it: {"id":1} arrives as the
    // string "{\"id\":1}", which the front end has to parse itself.
    base::Value piece(std::move(call.piece));
    if (call.size) {
      base::Value size(*call.size);
      CallFrontEndMethod("DevToolsAPI", call.method, &piece, &size);
    } else {
      CallFrontEndMethod("DevToolsAPI", call.method, &piece);
    }
  }
}

void InspectableWebContents::AgentHostClosed(
    content::DevToolsAgentHost* agent_host) {}

void InspectableWebContents::ActivateWindow() {
  // Puts the stored level onto the front end's frame, and writes the same value back to the
  // preference.
  UpdateDevToolsZoomLevel(GetDevToolsZoomLevel());
}

void InspectableWebContents::CloseWindow() {
  // Only starts the page's beforeunload handling. Nothing is torn down here; that happens in
  // CloseContents.
  if (content::WebContents* devtools = GetDevToolsWebContents())
    devtools->DispatchBeforeUnload(false);
}

void InspectableWebContents::LoadCompleted() {
  // Opens the way for DispatchProtocolMessage.
  frontend_loaded_ = true;
  if (managed_devtools_web_contents_)
    view_->ShowDevTools(activate_);
  if (can_dock_) {
    // A side given through SetDockState wins over the one the front end saved.
    if (dock_state_.empty() && pref_service_) {
      const std::string* stored =
          pref_service_->GetDict(kPreferencesPref).FindString("currentDockState");
      if (stored) {
        dock_state_ = *stored;
        // The saved value can carry its own quotes, as in "right" with the quotes included; left
        // in, they would end the string literal in the script below early.
        std::erase(dock_state_, '"');
      }
    }
    // The dock controller as the bundled front end names it (later front
    // ends moved it under EUI).
    const std::string script =
        "(globalThis.EUI ? EUI.DockController.DockController.instance() : "
        "Components.dockController).setDockSide(\"" +
        dock_state_ + "\");";
    if (content::WebContents* devtools = GetDevToolsWebContents()) {
      devtools->GetPrimaryMainFrame()->ExecuteJavaScript(
          base::UTF8ToUTF16(script), false,
          base::BindOnce([](content::RenderFrameHost::JavaScriptResultType,
                            base::Value) {}));
    }
  } else {
    // The host does this itself, not at the front end's request, so the callback is empty and
    // SetIsDocked skips it.
    SetIsDocked(DispatchCallback(), false);
    if (!title_.empty())
      view_->SetTitle(title_);
  }
  base::Value extensions{base::Value::List()};
  CallFrontEndMethod("DevToolsAPI", "addExtensions", &extensions);
  // Told last, once the view is shown and the docking and title have been dealt with.
  if (InspectableWebContentsViewDelegate* d = view_->GetDelegate())
    d->DevToolsOpened();
}

void InspectableWebContents::SetInspectedPageBounds(const gfx::Rect& rect) {
  if (managed_devtools_web_contents_)
    view_->SetInspectedPageBounds(rect);
}

void InspectableWebContents::InspectedURLChanged(const std::string& url) {
  // An external page has no view to name, and a title set by SetDevToolsTitle takes precedence
  // over the URL.
  if (managed_devtools_web_contents_ && title_.empty())
    view_->SetTitle(base::UTF8ToUTF16("Developer Tools - " + url));
}

void InspectableWebContents::SetIsDocked(DispatchCallback callback,
                                         bool docked) {
  if (managed_devtools_web_contents_)
    view_->SetIsDocked(docked, activate_);
  // Answered for an external page too, although nothing is docked there.
  if (callback)
    std::move(callback).Run(nullptr);
}

void InspectableWebContents::OpenInNewTab(const std::string& url) {
  if (delegate_)
    delegate_->DevToolsOpenInNewTab(url);
}

void InspectableWebContents::ShowItemInFolder(const std::string& path) {
  // Opening the file manager is the window's business; nothing here yet.
}

// Like the other requests handed to the delegate, this is silently dropped when none is set. No
// acknowledgement is sent from here; any result has to come back through the delegate's side.
void InspectableWebContents::SaveToFile(const std::string& url,
                                        const std::string& content,
                                        bool save_as) {
  if (delegate_)
    delegate_->DevToolsSaveToFile(url, content, save_as);
}

void InspectableWebContents::AppendToFile(const std::string& url,
                                          const std::string& content) {
  if (delegate_)
    delegate_->DevToolsAppendToFile(url, content);
}

void InspectableWebContents::RequestFileSystems() {
  if (delegate_)
    delegate_->DevToolsRequestFileSystems();
}

void InspectableWebContents::AddFileSystem(const std::string& type) {
  if (delegate_)
    delegate_->DevToolsAddFileSystem(type, std::string());
}

void InspectableWebContents::RemoveFileSystem(const std::string& path) {
  if (delegate_)
    delegate_->DevToolsRemoveFileSystem(path);
}

void InspectableWebContents::IndexPath(int request_id,
                                       const std::string& path,
                                       const std::string& excluded_folders) {
  if (delegate_)
    delegate_->DevToolsIndexPath(request_id, path, excluded_folders);
}

void InspectableWebContents::LoadNetworkResource(DispatchCallback callback,
                                                 const std::string& url,
                                                 const std::string& headers,
                                                 int stream_id) {
  // Loading resources for the front end is not built: every request is
  // answered as not found, so the front end goes on without it.
  base::Value::Dict response;
  response.Set("statusCode", 404);
  base::Value value(std::move(response));
  // `value` is a local, so the pointer is good only while the callback runs.
  std::move(callback).Run(&value);
}

void InspectableWebContents::StopIndexing(int request_id) {
  if (delegate_)
    delegate_->DevToolsStopIndexing(request_id);
}

void InspectableWebContents::SearchInPath(int request_id,
                                          const std::string& path,
                                          const std::string& query) {
  if (delegate_)
    delegate_->DevToolsSearchInPath(request_id, path, query);
}

void InspectableWebContents::SetEyeDropperActive(bool active) {
  if (delegate_)
    delegate_->DevToolsSetEyeDropperActive(active);
}

void InspectableWebContents::ZoomIn() {
  // Steps from the stored level. If that is not a preset, StepZoomLevel returns it unchanged and
  // only ResetZoom gets back to one.
  UpdateDevToolsZoomLevel(StepZoomLevel(GetDevToolsZoomLevel(), true));
}

void InspectableWebContents::ZoomOut() {
  UpdateDevToolsZoomLevel(StepZoomLevel(GetDevToolsZoomLevel(), false));
}

void InspectableWebContents::ResetZoom() {
  UpdateDevToolsZoomLevel(0.0);
}

void InspectableWebContents::DispatchProtocolMessageFromDevToolsFrontend(
    const std::string& message) {
  // A reload goes to the delegate instead of the agent host. The pattern depends on the order id,
  // method, params with no spaces between; a message written otherwise is forwarded like the rest.
  if (base::MatchPattern(message,
                         "{\"id\":*,\"method\":\"Page.reload\",\"params\":*}")) {
    if (delegate_)
      delegate_->DevToolsReloadPage();
    return;
  }
  if (agent_host_) {
    // Passed on byte for byte, with this object as the client, so the replies return through
    // DispatchProtocolMessage.
    agent_host_->DispatchProtocolMessage(
        this, base::span<const uint8_t>(
                  reinterpret_cast<const uint8_t*>(message.data()),
                  message.size()));
  }
}

void InspectableWebContents::SendJsonRequest(DispatchCallback callback,
                                             const std::string& browser_id,
                                             const std::string& url) {
  // No request is made; the null answer lets the front end carry on.
  std::move(callback).Run(nullptr);
}

void InspectableWebContents::GetPreferences(DispatchCallback callback) {
  // A copy of the whole dictionary, or an empty one without a preference service, so the front end
  // gets a dictionary either way.
  base::Value prefs(pref_service_
                        ? pref_service_->GetDict(kPreferencesPref).Clone()
                        : base::Value::Dict());
  std::move(callback).Run(&prefs);
}

void InspectableWebContents::GetPreference(DispatchCallback callback,
                                           const std::string& name) {
  // Points into the preference dictionary itself, not a copy, so it must be used before the
  // preferences change. An unknown name gives null, which is acknowledged with the id alone.
  const base::Value* value =
      pref_service_ ? pref_service_->GetDict(kPreferencesPref).Find(name)
                    : nullptr;
  std::move(callback).Run(value);
}

void InspectableWebContents::SetPreference(const std::string& name,
                                           const std::string& value) {
  if (!pref_service_)
    return;
  // Edits the stored dictionary in place; preference observers are notified when `update` goes out
  // of scope.
  ScopedDictPrefUpdate update(pref_service_, kPreferencesPref);
  update->Set(name, value);
}

void InspectableWebContents::RemovePreference(const std::string& name) {
  if (!pref_service_)
    return;
  ScopedDictPrefUpdate update(pref_service_, kPreferencesPref);
  update->Remove(name);
}

void InspectableWebContents::ClearPreferences() {
  if (!pref_service_)
    return;
  ScopedDictPrefUpdate update(pref_service_, kPreferencesPref);
  update->clear();
}

void InspectableWebContents::GetSyncInformation(DispatchCallback callback) {
  base::Value::Dict info;
  info.Set("isSyncActive", false);
  base::Value value(std::move(info));
  std::move(callback).Run(&value);
}

void InspectableWebContents::Reattach(DispatchCallback callback) {
  if (agent_host_) {
    // Leaving and rejoining the same host starts a fresh protocol session. The reference in
    // agent_host_ is held throughout, so the host cannot go away in between.
    agent_host_->DetachClient(this);
    agent_host_->AttachClient(this);
  }
  std::move(callback).Run(nullptr);
}

void InspectableWebContents::RegisterExtensionsAPI(const std::string& origin,
                                                   const std::string& script) {
  // The key is the origin with a slash added; registering the same origin again replaces its
  // script.
  extensions_api_[origin + "/"] = script;
}

// Reached when the front end's page is destroyed from outside. Our own teardown stops observing
// first, so it does not come back through here.
void InspectableWebContents::WebContentsDestroyed() {
  DevToolsContentsGone();
}

void InspectableWebContents::OnWebContentsFocused() {
  if (view_ && view_->GetDelegate()) view_->GetDelegate()->DevToolsFocused();
}

// For a managed page this destroys `source` before returning, so it must not be used afterwards.
void InspectableWebContents::CloseContents(content::WebContents* source) {
  CloseDevTools();
}

void InspectableWebContents::DevToolsContentsGone() {
  content::WebContents* devtools = GetDevToolsWebContents();
  // Erased while the pointer is still known; further down both page members are cleared.
  if (devtools)
    FrontEnds().erase(devtools);
  if (managed_devtools_web_contents_)
    managed_devtools_web_contents_->SetDelegate(nullptr);
  frontend_loaded_ = false;
  external_devtools_web_contents_ = nullptr;
  // Observing ends before the page is destroyed, or its WebContentsDestroyed would start this
  // teardown a second time.
  Observe(nullptr);
  Detach();
  embedder_message_dispatcher_.reset();
  // The view lets go of the front end's page before it is destroyed.
  if (view_)
    view_->CloseDevTools();
  // Moved to a local so that GetDevToolsWebContents() is already null when the delegate hears
  // DevToolsClosed, while the page itself lives until that call has returned.
  std::unique_ptr<content::WebContents> managed =
      std::move(managed_devtools_web_contents_);
  if (view_ && view_->GetDelegate())
    view_->GetDelegate()->DevToolsClosed();
  managed.reset();
}

}  // namespace kestrune
