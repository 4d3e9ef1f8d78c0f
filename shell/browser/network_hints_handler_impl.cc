/*
 * Takes preconnect hints for one frame and, when the origin gives a valid URL, emits them on the
 * session object instead of calling the base class. Create hands the object to nobody: it owns
 * itself, and the disconnect handler set in the constructor deletes it.
 */
#include "shell/browser/network_hints_handler_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {

// static
void NetworkHintsHandlerImpl::Create(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<network_hints::mojom::NetworkHintsHandler>
        receiver) {
  // An object that is never bound would get no disconnect and so would never be deleted.
  if (!receiver.is_valid()) return;
  new NetworkHintsHandlerImpl(frame, std::move(receiver));
}

NetworkHintsHandlerImpl::NetworkHintsHandlerImpl(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<network_hints::mojom::NetworkHintsHandler>
        receiver)
    : SimpleNetworkHintsHandlerImpl(frame->GetGlobalId().child_id,
                                    frame->GetRoutingID()),
      browser_context_(frame->GetProcess()->GetBrowserContext()) {
  receiver_.Bind(std::move(receiver));
  // Set after Bind, as it needs a bound receiver. Unretained holds because receiver_ is a member
  // and takes the handler with it when the object goes.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](NetworkHintsHandlerImpl* self) { delete self; },
      base::Unretained(this)));
}

NetworkHintsHandlerImpl::~NetworkHintsHandlerImpl() = default;

void NetworkHintsHandlerImpl::Preconnect(const std::string& origin,
                                         bool allow_credentials) {
  const GURL url = HintOrigin(origin);
  if (!url.is_valid()) {
    // Text that gives no valid URL is left to the base class, and no event is sent.
    SimpleNetworkHintsHandlerImpl::Preconnect(origin, allow_credentials);
    return;
  }
  if (!browser_context_) return;
  // No session object is made for this: an application that never asked
  // for the session does not listen to it.
  api::Session* session = api::Session::FromBrowserContext(
      static_cast<KestruneBrowserContext*>(browser_context_));
  if (session) session->Emit("preconnect", url.spec(), allow_credentials);
}

}  // namespace kestrune
