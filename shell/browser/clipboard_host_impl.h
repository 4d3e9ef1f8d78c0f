#ifndef SHELL_BROWSER_CLIPBOARD_HOST_IMPL_H_
#define SHELL_BROWSER_CLIPBOARD_HOST_IMPL_H_

#include <string>

#include "blink/public/mojom/clipboard/clipboard.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/web_contents_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune {

// A frame's navigator.clipboard: the system clipboard (the one the
// clipboard module uses), for a page whose window has the focus and whose
// session's permission check allows "clipboard-read" (reading) or
// "clipboard-sanitized-write" (writing), and the user's copy of the page's
// selection. Lives until its pipe closes or its page goes.
class ClipboardHostImpl : public blink::mojom::ClipboardHost,
                          public content::WebContentsObserver {
 public:
  // The most a page may write at once.
  static constexpr size_t kMaxWriteBytes = 16u << 20;

  static void Create(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver);

  ClipboardHostImpl(const ClipboardHostImpl&) = delete;
  ClipboardHostImpl& operator=(const ClipboardHostImpl&) = delete;

  // blink::mojom::ClipboardHost:
  void Read(const std::string& type, ReadCallback callback) override;
  void Write(const std::string& type, const std::string& data,
             WriteCallback callback) override;
  void WriteText(const std::string& text) override;

 private:
  ClipboardHostImpl(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver);
  ~ClipboardHostImpl() override;

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

  // Whether the frame may use the clipboard for `permission` now.
  bool Allowed(int permission) const;

  content::GlobalRenderFrameHostId frame_id_;
  mojo::AssociatedReceiver<blink::mojom::ClipboardHost> receiver_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_CLIPBOARD_HOST_IMPL_H_
