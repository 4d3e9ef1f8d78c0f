/*
 * Receives a frame's messages from its renderer and hands them to the delegate registered for the
 * frame's page. Create makes a handler that binds the pipe and deletes itself when the pipe closes
 * or the page goes. Each message looks up the delegate and the sending frame afresh, so neither is
 * held as a pointer between messages. MessageSync does more than forward: it vets internal
 * clipboard requests and answers by itself when there is no delegate.
 */
#include "shell/browser/api/kestrune_api_ipc_handler.h"

#include <map>
#include <utility>

#include "base/no_destructor.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"
#include "shell/browser/web_contents_preferences.h"

namespace kestrune {

namespace {

// The internal request that runs the browser's clipboard for a page.
constexpr char kClipboardChannel[] = "BROWSER_CLIPBOARD_SYNC";

// Whether the application's code runs in `web_contents`' pages: Node or a
// preload script. Only that code has the framework's clipboard; the
// request from any other page is forged.
bool RunsApplicationCode(content::WebContents* web_contents) {
  // Node integration settles the matter at once; otherwise a preload script is needed, and a page
  // without a preferences object counts as having none.
  if (web_contents->GetOrCreateWebPreferences().node_integration)
    return true;
  WebContentsPreferences* preferences =
      WebContentsPreferences::From(web_contents);
  // Needed only as the output argument; the answer is whether a path exists.
  base::FilePath preload;
  return preferences && preferences->GetPreloadPath(&preload);
}

std::map<content::WebContents*, FrameMessageDelegate*>& Delegates() {
  // Never destroyed, so no destructor runs at exit. The map owns neither side: a delegate must be
  // taken out with Set and null before it dies, or From would return a dangling pointer.
  static base::NoDestructor<std::map<content::WebContents*, FrameMessageDelegate*>>
      delegates;
  return *delegates;
}

}  // namespace

// static
FrameMessageDelegate* FrameMessageDelegate::From(
    content::WebContents* web_contents) {
  // Uses find because operator[] would add a null entry for each page merely asked about.
  auto it = Delegates().find(web_contents);
  return it == Delegates().end() ? nullptr : it->second;
}

// static
void FrameMessageDelegate::Set(content::WebContents* web_contents,
                               FrameMessageDelegate* delegate) {
  if (delegate)
    Delegates()[web_contents] = delegate;
  else
    Delegates().erase(web_contents);
}

// static
void KestruneApiIPCHandlerImpl::Create(
    content::RenderFrameHost* frame_host,
    mojo::PendingAssociatedReceiver<mojom::KestruneApiIPC> receiver) {
  if (!receiver.is_valid())
    return;
  // No pointer is kept here; the handler frees itself through its disconnect handler or
  // WebContentsDestroyed.
  new KestruneApiIPCHandlerImpl(frame_host, std::move(receiver));
}

// static
bool KestruneApiIPCHandlerImpl::ShouldBind(content::RenderFrameHost* frame_host) {
  if (frame_host->IsInPrimaryMainFrame())
    return true;
  content::WebContents* web_contents =
      content::WebContents::FromRenderFrameHost(frame_host);
  // A frame without a page gets no receiver, and neither does a sub-frame whose page has the
  // preference off.
  return web_contents &&
         web_contents->GetOrCreateWebPreferences().node_integration_in_sub_frames;
}

KestruneApiIPCHandlerImpl::KestruneApiIPCHandlerImpl(
    content::RenderFrameHost* frame_host,
    mojo::PendingAssociatedReceiver<mojom::KestruneApiIPC> receiver)
    : content::WebContentsObserver(
          content::WebContents::FromRenderFrameHost(frame_host)),
      frame_id_(frame_host->GetGlobalId()) {
  // Binding has to come first: a disconnect handler can be set only on a bound receiver.
  receiver_.Bind(std::move(receiver));
  // Owned by the pipe: the handler cannot outlive this receiver.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](KestruneApiIPCHandlerImpl* self) { delete self; },
      base::Unretained(this)));
}

KestruneApiIPCHandlerImpl::~KestruneApiIPCHandlerImpl() = default;

void KestruneApiIPCHandlerImpl::WebContentsDestroyed() {
  // Destroys receiver_ as well, which drops the disconnect handler, so the object is not deleted
  // twice. Nothing may touch members after this line.
  delete this;
}

FrameMessageDelegate* KestruneApiIPCHandlerImpl::delegate() const {
  // The observed page can be null, which counts as having no delegate.
  return web_contents() ? FrameMessageDelegate::From(web_contents()) : nullptr;
}

content::RenderFrameHost* KestruneApiIPCHandlerImpl::sender() const {
  return content::RenderFrameHost::FromID(frame_id_);
}

void KestruneApiIPCHandlerImpl::Message(bool internal,
                                        const std::string& channel,
                                        mojo::CloneableMessage arguments) {
  if (FrameMessageDelegate* target = delegate())
    target->Message(internal, channel, std::move(arguments), sender());
}

void KestruneApiIPCHandlerImpl::Invoke(bool internal,
                                       const std::string& channel,
                                       mojo::CloneableMessage arguments,
                                       InvokeCallback callback) {
  if (FrameMessageDelegate* target = delegate()) {
    // The callback moves to the delegate, which can answer after this method has returned.
    target->Invoke(internal, channel, std::move(arguments), std::move(callback),
                   sender());
  }
}

void KestruneApiIPCHandlerImpl::ReceivePortMessage(
    const std::string& channel,
    mojo::TransferableMessage message) {
  if (FrameMessageDelegate* target = delegate())
    target->ReceivePostMessage(channel, std::move(message), sender());
}

void KestruneApiIPCHandlerImpl::MessageSync(bool internal,
                                            const std::string& channel,
                                            mojo::CloneableMessage arguments,
                                            MessageSyncCallback callback) {
  // Checked before the delegate is looked up, so a refused request never reaches it. All the
  // conditions must hold: a message on the same channel with `internal` false is passed on like
  // any other.
  if (internal && channel == kClipboardChannel && web_contents() &&
      !RunsApplicationCode(web_contents())) {
    // Must be called while the message is being dispatched, since Mojo ties the report to the
    // current message.
    mojo::ReportBadMessage(
        "clipboard request from a page that runs no application code");
    return;
  }
  FrameMessageDelegate* target = delegate();
  if (!target) {
    // The frame waits for the answer: a page without a script object
    // (only pages made natively) gets an empty one rather than none.
    std::move(callback).Run(mojo::CloneableMessage());
    return;
  }
  // The renderer is blocked until the callback runs, so the delegate takes over the duty to
  // answer.
  target->MessageSync(internal, channel, std::move(arguments),
                      std::move(callback), sender());
}

void KestruneApiIPCHandlerImpl::MessageHost(const std::string& channel,
                                            mojo::CloneableMessage arguments) {
  // Carries no `internal` flag and no callback, so the sender learns nothing of the outcome.
  if (FrameMessageDelegate* target = delegate())
    target->MessageHost(channel, std::move(arguments), sender());
}

}  // namespace kestrune
