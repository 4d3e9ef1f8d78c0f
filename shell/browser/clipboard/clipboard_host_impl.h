#ifndef SHELL_BROWSER_CLIPBOARD_CLIPBOARD_HOST_IMPL_H_
#define SHELL_BROWSER_CLIPBOARD_CLIPBOARD_HOST_IMPL_H_

#include "blink/public/mojom/clipboard/clipboard_host.mojom.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune {

// Puts what a frame copies on the copy-and-paste clipboard. The text comes
// from an untrusted renderer: too large or not UTF-8 is a bad message.
class ClipboardHostImpl : public blink::mojom::ClipboardHost {
 public:
  static constexpr size_t kMaxTextBytes = 16 * 1024 * 1024;

  // Lives as long as the frame's end of the interface.
  static void Create(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver);

  ClipboardHostImpl(const ClipboardHostImpl&) = delete;
  ClipboardHostImpl& operator=(const ClipboardHostImpl&) = delete;
  ~ClipboardHostImpl() override;

  // blink::mojom::ClipboardHost:
  void WriteText(const std::string& text) override;

 private:
  explicit ClipboardHostImpl(
      mojo::PendingAssociatedReceiver<blink::mojom::ClipboardHost> receiver);

  mojo::AssociatedReceiver<blink::mojom::ClipboardHost> receiver_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_CLIPBOARD_CLIPBOARD_HOST_IMPL_H_
