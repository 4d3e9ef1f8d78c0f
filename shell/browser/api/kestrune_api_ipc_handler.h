#ifndef SHELL_BROWSER_API_KESTRUNE_API_IPC_HANDLER_H_
#define SHELL_BROWSER_API_KESTRUNE_API_IPC_HANDLER_H_

#include <string>

#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/web_contents_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "shell/common/api/api.mojom.h"

namespace content {
class RenderFrameHost;
class WebContents;
}  // namespace content

namespace kestrune {

// What a page's framework messages are handed to: the page's script object
// implements it. The sender is null when its frame is already gone.
class FrameMessageDelegate {
 public:
  using InvokeCallback = mojom::KestruneApiIPC::InvokeCallback;
  using MessageSyncCallback = mojom::KestruneApiIPC::MessageSyncCallback;

  // The delegate of `web_contents`, or null; Set(…, null) removes it.
  static FrameMessageDelegate* From(content::WebContents* web_contents);
  static void Set(content::WebContents* web_contents,
                  FrameMessageDelegate* delegate);

  virtual void Message(bool internal,
                       const std::string& channel,
                       mojo::CloneableMessage arguments,
                       content::RenderFrameHost* sender) = 0;
  virtual void Invoke(bool internal,
                      const std::string& channel,
                      mojo::CloneableMessage arguments,
                      InvokeCallback callback,
                      content::RenderFrameHost* sender) = 0;
  virtual void ReceivePostMessage(const std::string& channel,
                                  mojo::TransferableMessage message,
                                  content::RenderFrameHost* sender) = 0;
  virtual void MessageSync(bool internal,
                           const std::string& channel,
                           mojo::CloneableMessage arguments,
                           MessageSyncCallback callback,
                           content::RenderFrameHost* sender) = 0;
  virtual void MessageHost(const std::string& channel,
                           mojo::CloneableMessage arguments,
                           content::RenderFrameHost* sender) = 0;

 protected:
  virtual ~FrameMessageDelegate() = default;
};

// The browser end of one frame's kestrune.mojom.KestruneApiIPC. Owns
// itself: it goes when the frame's pipe closes or its page is destroyed.
// Messages of a page without a delegate are dropped.
class KestruneApiIPCHandlerImpl : public mojom::KestruneApiIPC,
                                  public content::WebContentsObserver {
 public:
  // Binds `receiver` for `frame_host`; an invalid one binds nothing.
  static void Create(
      content::RenderFrameHost* frame_host,
      mojo::PendingAssociatedReceiver<mojom::KestruneApiIPC> receiver);

  // Whether the frame gets a receiver: the primary main frame always,
  // others only when their page integrates sub-frames.
  static bool ShouldBind(content::RenderFrameHost* frame_host);

  KestruneApiIPCHandlerImpl(const KestruneApiIPCHandlerImpl&) = delete;
  KestruneApiIPCHandlerImpl& operator=(const KestruneApiIPCHandlerImpl&) =
      delete;

  // mojom::KestruneApiIPC:
  void Message(bool internal,
               const std::string& channel,
               mojo::CloneableMessage arguments) override;
  void Invoke(bool internal,
              const std::string& channel,
              mojo::CloneableMessage arguments,
              InvokeCallback callback) override;
  void ReceivePortMessage(const std::string& channel,
                          mojo::TransferableMessage message) override;
  using mojom::KestruneApiIPC::MessageSync;
  void MessageSync(bool internal,
                   const std::string& channel,
                   mojo::CloneableMessage arguments,
                   MessageSyncCallback callback) override;
  void MessageHost(const std::string& channel,
                   mojo::CloneableMessage arguments) override;

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

 private:
  KestruneApiIPCHandlerImpl(
      content::RenderFrameHost* frame_host,
      mojo::PendingAssociatedReceiver<mojom::KestruneApiIPC> receiver);
  ~KestruneApiIPCHandlerImpl() override;

  FrameMessageDelegate* delegate() const;
  content::RenderFrameHost* sender() const;

  const content::GlobalRenderFrameHostId frame_id_;
  mojo::AssociatedReceiver<mojom::KestruneApiIPC> receiver_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_IPC_HANDLER_H_
