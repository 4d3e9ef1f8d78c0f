/*
 * Serves clients that debug a page: some commands are answered in the browser, the rest by an
 * agent in the page's renderer. HandleCommand tries HandleBrowserSideCommand first and otherwise
 * forwards the raw text through agent_; replies return through DispatchProtocolMessage, matched to
 * a session by number. ConnectAgent binds agent_ to one frame and hands over the entries of
 * session_ids_ with the enable commands held in enabled_domains_, so sessions outlive a change or
 * crash of the renderer. What is in those maps at the moment of a connect decides what the new
 * renderer learns.
 */
#include "content/browser/devtools/web_contents_devtools_agent_host.h"

#include <cmath>
#include <optional>
#include <utility>

#include "base/base64.h"
#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "content/browser/devtools/browser_devtools_agent_host.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/devtools_agent_host_client.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_widget_host_view.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_user_data.h"
#include "content/public/common/input/native_web_keyboard_event.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "ui/events/keycodes/dom/dom_code.h"
#include "ui/events/keycodes/dom/dom_key.h"
#include "ui/events/keycodes/keyboard_code_conversion.h"
#include "ui/gfx/codec/jpeg_codec.h"
#include "ui/gfx/codec/png_codec.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace content {

namespace {

// The page's reference to its host.
class HostHolder : public WebContentsUserData<HostHolder> {
 public:
  HostHolder(WebContents& contents,
             scoped_refptr<WebContentsDevToolsAgentHost> host)
      : WebContentsUserData<HostHolder>(contents), host(std::move(host)) {}
  // A counted reference: the host lives at least as long as the page keeps this holder, even with
  // no client attached.
  scoped_refptr<WebContentsDevToolsAgentHost> host;
};

// The call id of the commands the host sends again to a new renderer.
constexpr int kReplayCallId = -1;

// Protocol modifiers (Alt 1, Ctrl 2, Meta 4, Shift 8) as the engine's.
int ModifiersFromProtocol(int modifiers) {
  // The bits are tested one by one, so 10 (2 + 8) gives Control and Shift, and bits above 8 are
  // dropped.
  int out = 0;
  if (modifiers & 1) out |= blink::WebInputEvent::kAltKey;
  if (modifiers & 2) out |= blink::WebInputEvent::kControlKey;
  if (modifiers & 4) out |= blink::WebInputEvent::kMetaKey;
  if (modifiers & 8) out |= blink::WebInputEvent::kShiftKey;
  return out;
}

std::u16string FirstCharacter(const std::string* text) {
  // A missing parameter and an empty one are treated alike, so callers need to test only for an
  // empty result.
  if (!text || text->empty())
    return std::u16string();
  std::u16string wide = base::UTF8ToUTF16(*text);
  return wide.substr(0, 1);
}

// The input path's event type of a protocol event type name, from a
// table of the names a command takes.
template <size_t N>
std::optional<blink::WebInputEvent::Type> EventTypeNamed(
    const std::string& name,
    const std::pair<const char*, blink::WebInputEvent::Type> (&names)[N]) {
  // The match is exact and case-sensitive. An unknown name gives nullopt, which the callers turn
  // into an error that quotes the name.
  for (const auto& [entry, type] : names) {
    if (name == entry) return type;
  }
  return std::nullopt;
}

}  // namespace

// static
scoped_refptr<DevToolsAgentHost> DevToolsAgentHost::GetOrCreateFor(
    WebContents* web_contents) {
  return WebContentsDevToolsAgentHost::GetOrCreate(web_contents);
}

// static
bool DevToolsAgentHost::HasFor(WebContents* web_contents) {
  // Only looks the host up; unlike GetOrCreateFor it never makes one.
  return WebContentsDevToolsAgentHost::FromWebContents(web_contents) != nullptr;
}

// static
std::vector<scoped_refptr<DevToolsAgentHost>>
DevToolsAgentHost::GetOrCreateAll() {
  std::vector<scoped_refptr<DevToolsAgentHost>> result;
  // Pages come first, and a host is made for each that has none yet. GetOrCreate gives null for a
  // page that is being destroyed without a host, and such a page is left out.
  for (WebContents* contents : WebContents::GetAllWebContents()) {
    if (auto host = WebContentsDevToolsAgentHost::GetOrCreate(contents))
      result.push_back(host);
  }
  for (DevToolsAgentHostImpl* host : DevToolsAgentHostImpl::GetAllHosts()) {
    std::string type = host->GetType();
    // Page hosts were collected by the loop above and would be listed twice; the browser's own
    // host is left out of the list.
    if (type == kTypePage || type == kTypeBrowser)
      continue;
    result.push_back(scoped_refptr<DevToolsAgentHost>(host));
  }
  return result;
}

// static
WebContentsDevToolsAgentHost* WebContentsDevToolsAgentHost::FromWebContents(
    WebContents* contents) {
  HostHolder* holder = HostHolder::FromWebContents(contents);
  return holder ? holder->host.get() : nullptr;
}

// static
scoped_refptr<WebContentsDevToolsAgentHost>
WebContentsDevToolsAgentHost::GetOrCreate(WebContents* contents) {
  if (!contents)
    return nullptr;
  // An existing host is returned even while the page is being destroyed. Only the making of a new
  // one is refused then, so this lookup has to come before the IsBeingDestroyed test.
  if (WebContentsDevToolsAgentHost* host = FromWebContents(contents))
    return scoped_refptr<WebContentsDevToolsAgentHost>(host);
  if (contents->IsBeingDestroyed())
    return nullptr;
  scoped_refptr<WebContentsDevToolsAgentHost> host(
      new WebContentsDevToolsAgentHost(contents));
  // The holder takes its own reference, which is how FromWebContents finds this host again, so
  // later calls return the same one.
  contents->SetUserData(HostHolder::UserDataKey(),
                        std::make_unique<HostHolder>(*contents, host));
  return host;
}

// The page's target id is its main frame's: the frame tree the renderer
// reports carries the same id.
WebContentsDevToolsAgentHost::WebContentsDevToolsAgentHost(
    WebContents* contents)
    : DevToolsAgentHostImpl(static_cast<WebContentsImpl*>(contents)
                                ->root()
                                ->devtools_frame_token()),
      WebContentsObserver(contents) {}

WebContentsDevToolsAgentHost::~WebContentsDevToolsAgentHost() = default;

std::string WebContentsDevToolsAgentHost::GetType() {
  return kTypePage;
}

std::string WebContentsDevToolsAgentHost::GetTitle() {
  // title_ is refreshed while there is a page and keeps its last value afterwards, so a host whose
  // page is gone still has a title. A page without a title goes by its URL.
  if (WebContents* contents = web_contents()) {
    title_ = base::UTF16ToUTF8(contents->GetTitle());
    if (title_.empty())
      title_ = GetURL().spec();
  }
  return title_;
}

GURL WebContentsDevToolsAgentHost::GetURL() {
  if (WebContents* contents = web_contents()) {
    // The visible URL is preferred and the last committed one stands in when it is empty. As with
    // the title, url_ keeps the last value once the page is gone.
    url_ = contents->GetVisibleURL();
    if (url_.is_empty())
      url_ = contents->GetLastCommittedURL();
  }
  return url_;
}

WebContents* WebContentsDevToolsAgentHost::GetWebContents() {
  return web_contents();
}

void WebContentsDevToolsAgentHost::DisconnectWebContents() {
  // From here web_contents() is null, so a command that needs the page gets an error, while the
  // sessions stay registered until ConnectWebContents supplies a page again.
  Observe(nullptr);
}

void WebContentsDevToolsAgentHost::ConnectWebContents(
    WebContents* web_contents) {
  Observe(web_contents);
}

bool WebContentsDevToolsAgentHost::Activate() {
  return web_contents() != nullptr;
}

void WebContentsDevToolsAgentHost::Reload() {
  if (WebContents* contents = web_contents())
    contents->GetController().Reload(NavigationController::ReloadType::NORMAL,
                                     false);
}

bool WebContentsDevToolsAgentHost::Close() {
  WebContents* contents = web_contents();
  if (!contents)
    return false;
  // The result tells that the page was asked to close, not that it has closed.
  contents->ClosePage();
  return true;
}

void WebContentsDevToolsAgentHost::WebContentsDestroyed() {
  // Keeps this object alive to the end of the method, even if detaching the clients releases the
  // other references.
  scoped_refptr<content::DevToolsAgentHost> protect(this);
  // Called for their side effect: they store the last URL and title in url_ and title_, which is
  // possible only before Observe(nullptr) takes the page away.
  GetURL();
  GetTitle();
  // Done before the clients are detached, so a DetachSession that follows finds agent_ unbound and
  // no page, and touches neither.
  DropAgent();
  Observe(nullptr);
  ForceDetachAllClients();
}

void WebContentsDevToolsAgentHost::InspectElement(RenderFrameHost* frame,
                                                  int x, int y) {
  // Connects first if needed. Without a live main frame the request is dropped silently.
  if (EnsureAgent())
    agent_->InspectElement(x, y);
}

void WebContentsDevToolsAgentHost::AttachSession(DevToolsSession* session) {
  int id = next_session_id_++;
  // Entered in the map before any connect, because ConnectAgent tells the renderer about the
  // sessions it finds there.
  session_ids_[session] = id;
  // A bound agent has to be told about the newcomer. Otherwise the connect itself announces it,
  // and a call to AttachSession as well would announce it twice. If no live frame exists yet, the
  // session waits in the map for a later connect.
  if (agent_.is_bound())
    agent_->AttachSession(id);
  else
    EnsureAgent();
}

void WebContentsDevToolsAgentHost::DetachSession(DevToolsSession* session) {
  auto it = session_ids_.find(session);
  // A session that was never attached, or is detached a second time, is ignored.
  if (it == session_ids_.end())
    return;
  // The agent knows the session by its number, so it is told before the entry that holds the
  // number is erased.
  if (agent_.is_bound())
    agent_->DetachSession(it->second);
  session_ids_.erase(it);
  enabled_domains_.erase(session);
  // The agent is kept only while there are sessions. The next AttachSession connects again.
  if (session_ids_.empty()) {
    DropAgent();
    // Emulation lasts while someone debugs the page.
    if (WebContents* contents = web_contents()) {
      if (RenderWidgetHostView* view = contents->GetRenderWidgetHostView())
        view->SetEmulatedSize(gfx::Size());
    }
  }
}

bool WebContentsDevToolsAgentHost::EnsureAgent() {
  WebContents* contents = web_contents();
  // Without a page this passes null, which ConnectAgent answers with false.
  return ConnectAgent(contents ? contents->GetPrimaryMainFrame() : nullptr);
}

bool WebContentsDevToolsAgentHost::ConnectAgent(RenderFrameHost* frame) {
  // A frame without a running renderer has nothing to connect to. Whatever agent is bound stays as
  // it is.
  if (!frame || !frame->IsRenderFrameLive())
    return false;
  // Reused only if the pipe still works and leads to this very frame. When RenderFrameCreated has
  // already connected a new main frame, RenderFrameHostChanged for the same frame ends here and
  // the sessions are not set up again.
  if (agent_.is_bound() && agent_.is_connected() &&
      agent_frame_ == frame->GetGlobalId())
    return true;
  // The remote and the receiver must be unbound before they can be bound again below.
  DropAgent();
  blink::AssociatedInterfaceProvider* interfaces =
      frame->GetRemoteAssociatedInterfaces();
  mojo::AssociatedRemote<mojom::DevToolsAgentConnector> connector;
  interfaces->GetInterface(&connector);
  // Two ends of one pipe: the local end receives the agent's calls to this host, and the remote
  // end travels to the renderer in Connect.
  mojo::ScopedInterfaceEndpointHandle local;
  mojo::ScopedInterfaceEndpointHandle remote;
  interfaces->CreateEndpointPair(&local, &remote);
  agent_host_receiver_.Bind(
      mojo::PendingAssociatedReceiver<mojom::DevToolsAgentHost>(
          std::move(local)));
  std::vector<mojom::DevToolsSessionStatePtr> sessions;
  // Each session is handed over under the number it already has, so replies from the new renderer
  // still find it in DispatchProtocolMessage.
  for (auto& [session, id] : session_ids_) {
    auto state = std::make_unique<mojom::DevToolsSessionState>();
    state->session_id = id;
    // The stored params are JSON text already and go in without quotes. The pair "Page.enable" and
    // "{}" becomes {"id":-1,"method":"Page.enable","params":{}}. The client had its answer to the
    // first call, so the reply to this one is recognised by its id and swallowed.
    for (const auto& [method, params] : enabled_domains_[session]) {
      state->enable_commands.push_back(
          "{\"id\":" + std::to_string(kReplayCallId) + ",\"method\":\"" +
          method + "\",\"params\":" + params + "}");
    }
    sessions.push_back(std::move(state));
  }
  // agent_ is usable as soon as this returns: calls made before the renderer takes up its end wait
  // in the pipe.
  connector->Connect(
      GetId(), agent_.BindNewPipeAndPassReceiver(),
      mojo::PendingAssociatedRemote<mojom::DevToolsAgentHost>(std::move(remote),
                                                              0),
      std::move(sessions));
  // Remembered so that the next call can tell whether agent_ belongs to the frame it is asked for.
  agent_frame_ = frame->GetGlobalId();
  return true;
}

void WebContentsDevToolsAgentHost::DropAgent() {
  // The three are reset together, since agent_frame_ means something only while agent_ is bound.
  // The sessions and their enabled domains are kept, which lets ConnectAgent restore them
  // elsewhere.
  agent_.reset();
  agent_host_receiver_.reset();
  agent_frame_ = GlobalRenderFrameHostId();
}

void WebContentsDevToolsAgentHost::RenderFrameCreated(RenderFrameHost* frame) {
  // A main frame in a new renderer, before its document commits: the
  // sessions move there now, so that they see the document load.
  if (!frame->GetParent() && !session_ids_.empty())
    ConnectAgent(frame);
}

void WebContentsDevToolsAgentHost::RenderFrameHostChanged(
    RenderFrameHost* old_host, RenderFrameHost* new_host) {
  // The page moved to another renderer: its sessions go on there.
  if (new_host && !new_host->GetParent() && !session_ids_.empty())
    ConnectAgent(new_host);
}

void WebContentsDevToolsAgentHost::PrimaryMainFrameRenderProcessGone(
    base::TerminationStatus status) {
  // The sessions stay attached, and a new main frame or the next command connects them again. The
  // event below is sent from here because the renderer can no longer report anything.
  DropAgent();
  base::Value::Dict params;
  params.Set("status", "crashed");
  params.Set("errorCode", static_cast<int>(status));
  BroadcastEvent("Inspector.targetCrashed", params);
}

void WebContentsDevToolsAgentHost::DispatchProtocolMessage(
    int32_t session_id, int32_t call_id, const std::string& message) {
  // Replies to the enable commands ConnectAgent replays: no client sent these, so none should see
  // an answer.
  if (call_id == kReplayCallId)
    return;
  // The text is passed on unchanged. If the session has been detached in the meantime, no number
  // matches and the message is dropped.
  for (auto& [session, id] : session_ids_) {
    if (id == session_id) {
      session->SendMessage(message);
      return;
    }
  }
}

void WebContentsDevToolsAgentHost::HandleCommand(
    DevToolsSession* session, DevToolsCommand command,
    const std::string& raw_message) {
  // True means that the command has been taken care of, including its answer, so it must not reach
  // the renderer as well.
  if (HandleBrowserSideCommand(session, command))
    return;
  // Has to come before the command is recorded in enabled_domains_. If an enable were recorded
  // first, a fresh connect would replay it and the call at the end would then send it a second
  // time.
  if (!EnsureAgent()) {
    session->SendError(command.id, kProtocolServerError,
                       "Target is not available", command.session_id);
    return;
  }
  const std::string& method = command.method;
  const size_t dot = method.find('.');
  if (dot != std::string::npos) {
    const std::string domain = method.substr(0, dot);
    auto& enabled = enabled_domains_[session];
    std::erase_if(enabled, [&](const auto& entry) {
      return entry.first.compare(0, dot + 1, domain + ".") == 0;
    });
    // Compares from the dot to the end of the name, so "Page.enable" matches and "Page.enableMore"
    // does not. The params are stored as text, the form in which ConnectAgent splices them into
    // its message.
    if (method.compare(dot, std::string::npos, ".enable") == 0)
      enabled.emplace_back(method, base::WriteJson(command.params).value_or("{}"));
  }
  // The renderer gets the client's own text along with the parsed id and method. The session must
  // have come through AttachSession, which gave it the number used here.
  agent_->DispatchProtocolCommand(session_ids_[session], command.id,
                                  command.method, raw_message);
}

bool WebContentsDevToolsAgentHost::HandleBrowserSideCommand(
    DevToolsSession* session, DevToolsCommand& command) {
  // Checked before anything else, so a command meant for a child session is never carried out on
  // the page itself.
  if (!command.session_id.empty()) {
    // A page has no child sessions of its own.
    session->SendError(command.id, kProtocolServerError,
                       "Session with given id not found.", command.session_id);
    return true;
  }
  // Goes ahead of the names below, so a command it takes never gets to them.
  if (HandleCommonCommand(this, session, command))
    return true;
  const std::string& method = command.method;
  const std::string& sid = command.session_id;
  WebContents* contents = web_contents();
  if (method == "Page.navigate") {
    // A missing url ends up as an empty GURL, which is invalid, so it gets the same error as a
    // malformed one.
    const std::string* url = command.params.FindString("url");
    GURL target = url ? GURL(*url) : GURL();
    if (!target.is_valid()) {
      session->SendError(command.id, kProtocolInvalidParams,
                         "Cannot navigate to invalid URL", sid);
      return true;
    }
    if (!contents) {
      session->SendError(command.id, kProtocolServerError,
                         "Target is not available", sid);
      return true;
    }
    // The answer below does not wait for the load. It tells the client that the navigation was
    // requested, and a page that then fails to load does not change it.
    contents->GetController().LoadURL(target);
    base::Value::Dict result;
    result.Set("frameId", GetId());
    result.Set("loaderId", GetId());
    session->SendResponse(command.id, std::move(result), sid);
    return true;
  }
  if (method == "Page.reload") {
    if (contents)
      Reload();
    session->SendResponse(command.id, base::Value::Dict(), sid);
    return true;
  }
  if (method == "Page.bringToFront") {
    session->SendResponse(command.id, base::Value::Dict(), sid);
    return true;
  }
  if (method == "Page.captureScreenshot") {
    // Sends its own answer, result or error, before it returns.
    CaptureScreenshot(session, command);
    return true;
  }
  if (method == "Input.dispatchMouseEvent") {
    // Bad parameters are answered at once, but success only after the view has dealt with the
    // input, so true here may mean that the answer is still to come. The same holds for key
    // events.
    DispatchMouseEvent(session, command);
    return true;
  }
  if (method == "Input.dispatchKeyEvent") {
    DispatchKeyEvent(session, command);
    return true;
  }
  if (method == "Emulation.setDeviceMetricsOverride" ||
      method == "Emulation.clearDeviceMetricsOverride") {
    RenderWidgetHostView* view =
        contents ? contents->GetRenderWidgetHostView() : nullptr;
    if (!view) {
      session->SendError(command.id, kProtocolServerError,
                         "Target does not support metrics override", sid);
      return true;
    }
    if (method == "Emulation.setDeviceMetricsOverride") {
      // A missing width or height counts as 0. The limits are inclusive: 16384 passes, while 16385
      // and -1 are refused. A width of 800 with no height passes the check and, having one zero,
      // ends the emulation.
      int width = command.params.FindInt("width").value_or(0);
      int height = command.params.FindInt("height").value_or(0);
      // The page is painted at that size: bounded so that its buffers stay
      // within what a renderer can map.
      if (width < 0 || height < 0 || width > 16384 || height > 16384) {
        session->SendError(command.id, kProtocolInvalidParams,
                           "Width and height values must be positive, not "
                           "greater than 16384",
                           sid);
        return true;
      }
      // Zero for either keeps the page at the view's own size.
      view->SetEmulatedSize(width > 0 && height > 0 ? gfx::Size(width, height)
                                                    : gfx::Size());
    } else {
      view->SetEmulatedSize(gfx::Size());
    }
    session->SendResponse(command.id, base::Value::Dict(), sid);
    return true;
  }
  // Not a command of the browser side; HandleCommand forwards it to the renderer.
  return false;
}

void WebContentsDevToolsAgentHost::CaptureScreenshot(
    DevToolsSession* session, const DevToolsCommand& command) {
  const std::string& sid = command.session_id;
  WebContents* contents = web_contents();
  RenderWidgetHostView* view =
      contents ? contents->GetRenderWidgetHostView() : nullptr;
  if (!view || !view->IsSurfaceAvailableForCopy()) {
    session->SendError(command.id, kProtocolServerError,
                       "Unable to capture screenshot", sid);
    return;
  }
  // Without a clip both stay empty, so the request names neither an area nor a size.
  gfx::Rect source;
  gfx::Size output;
  if (const base::Value::Dict* clip = command.params.FindDict("clip")) {
    // Missing numbers get defaults: 0 for position and size, 1 for scale. A clip without a width
    // or height is therefore refused as empty.
    double x = clip->FindDouble("x").value_or(0);
    double y = clip->FindDouble("y").value_or(0);
    double width = clip->FindDouble("width").value_or(0);
    double height = clip->FindDouble("height").value_or(0);
    double scale = clip->FindDouble("scale").value_or(1);
    if (width <= 0 || height <= 0 || scale <= 0 || x < 0 || y < 0) {
      session->SendError(command.id, kProtocolInvalidParams,
                         "Clip rectangle is empty or negative", sid);
      return;
    }
    // The corner is rounded down and the size up. The output size is taken from the exact width,
    // not the rounded one: a width of 100.2 at scale 2 reads 101 pixels and gives ceil(200.4) =
    // 201, not 202.
    source = gfx::Rect(static_cast<int>(x), static_cast<int>(y),
                       static_cast<int>(std::ceil(width)),
                       static_cast<int>(std::ceil(height)));
    output = gfx::Size(static_cast<int>(std::ceil(width * scale)),
                       static_cast<int>(std::ceil(height * scale)));
  }
  gfx::ImageSkiaRep rep = view->CopyFromSurface(source, output);
  // The copy can fail even though a surface was available above, so its result is tested
  // separately.
  if (rep.is_null()) {
    session->SendError(command.id, kProtocolServerError,
                       "Unable to capture screenshot", sid);
    return;
  }
  const std::string* format = command.params.FindString("format");
  std::vector<uint8_t> encoded;
  bool ok;
  if (format && *format == "jpeg") {
    // Read for JPEG only. A quality sent along with PNG is ignored, even one out of range.
    int quality = command.params.FindInt("quality").value_or(80);
    if (quality < 0 || quality > 100) {
      session->SendError(command.id, kProtocolInvalidParams,
                         "Quality must be in the range [0..100]", sid);
      return;
    }
    ok = gfx::JPEGCodec::Encode(rep, quality, &encoded);
  } else if (!format || *format == "png") {
    // PNG is also the format when none is named.
    ok = gfx::PNGCodec::Encode(rep, &encoded);
  } else {
    session->SendError(command.id, kProtocolInvalidParams,
                       "Invalid image format", sid);
    return;
  }
  if (!ok) {
    session->SendError(command.id, kProtocolServerError,
                       "Unable to encode screenshot", sid);
    return;
  }
  base::Value::Dict result;
  // The image is binary and JSON carries text, so it is sent as base64.
  result.Set("data", base::Base64Encode(encoded));
  session->SendResponse(command.id, std::move(result), sid);
}

void WebContentsDevToolsAgentHost::RespondAfterInput(
    DevToolsSession* session, int id, const std::string& session_id) {
  WebContents* contents = web_contents();
  RenderWidgetHostView* view =
      contents ? contents->GetRenderWidgetHostView() : nullptr;
  // The session may be gone by the time the input is handled, so the callback doesn't hold a
  // pointer to it. It keeps the client and looks the session up again, and a weak pointer to the
  // host covers the case that the host has gone too. In either case no answer is sent.
  DevToolsAgentHostClient* client = session->client();
  auto respond = base::BindOnce(
      [](base::WeakPtr<WebContentsDevToolsAgentHost> host,
         DevToolsAgentHostClient* client, int id, std::string session_id) {
        if (!host)
          return;
        if (DevToolsSession* s = host->SessionForClient(client))
          s->SendResponse(id, base::Value::Dict(), session_id);
      },
      weak_factory_.GetWeakPtr(), client, id, session_id);
  // With no view there is nothing to wait for, and the client is answered at once rather than left
  // waiting.
  if (view)
    view->WhenInputHandled(std::move(respond));
  else
    std::move(respond).Run();
}

void WebContentsDevToolsAgentHost::DispatchMouseEvent(
    DevToolsSession* session, const DevToolsCommand& command) {
  using Type = blink::WebInputEvent::Type;
  const std::string& sid = command.session_id;
  WebContents* contents = web_contents();
  RenderWidgetHostView* view =
      contents ? contents->GetRenderWidgetHostView() : nullptr;
  const std::string* type = command.params.FindString("type");
  std::optional<double> x = command.params.FindDouble("x");
  std::optional<double> y = command.params.FindDouble("y");
  // Tests for presence, not value, so a click at 0,0 is valid. Parameters are checked before the
  // view, so a malformed command is told what is wrong with it even when the page can't take
  // input.
  if (!type || !x || !y) {
    session->SendError(command.id, kProtocolInvalidParams,
                       "Invalid parameters: type, x and y are required", sid);
    return;
  }
  static constexpr std::pair<const char*, Type> kMouseTypes[] = {
      {"mousePressed", Type::kMouseDown},
      {"mouseReleased", Type::kMouseUp},
      {"mouseMoved", Type::kMouseMove},
      {"mouseWheel", Type::kMouseWheel}};
  const std::optional<Type> named = EventTypeNamed(*type, kMouseTypes);
  if (!named) {
    session->SendError(command.id, kProtocolInvalidParams,
                       "Unknown mouse event type: " + *type, sid);
    return;
  }
  const Type web_type = *named;
  if (!view) {
    session->SendError(command.id, kProtocolServerError,
                       "Target does not take input", sid);
    return;
  }
  const int modifiers =
      ModifiersFromProtocol(command.params.FindInt("modifiers").value_or(0));
  const std::string* button_name = command.params.FindString("button");
  // Stays at kNoButton when the parameter is missing or is "none". Any other unknown name is
  // refused before an event is sent, for wheel events too, although those don't use the button.
  blink::WebMouseEvent::Button button = blink::WebMouseEvent::Button::kNoButton;
  if (button_name) {
    if (*button_name == "left")
      button = blink::WebMouseEvent::Button::kLeft;
    else if (*button_name == "middle")
      button = blink::WebMouseEvent::Button::kMiddle;
    else if (*button_name == "right")
      button = blink::WebMouseEvent::Button::kRight;
    else if (*button_name == "back")
      button = blink::WebMouseEvent::Button::kBack;
    else if (*button_name == "forward")
      button = blink::WebMouseEvent::Button::kForward;
    else if (*button_name != "none") {
      session->SendError(command.id, kProtocolInvalidParams,
                         "Unknown mouse button: " + *button_name, sid);
      return;
    }
  }
  if (web_type == Type::kMouseWheel) {
    blink::WebMouseWheelEvent event;
    event.SetType(Type::kMouseWheel);
    event.SetModifiers(modifiers);
    event.SetPositionInWidget(*x, *y);
    event.SetPositionInScreen(*x, *y);
    // The protocol's deltas scroll by that much (a positive deltaY scrolls
    // down); the engine's point the other way, as a wheel turned up does.
    event.delta_x = -command.params.FindDouble("deltaX").value_or(0);
    // A deltaY of 120, which scrolls down, becomes a delta_y of -120. A missing delta means no
    // scrolling on that axis.
    event.delta_y = -command.params.FindDouble("deltaY").value_or(0);
    event.acceleration_ratio_x = 1;
    event.acceleration_ratio_y = 1;
    view->ForwardWheelEvent(event);
  } else {
    blink::WebMouseEvent event(web_type, modifiers, base::TimeTicks::Now());
    event.SetPositionInWidget(*x, *y);
    event.SetPositionInScreen(*x, *y);
    event.button = button;
    // A press or release without a clickCount counts as a single click and a move as none. A
    // client that wants a double click has to send 2 itself.
    event.click_count = command.params.FindInt("clickCount").value_or(
        web_type == Type::kMouseMove ? 0 : 1);
    view->ForwardMouseEvent(event);
  }
  // Comes after the event has been forwarded, so that the wait for handled input includes it.
  RespondAfterInput(session, command.id, sid);
}

void WebContentsDevToolsAgentHost::DispatchKeyEvent(
    DevToolsSession* session, const DevToolsCommand& command) {
  using Type = blink::WebInputEvent::Type;
  const std::string& sid = command.session_id;
  WebContents* contents = web_contents();
  RenderWidgetHostView* view =
      contents ? contents->GetRenderWidgetHostView() : nullptr;
  const std::string* type = command.params.FindString("type");
  if (!type) {
    session->SendError(command.id, kProtocolInvalidParams,
                       "Invalid parameters: type is required", sid);
    return;
  }
  // "keyDown" and "rawKeyDown" give the same event type. They differ only at the end of this
  // method, where "keyDown" with text sends a character event as well.
  static constexpr std::pair<const char*, Type> kKeyTypes[] = {
      {"keyDown", Type::kRawKeyDown},
      {"rawKeyDown", Type::kRawKeyDown},
      {"keyUp", Type::kKeyUp},
      {"char", Type::kChar}};
  const std::optional<Type> named = EventTypeNamed(*type, kKeyTypes);
  if (!named) {
    session->SendError(command.id, kProtocolInvalidParams,
                       "Unknown key event type: " + *type, sid);
    return;
  }
  const Type web_type = *named;
  if (!view) {
    session->SendError(command.id, kProtocolServerError,
                       "Target does not take input", sid);
    return;
  }
  const int modifiers =
      ModifiersFromProtocol(command.params.FindInt("modifiers").value_or(0));
  std::u16string text = FirstCharacter(command.params.FindString("text"));
  std::u16string key_text = FirstCharacter(command.params.FindString("key"));
  int key_code = command.params.FindInt("windowsVirtualKeyCode").value_or(0);
  // Zero stands for no text and is tested as such below.
  char16_t character = !text.empty() ? text[0] : 0;
  // Windows key codes of letters and digits equal their uppercase ASCII codes. With no code given,
  // "a" becomes 'a' - 'a' + 'A' = 65, and "7" and a space stand for themselves. Other characters
  // leave the code at 0.
  if (!key_code && !key_text.empty()) {
    char16_t c = key_text[0];
    if (c >= 'a' && c <= 'z')
      key_code = c - 'a' + 'A';
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
      key_code = c;
  }
  // Builds the key event and the character event from the same modifiers and codes, so that the
  // two describe one key press. Each gets its own time stamp.
  auto make = [&](Type t) {
    NativeWebKeyboardEvent event(t, modifiers, base::TimeTicks::Now());
    event.windows_key_code = key_code;
    const ui::DomCode code = ui::UsLayoutKeyboardCodeToDomCode(
        static_cast<ui::KeyboardCode>(key_code));
    event.dom_code = static_cast<int>(code);
    // Read again in full, because key_text is cut to one character and can't tell "E" from
    // "Enter".
    const std::string* key_name = command.params.FindString("key");
    if (key_name && base::UTF8ToUTF16(*key_name).size() == 1)
      event.dom_key = ui::DomKey::FromCharacter(key_text[0]);
    else if (character >= 0x20)
      event.dom_key = ui::DomKey::FromCharacter(character);
    else {
      // Reached for named keys without printable text. For "Enter" with code 13 and text "\r", the
      // name is longer than one character and 0x0D is below 0x20, so the key is derived from the
      // code on a US layout without modifiers. If the layout knows no key for it, it is marked
      // unidentified.
      ui::DomKey key;
      ui::KeyboardCode layout_code;
      event.dom_key = ui::DomCodeToUsLayoutDomKey(code, 0, &key, &layout_code)
                          ? key
                          : ui::DomKey(ui::DomKey::UNIDENTIFIED);
    }
    // Only the character event carries text; the raw key events go without it.
    if (t == Type::kChar)
      event.text[0] = character;
    // Asks the browser not to act on the key itself if the page leaves it unhandled.
    event.skip_if_unhandled = true;
    return event;
  };
  // The raw event goes first and the character follows, the order in which a page expects them.
  view->ForwardKeyboardEvent(make(web_type));
  // A key that goes down with text types it, as a real key does.
  if (*type == "keyDown" && character)
    view->ForwardKeyboardEvent(make(Type::kChar));
  // Called once, after the last forwarded event, so a "keyDown" that sent two events still gets
  // one answer.
  RespondAfterInput(session, command.id, sid);
}

}  // namespace content
