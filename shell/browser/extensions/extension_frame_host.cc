/*
 * Serves a renderer frame's extension traffic in the browser process: function calls, one-shot
 * messages, ports, events and the setup a frame asks for. An ExtensionFrameHostImpl belongs to one
 * frame, which it knows by id, and lives until its pipe disconnects. GetFrameSetup hands content
 * scripts to a web page and records the grant without which CheckCaller turns a content script's
 * call away. What passes CheckCaller goes on to a function object, or through MessageTargets to
 * the frames that should hear it. The grant map and the port map are process-wide and shared by
 * the hosts.
 */
#include "shell/browser/extensions/extension_frame_host.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "extensions/browser/extension_function.h"
#include "extensions/common/extension.h"
#include "extensions/common/message_bundle.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/extensions/api/kestrune_extension_functions.h"
#include "shell/browser/extensions/kestrune_extension_system.h"
#include "shell/common/extensions/kestrune_api_schemas.h"
#include "shell/common/thread_restrictions.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"

namespace kestrune {

namespace {

// The extensions whose content scripts a frame was given, tied to the URL it showed at the time.
// The ids count only while the frame's last committed URL still equals document_url.
struct Grants {
  GURL document_url;
  std::set<std::string> extension_ids;
};

// Allocated once and not destroyed, so no destructor runs for it at process exit. Keyed by frame
// id rather than pointer, so an entry does not refer to a freed frame.
std::map<content::GlobalRenderFrameHostId, Grants>& GrantMap() {
  static auto* grants = new std::map<content::GlobalRenderFrameHostId, Grants>();
  return *grants;
}

// A value that cannot be written becomes "null", so the receiver still gets text that parses as
// JSON.
std::string ToJson(const base::Value& value) {
  return base::WriteJson(value).value_or("null");
}

// Reads one script or style file from the extension's directory and pairs it with its extension
// URL. With localize, message placeholders are replaced in the text, provided the extension has a
// default locale.
mojom::ExtensionScriptSourcePtr ReadSource(const extensions::Extension& extension,
                                           const std::string& relative,
                                           bool localize) {
  // The read is synchronous, and so is the message bundle's below; this scope permits blocking
  // until the method returns.
  ScopedAllowBlockingForKestrune allow_blocking;
  auto source = std::make_unique<mojom::ExtensionScriptSource>();
  base::ReadFileToString(extension.path().Append(relative), &source->code);
  if (localize && !extension.default_locale().empty()) {
    extensions::MessageMap messages;
    std::string error;
    extensions::LoadMessageBundle(extension.path(), extension.default_locale(),
                                  extensions::GetUILocale(), &messages, &error);
    // The predefined messages join the same map before the replacement, so one pass over the code
    // resolves both kinds.
    extensions::AddPredefinedMessages(extension.id(), extensions::GetUILocale(),
                                      &messages);
    extensions::ReplaceMessages(messages, &source->code);
  }
  source->url = extension.GetResourceURL(relative).spec();
  return source;
}

}  // namespace

// Ports: each has the frame that opened it and the frames that received
// it; a message from one side goes to the other. A port ends when its
// opener closes it or goes, or when its last receiver does.
namespace {

// Frames are held by id, not by pointer, because a port can outlast a frame; SendToFrame looks the
// frame up again at each use.
struct Port {
  content::GlobalRenderFrameHostId opener;
  std::vector<content::GlobalRenderFrameHostId> receivers;
};

// Keyed by the ids OpenPort hands out, which start at 1; 0 is its answer for a port that was not
// opened.
std::map<int32_t, Port>& Ports() {
  static auto* ports = new std::map<int32_t, Port>();
  return *ports;
}

// Runs `send` with the frame's renderer interface, or drops it without a word if the frame is gone
// or its renderer is not live. `send` runs before this returns, and the pointer it gets is good
// only for that time, since the remote is a local.
void SendToFrame(const content::GlobalRenderFrameHostId& id,
                 base::OnceCallback<void(mojom::ExtensionFrame*)> send) {
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(id);
  if (!frame || !frame->IsRenderFrameLive()) return;
  mojo::AssociatedRemote<mojom::ExtensionFrame> remote;
  frame->GetRemoteAssociatedInterfaces()->GetInterface(&remote);
  std::move(send).Run(remote.get());
}

// `from` leaves port `port_id`; the other side hears when it is done.
void LeavePort(int32_t port_id, const content::GlobalRenderFrameHostId& from) {
  auto found = Ports().find(port_id);
  if (found == Ports().end()) return;
  Port& port = found->second;
  std::vector<content::GlobalRenderFrameHostId> tell;
  if (port.opener == from) {
    // A copy, because erasing the port below destroys the list it came from.
    tell = port.receivers;
  } else {
    std::erase(port.receivers, from);
    // The port lives on while another receiver is left. With receivers A and B, A's leaving tells
    // nobody; B's leaving then empties the list, ends the port and tells the opener.
    if (!port.receivers.empty()) return;
    tell.push_back(port.opener);
  }
  // The port is out of the map before anyone is told, so a message or close that arrives for it
  // afterwards finds nothing and is ignored.
  Ports().erase(found);
  for (const auto& id : tell) {
    SendToFrame(id, base::BindOnce([](int32_t port_id, mojom::ExtensionFrame* frame) {
                  frame->PortClosed(port_id);
                }, port_id));
  }
}

}  // namespace

// Whether `frame` is a page of `extension_id` that may use its API: the
// whole page must be the extension's. An extension page framed by a web
// page lives in that page's renderer, which the extension cannot trust.
bool IsPrivilegedExtensionFrame(content::RenderFrameHost* frame,
                                const std::string& extension_id) {
  // Walks from the frame up to the main frame; one ancestor with another scheme or host is enough
  // to refuse. An extension's page inside another extension's page is refused too, as the hosts
  // differ.
  for (content::RenderFrameHost* up = frame; up; up = up->GetParent()) {
    const GURL& url = up->GetLastCommittedURL();
    if (!url.SchemeIs(extensions::kExtensionScheme) || url.host() != extension_id)
      return false;
  }
  return true;
}

// The main frame is 0 whatever its tree node id is; a subframe has its tree node id. FindFrameById
// and MessageTargets compare against this same numbering.
int GetExtensionFrameId(content::RenderFrameHost* frame) {
  return frame->GetParent() ? frame->GetFrameTreeNodeId() : 0;
}

// Turns an id from GetExtensionFrameId back into a frame, or null if the tab has none with that
// id.
content::RenderFrameHost* FindFrameById(content::WebContents* web_contents,
                                        int frame_id) {
  content::RenderFrameHost* found = nullptr;
  web_contents->ForEachRenderFrameHost([&](content::RenderFrameHost* frame) {
    // The walk goes on after a match, so the test of `found` keeps the first one.
    if (!found && GetExtensionFrameId(frame) == frame_id) found = frame;
  });
  return found;
}

std::string GetDocumentId(content::RenderFrameHost* frame) {
  const content::GlobalRenderFrameHostId id = frame->GetGlobalId();
  // Uppercase hexadecimal of the frame's process and routing ids with the
  // document's URL hash: a new document gets a new id.
  const size_t url_hash = std::hash<std::string>()(frame->GetLastCommittedURL().spec());
  // 8 + 8 + 16 digits and the terminator make 33 characters, which fit. Process 5 and routing id 3
  // give "0000000500000003" followed by the 16 digits of the hash. The same frame and URL give the
  // same text again.
  char text[64];
  snprintf(text, sizeof(text), "%08X%08X%016zX", id.child_id,
           id.frame_routing_id, url_hash);
  return text;
}

// Sends the event to the extension's own pages and to frames that hold its content scripts, within
// one browser context. If the worker has to be woken first, nobody gets the event yet: the whole
// dispatch is put off until the worker is up.
void DispatchExtensionEvent(content::BrowserContext* context,
                            const std::string& extension_id,
                            const std::string& event_name,
                            base::Value::List args) {
  // A worker whose renderer went is started for the event.
  KestruneExtensionSystem* system = KestruneExtensionSystem::GetIfExists(context);
  if (system && system->WorkerNeedsWaking(extension_id)) {
    system->WakeWorker(extension_id,
                       base::BindOnce(
                           [](base::WeakPtr<KestruneExtensionSystem> system,
                              std::string extension_id, std::string event_name,
                              base::Value::List args) {
                             // By now the system or the extension may be gone, and then the event
                             // is dropped. Otherwise the dispatch starts over and looks the frames
                             // up afresh.
                             if (system && system->GetExtension(extension_id))
                               DispatchExtensionEvent(system->browser_context(),
                                                      extension_id, event_name,
                                                      std::move(args));
                           },
                           system->GetWeakPtr(), extension_id, event_name,
                           std::move(args)));
    // Needed because args has been moved into the callback, and going on would send the event to
    // the open frames twice.
    return;
  }
  // Written once, before the loop, since each frame gets the same text.
  const std::string args_json = ToJson(base::Value(std::move(args)));
  for (content::WebContents* contents : content::WebContents::GetAllWebContents()) {
    if (contents->GetBrowserContext() != context) continue;
    contents->ForEachRenderFrameHost([&](content::RenderFrameHost* frame) {
      // A frame qualifies in either of two ways: as a page of the extension, or as a web page
      // granted its content scripts. The return below skips this frame only and the walk
      // continues.
      const bool own_page = IsPrivilegedExtensionFrame(frame, extension_id);
      if (!frame->IsRenderFrameLive() ||
          !(own_page || ExtensionFrameHostImpl::FrameHasContentScriptsOf(
                            frame, extension_id)))
        return;
      mojo::AssociatedRemote<mojom::ExtensionFrame> remote;
      frame->GetRemoteAssociatedInterfaces()->GetInterface(&remote);
      remote->DispatchEvent(extension_id, event_name, args_json);
    });
  }
}

// Builds the description of the extension that a renderer context is set up with. content_script
// narrows the function list to what such scripts may call, so the result for a page must not be
// reused for a content script.
std::string ExtensionInfoJson(const extensions::Extension& extension,
                              bool content_script, bool service_worker) {
  base::Value::Dict info;
  info.Set("id", extension.id());
  // Cloned because the dictionary cannot be copied implicitly and the extension keeps its own
  // manifest.
  info.Set("manifest", extension.manifest().Clone());
  info.Set("contentScript", content_script);
  info.Set("serviceWorker", service_worker);
  base::Value::List functions;
  for (const std::string& name :
       AvailableExtensionFunctions(extension, content_script)) {
    functions.Append(name);
  }
  info.Set("functions", std::move(functions));
  base::Value::Dict messages;
  // Workers have no i18n.
  if (!extension.default_locale().empty() && !service_worker) {
    ScopedAllowBlockingForKestrune allow_blocking;
    extensions::MessageMap map;
    std::string error;
    extensions::LoadMessageBundle(extension.path(), extension.default_locale(),
                                  extensions::GetUILocale(), &map, &error);
    extensions::AddPredefinedMessages(extension.id(), extensions::GetUILocale(),
                                      &map);
    for (const auto& [name, text] : map) messages.Set(name, text);
  }
  // Set even when empty, so the key is present for workers and for extensions without a default
  // locale.
  info.Set("messages", std::move(messages));
  info.Set("uiLocale", extensions::GetUILocale());
  return ToJson(base::Value(std::move(info)));
}

// static
void ExtensionFrameHostImpl::Create(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<mojom::ExtensionFrameHost> receiver) {
  if (!receiver.is_valid()) return;
  // No owner keeps the pointer: the object deletes itself when its pipe disconnects.
  new ExtensionFrameHostImpl(frame, std::move(receiver));
}

ExtensionFrameHostImpl::ExtensionFrameHostImpl(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<mojom::ExtensionFrameHost> receiver)
    : frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  // Unretained holds here because receiver_ is a member, so the handler goes away with the object
  // it points to.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](ExtensionFrameHostImpl* self) { delete self; }, base::Unretained(this)));
}

ExtensionFrameHostImpl::~ExtensionFrameHostImpl() {
  // A frame that goes leaves its ports.
  std::vector<int32_t> held;
  // The ids are gathered first because LeavePort erases from this map, which would invalidate the
  // iterator of a loop still running over it.
  for (const auto& [id, port] : Ports()) {
    if (port.opener == frame_id_ ||
        std::find(port.receivers.begin(), port.receivers.end(), frame_id_) !=
            port.receivers.end())
      held.push_back(id);
  }
  for (int32_t id : held) LeavePort(id, frame_id_);
}

// static
bool ExtensionFrameHostImpl::FrameHasContentScriptsOf(
    content::RenderFrameHost* frame, const std::string& extension_id) {
  // A lookup with find, so that asking about a frame does not create an entry for it.
  auto found = GrantMap().find(frame->GetGlobalId());
  if (found == GrantMap().end()) return false;
  // A grant made for an earlier document does not carry over: once the frame has committed another
  // URL, its scripts count as not granted.
  if (found->second.document_url != frame->GetLastCommittedURL()) return false;
  return found->second.extension_ids.count(extension_id) > 0;
}

// static
void ExtensionFrameHostImpl::GrantContentScriptsOf(
    content::RenderFrameHost* frame, const std::string& extension_id) {
  // Creates an empty entry for a frame seen for the first time; its empty URL then differs from
  // the committed one and is filled in below.
  Grants& grants = GrantMap()[frame->GetGlobalId()];
  if (grants.document_url != frame->GetLastCommittedURL()) {
    grants.document_url = frame->GetLastCommittedURL();
    // The old ids belong to the previous document. If extension A was granted on one URL and B is
    // granted after the frame moved to another, only B remains.
    grants.extension_ids.clear();
  }
  grants.extension_ids.insert(extension_id);
}

// Ends the renderer process of this frame, and with it other frames living there, so it is meant
// for messages an honest renderer would not send. It returns to the caller, who still has to stop
// and to answer any pending callback. If the frame is already gone, the reason is only logged.
void ExtensionFrameHostImpl::BadMessage(const std::string& reason) {
  LOG(ERROR) << "Ending a renderer for a forged extension message: " << reason;
  if (content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_))
    frame->GetProcess()->ShutdownForBadMessage(reason);
}

// Returns the extension if this frame may speak for it, else null. A missing frame, system or
// extension is an ordinary race and gives just null; a frame that claims a context it does not
// have ends its renderer as well. A non-null result also means that the frame was found, which
// CallFunction and SendMessage rely on when they use it unchecked.
const extensions::Extension* ExtensionFrameHostImpl::CheckCaller(
    const std::string& extension_id, bool from_content_script) {
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  if (!frame) return nullptr;
  KestruneExtensionSystem* system =
      KestruneExtensionSystem::Get(frame->GetProcess()->GetBrowserContext());
  const extensions::Extension* extension =
      system ? system->GetExtension(extension_id) : nullptr;
  if (!extension) {
    // The extension may have just gone; a page of it still asks.
    return nullptr;
  }
  const bool own_page = IsPrivilegedExtensionFrame(frame, extension_id);
  // from_content_script is the renderer's own claim. It only chooses which browser-side record is
  // consulted: the grants, or the URLs of the frame and its ancestors.
  const bool allowed = from_content_script
                           ? FrameHasContentScriptsOf(frame, extension_id)
                           : own_page;
  if (!allowed) {
    BadMessage("extension call without the extension's context");
    return nullptr;
  }
  return extension;
}

// A target_tab_id of 0 or more picks that tab; a negative one picks the extension's own pages in
// the sender's browser context. The list is empty if nothing matches, including an unknown tab.
// The pointers are for immediate use, so callers that keep a target store its id.
std::vector<content::RenderFrameHost*> ExtensionFrameHostImpl::MessageTargets(
    content::RenderFrameHost* sender, const std::string& extension_id,
    int target_tab_id, int target_frame_id) {
  // Who gets it: the extension's own pages for runtime messages, the
  // extension's content scripts in the tab for tabs messages.
  std::vector<content::RenderFrameHost*> targets;
  if (target_tab_id >= 0) {
    api::WebContents* tab = api::WebContents::FromID(target_tab_id);
    if (tab && tab->web_contents()) {
      tab->web_contents()->ForEachRenderFrameHost(
          [&](content::RenderFrameHost* frame) {
            // A negative frame id means the whole tab. Tab 7 with frame 0 reaches just the main
            // frame of tab 7; tab 7 with -1 reaches each frame there that holds the extension's
            // scripts.
            if (target_frame_id >= 0 && GetExtensionFrameId(frame) != target_frame_id)
              return;
            if (frame->IsRenderFrameLive() &&
                FrameHasContentScriptsOf(frame, extension_id))
              targets.push_back(frame);
          });
    }
    return targets;
  }
  for (content::WebContents* contents : content::WebContents::GetAllWebContents()) {
    if (contents->GetBrowserContext() != sender->GetProcess()->GetBrowserContext())
      continue;
    contents->ForEachRenderFrameHost([&](content::RenderFrameHost* frame) {
      // The sender is left out, so a page does not receive its own runtime message.
      if (frame != sender && frame->IsRenderFrameLive() &&
          IsPrivilegedExtensionFrame(frame, extension_id))
        targets.push_back(frame);
    });
  }
  return targets;
}

// Describes the sender to the receivers from what the browser knows of the frame, not from
// anything the renderer sent. The frame, document and tab details are added for content scripts
// alone.
std::string ExtensionFrameHostImpl::SenderJson(content::RenderFrameHost* sender,
                                               const std::string& extension_id,
                                               bool from_content_script) {
  base::Value::Dict sender_info;
  sender_info.Set("id", extension_id);
  sender_info.Set("origin", sender->GetLastCommittedOrigin().Serialize());
  sender_info.Set("url", sender->GetLastCommittedURL().spec());
  if (from_content_script) {
    sender_info.Set("frameId", GetExtensionFrameId(sender));
    sender_info.Set("documentId", GetDocumentId(sender));
    content::WebContents* contents = content::WebContents::FromRenderFrameHost(sender);
    // Contents without an API object have no tab id to give, and the "tab" key is then left out.
    if (api::WebContents* tab = contents ? api::WebContents::From(contents) : nullptr) {
      base::Value::Dict tab_info;
      tab_info.Set("id", tab->ID());
      tab_info.Set("url", contents->GetLastCommittedURL().spec());
      sender_info.Set("tab", std::move(tab_info));
    }
  }
  return ToJson(base::Value(std::move(sender_info)));
}

// Opens a port to the frames MessageTargets finds and answers with its id, or with 0 if the caller
// is refused or nobody would receive it.
void ExtensionFrameHostImpl::OpenPort(const std::string& extension_id,
                                      bool from_content_script,
                                      int32_t target_tab_id,
                                      int32_t target_frame_id,
                                      const std::string& name,
                                      OpenPortCallback callback) {
  const extensions::Extension* extension =
      CheckCaller(extension_id, from_content_script);
  content::RenderFrameHost* sender = content::RenderFrameHost::FromID(frame_id_);
  if (!extension || !sender) {
    std::move(callback).Run(0);
    return;
  }
  std::vector<content::RenderFrameHost*> targets =
      MessageTargets(sender, extension_id, target_tab_id, target_frame_id);
  if (targets.empty()) {
    std::move(callback).Run(0);
    return;
  }
  // Static, so the numbers are shared by the hosts of different frames and each new port gets the
  // next one in the common map.
  static int32_t next_port_id = 1;
  const int32_t port_id = next_port_id++;
  Port& port = Ports()[port_id];
  port.opener = frame_id_;
  const std::string sender_json =
      SenderJson(sender, extension_id, from_content_script);
  // The id first, so that the opener's messages find the port.
  std::move(callback).Run(port_id);
  for (content::RenderFrameHost* frame : targets) {
    // Recorded before PortOpened is sent, so that a receiver's first message already finds it
    // listed; PostPortMessage treats an unlisted frame as forging.
    port.receivers.push_back(frame->GetGlobalId());
    mojo::AssociatedRemote<mojom::ExtensionFrame> remote;
    frame->GetRemoteAssociatedInterfaces()->GetInterface(&remote);
    remote->PortOpened(extension_id, target_tab_id >= 0, port_id, name, sender_json);
  }
}

// Passes a message to the other side: from the opener to each receiver, from a receiver to the
// opener alone. Receivers do not hear one another.
void ExtensionFrameHostImpl::PostPortMessage(int32_t port_id,
                                             const std::string& message_json) {
  auto found = Ports().find(port_id);
  // Not a bad message: the port may have closed while this one was on its way.
  if (found == Ports().end()) return;
  const Port& port = found->second;
  std::vector<content::GlobalRenderFrameHostId> to;
  if (port.opener == frame_id_) {
    to = port.receivers;
  } else if (std::find(port.receivers.begin(), port.receivers.end(), frame_id_) !=
             port.receivers.end()) {
    to.push_back(port.opener);
  } else {
    // Only the port's own frames may use it.
    BadMessage("message on a port of other frames");
    return;
  }
  for (const auto& id : to) {
    SendToFrame(id, base::BindOnce(
                        [](int32_t port_id, const std::string& json,
                           mojom::ExtensionFrame* frame) {
                          frame->PortMessage(port_id, json);
                        },
                        port_id, message_json));
  }
}

void ExtensionFrameHostImpl::ClosePort(int32_t port_id) {
  LeavePort(port_id, frame_id_);
}

// Answers a frame's request for what to run in it. A page of an extension gets that extension's
// info, another page gets the matching content scripts, and without an extension system the setup
// goes back empty.
void ExtensionFrameHostImpl::GetFrameSetup(GetFrameSetupCallback callback) {
  auto setup = std::make_unique<mojom::ExtensionFrameSetup>();
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  KestruneExtensionSystem* system =
      frame ? KestruneExtensionSystem::Get(frame->GetProcess()->GetBrowserContext())
            : nullptr;
  if (!system) {
    std::move(callback).Run(std::move(setup));
    return;
  }
  // The frame is known to exist from here on, since a missing one leaves system null and has
  // returned above.
  const GURL& url = frame->GetLastCommittedURL();
  if (url.SchemeIs(extensions::kExtensionScheme)) {
    const extensions::Extension* extension = system->GetExtension(url.host());
    if (extension && IsPrivilegedExtensionFrame(frame, extension->id())) {
      setup->extension_id = extension->id();
      setup->extension_info_json = ExtensionInfoJson(*extension, false);
      content::WebContents* contents =
          content::WebContents::FromRenderFrameHost(frame);
      // Only the main frame of the very contents the system keeps as the extension's background
      // hosts the worker. Another page of the same extension gets its info but no worker.
      if (!frame->GetParent() && !extension->background_service_worker().empty() &&
          contents && contents == system->GetBackgroundContents(extension->id())) {
        setup->service_worker_host = true;
        setup->worker_info_json = ExtensionInfoJson(*extension, false, true);
        system->WorkerHostReady(extension->id());
      }
    }
    std::move(callback).Run(std::move(setup));
    // Returns for the extension scheme even if no extension matched, so content scripts are not
    // put into extension pages.
    return;
  }
  const bool main_frame = !frame->GetParent();
  for (const extensions::Extension* extension : system->GetExtensions()) {
    // File URLs need the extension's file access setting on top of a matching pattern.
    if (url.SchemeIsFile() && !extension->allow_file_access()) continue;
    std::vector<const extensions::UserScript*> scripts;
    // The manifest's scripts come before the dynamic ones, and the setup keeps that order.
    for (const extensions::UserScript& script : extension->content_scripts())
      scripts.push_back(&script);
    for (const extensions::UserScript& script :
         system->DynamicScripts(extension->id()))
      scripts.push_back(&script);
    std::string info;
    for (const extensions::UserScript* script : scripts) {
      if (!main_frame && !script->all_frames) continue;
      if (!script->MatchesURL(url)) continue;
      // Built at the first match and reused for the extension's other scripts here. Extensions
      // with no match skip the cost, which can include reading the message bundle from disk.
      if (info.empty()) info = ExtensionInfoJson(*extension, true);
      auto content_script = std::make_unique<mojom::ExtensionContentScript>();
      content_script->extension_id = extension->id();
      content_script->extension_info_json = info;
      content_script->run_at = static_cast<int32_t>(script->run_at);
      content_script->main_world = script->world == extensions::ScriptWorld::kMain;
      // Scripts go out as written; only style sheets have their messages replaced.
      for (const std::string& js : script->js)
        content_script->js.push_back(ReadSource(*extension, js, false));
      for (const std::string& css : script->css)
        content_script->css.push_back(ReadSource(*extension, css, true));
      setup->scripts.push_back(std::move(content_script));
      // Granted before the setup is sent below, so the scripts' first call already passes
      // CheckCaller. Repeating it for a second script of the same extension changes nothing, as
      // the ids are a set.
      GrantContentScriptsOf(frame, extension->id());
    }
  }
  std::move(callback).Run(std::move(setup));
}

// Runs one API function for the frame. The checks go from caller to name to argument schema before
// a function object is made, and each refusal both answers the callback and returns.
void ExtensionFrameHostImpl::CallFunction(const std::string& extension_id,
                                          bool from_content_script,
                                          const std::string& name,
                                          const std::string& args_json,
                                          bool user_gesture,
                                          bool has_callback,
                                          CallFunctionCallback callback) {
  const extensions::Extension* extension =
      CheckCaller(extension_id, from_content_script);
  if (!extension) {
    std::move(callback).Run(false, "[]", "Extension context invalidated.");
    return;
  }
  std::optional<base::Value> args = base::JSONReader::Read(args_json);
  // The list is worked out again here rather than taken from the renderer, which was sent the same
  // kind of list in its setup.
  const std::vector<std::string> available =
      AvailableExtensionFunctions(*extension, from_content_script);
  if (!args || !args->is_list() ||
      std::find(available.begin(), available.end(), name) == available.end()) {
    BadMessage("call of an unavailable extension function");
    std::move(callback).Run(false, "[]", "Access to extension API denied.");
    return;
  }
  std::string schema_error;
  // Must come after the is_list test above, because GetList needs a list.
  if (!GetKestruneAPISchemas().ValidateArguments(name, args->GetList(),
                                                 &schema_error)) {
    // The bindings send only what fits the schema: the renderer lies.
    BadMessage("extension function arguments do not fit " + name + ": " +
               schema_error);
    std::move(callback).Run(false, "[]", "Access to extension API denied.");
    return;
  }
  scoped_refptr<extensions::ExtensionFunction> function =
      NewKestruneExtensionFunction(name);
  if (!function) {
    std::move(callback).Run(false, "[]", "Unknown function " + name);
    return;
  }
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  // Moves the arguments out, so args must not be read after this line.
  function->set_args(std::move(*args).TakeList());
  function->set_extension(extension);
  function->set_browser_context(frame->GetProcess()->GetBrowserContext());
  function->set_user_gesture(user_gesture);
  function->set_has_callback(has_callback);
  function->set_context_type(from_content_script
                                 ? extensions::ContextType::kContentScript
                                 : extensions::ContextType::kPrivilegedExtension);
  function->set_source(frame_id_.child_id, frame_id_.frame_routing_id);
  // The answer may come after this host is gone. The weak pointer covers the BadMessage call,
  // while the callback travels with the closure and is run either way.
  function->RunWithValidation(base::BindOnce(
      [](base::WeakPtr<ExtensionFrameHostImpl> self, CallFunctionCallback callback,
         extensions::ExtensionFunction::Response response) {
        if (response.bad_message && self) self->BadMessage("bad arguments");
        std::move(callback).Run(response.success,
                                ToJson(base::Value(std::move(response.values))),
                                response.error);
      },
      weak_factory_.GetWeakPtr(), std::move(callback)));
}

// Sends a one-shot message and answers with the reply. Messages to a tab go out at once; runtime
// messages may first have to wait for the extension's worker.
void ExtensionFrameHostImpl::SendMessage(const std::string& extension_id,
                                         bool from_content_script,
                                         int32_t target_tab_id,
                                         int32_t target_frame_id,
                                         const std::string& message_json,
                                         SendMessageCallback callback) {
  const extensions::Extension* extension =
      CheckCaller(extension_id, from_content_script);
  if (!extension) {
    std::move(callback).Run(false, "null", "Extension context invalidated.");
    return;
  }
  content::RenderFrameHost* sender = content::RenderFrameHost::FromID(frame_id_);
  // Content scripts in a tab do not depend on the worker, so a message to them does not wake it.
  const bool to_content_scripts = target_tab_id >= 0;
  KestruneExtensionSystem* system =
      KestruneExtensionSystem::Get(sender->GetProcess()->GetBrowserContext());
  if (!to_content_scripts && system && system->WorkerNeedsWaking(extension_id)) {
    // The message waits for the worker, started for it.
    system->WakeWorker(
        extension_id,
        base::BindOnce(
            [](base::WeakPtr<ExtensionFrameHostImpl> self, std::string extension_id,
               bool from_content_script, std::string message_json,
               SendMessageCallback callback) {
              // The sending frame's host went while the worker was starting, so there is no sender
              // left to describe.
              if (!self) {
                std::move(callback).Run(false, "null", "Extension context invalidated.");
                return;
              }
              self->DeliverRuntimeMessage(extension_id, from_content_script,
                                          message_json, std::move(callback));
            },
            weak_factory_.GetWeakPtr(), extension_id, from_content_script,
            message_json, std::move(callback)));
    return;
  }
  DeliverMessageTo(extension_id, from_content_script, target_tab_id,
                   target_frame_id, message_json, std::move(callback));
}

void ExtensionFrameHostImpl::DeliverRuntimeMessage(const std::string& extension_id,
                                                   bool from_content_script,
                                                   const std::string& message_json,
                                                   SendMessageCallback callback) {
  // Checked again because the extension may have been removed, or the frame may have moved to
  // another document, during the wait for the worker.
  if (!CheckCaller(extension_id, from_content_script)) {
    std::move(callback).Run(false, "null", "Extension context invalidated.");
    return;
  }
  // -1 for tab and frame selects the extension's own pages; SendMessage takes the waking path only
  // for a negative tab id.
  DeliverMessageTo(extension_id, from_content_script, -1, -1, message_json,
                   std::move(callback));
}

// Delivers to each target and joins their answers into one. Both callers run CheckCaller first,
// and the sender is used here without a null test on the strength of that.
void ExtensionFrameHostImpl::DeliverMessageTo(const std::string& extension_id,
                                              bool from_content_script,
                                              int32_t target_tab_id,
                                              int32_t target_frame_id,
                                              const std::string& message_json,
                                              SendMessageCallback callback) {
  content::RenderFrameHost* sender = content::RenderFrameHost::FromID(frame_id_);
  const bool to_content_scripts = target_tab_id >= 0;
  std::vector<content::RenderFrameHost*> targets =
      MessageTargets(sender, extension_id, target_tab_id, target_frame_id);
  if (targets.empty()) {
    std::move(callback).Run(
        false, "null",
        "Could not establish connection. Receiving end does not exist.");
    return;
  }
  const std::string sender_json =
      SenderJson(sender, extension_id, from_content_script);

  // The first answer wins; the caller hears once every receiver is done.
  struct Pending {
    SendMessageCallback callback;
    size_t outstanding;
    bool answered = false;
  };
  auto pending = std::make_shared<Pending>();
  pending->callback = std::move(callback);
  // The full count is set before the first send, so it cannot reach zero until the last receiver
  // has replied.
  pending->outstanding = targets.size();
  for (content::RenderFrameHost* frame : targets) {
    auto remote = std::make_unique<mojo::AssociatedRemote<mojom::ExtensionFrame>>();
    frame->GetRemoteAssociatedInterfaces()->GetInterface(remote.get());
    // Taken before the remote is moved into the callback below. The heap object stays where it is,
    // so the pointer still reaches it for the call.
    mojo::AssociatedRemote<mojom::ExtensionFrame>* raw = remote.get();
    // The callback owns the remote, which keeps the pipe open until the reply is in; a remote
    // closed at the end of the loop body would lose it.
    auto done = base::BindOnce(
        [](std::shared_ptr<Pending> pending,
           std::unique_ptr<mojo::AssociatedRemote<mojom::ExtensionFrame>>,
           bool responded, const std::string& response_json) {
          --pending->outstanding;
          // The caller's callback can be run only once, so later replies are just counted. With
          // three receivers, if the first declines and the second responds, the caller gets the
          // second's answer at once and the third's is ignored.
          if (pending->answered) return;
          if (responded) {
            pending->answered = true;
            std::move(pending->callback).Run(true, response_json, "");
          } else if (pending->outstanding == 0) {
            // Reached when the last receiver declines as the others did. The empty error text
            // tells this from the case with no receiver at all, which carries a message.
            pending->answered = true;
            std::move(pending->callback).Run(false, "null", "");
          }
        },
        pending, std::move(remote));
    (*raw)->DeliverMessage(extension_id, to_content_scripts, message_json,
                           sender_json, std::move(done));
  }
}

}  // namespace kestrune
