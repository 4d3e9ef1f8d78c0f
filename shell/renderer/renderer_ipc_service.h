#ifndef SHELL_RENDERER_RENDERER_IPC_SERVICE_H_
#define SHELL_RENDERER_RENDERER_IPC_SERVICE_H_

#include <functional>
#include <string>

#include "base/memory/weak_ptr.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "content/public/renderer/render_frame_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "shell/common/api/api.mojom.h"
#include "v8.h"

namespace kestrune {

class BaseRendererClient;

// The frame's end of the messages the main process sends to it. The
// browser may ask for it as soon as the frame exists; what it sends before
// the frame's document element exists waits, in order, until then. Owned by
// its frame.
class RendererIpcService : public mojom::KestruneRenderer,
                           public content::RenderFrameObserver {
 public:
  RendererIpcService(content::RenderFrame* render_frame,
                     BaseRendererClient* renderer_client);
  RendererIpcService(const RendererIpcService&) = delete;
  RendererIpcService& operator=(const RendererIpcService&) = delete;
  ~RendererIpcService() override;

  void BindTo(mojo::PendingAssociatedReceiver<mojom::KestruneRenderer> receiver);

  // content::RenderFrameObserver:
  bool OnAssociatedInterfaceRequestForFrame(
      const std::string& interface_name,
      mojo::ScopedInterfaceEndpointHandle* handle) override;
  void DidCreateDocumentElement() override;
  void OnDestruct() override;

  // mojom::KestruneRenderer:
  void Message(bool internal,
               const std::string& channel,
               mojo::CloneableMessage arguments) override;
  void ReceivePortMessage(const std::string& channel,
                          mojo::TransferableMessage message) override;
  void TakeHeapSnapshot(mojo::ScopedHandle file,
                        TakeHeapSnapshotCallback callback) override;

 private:
  void Bind(mojo::PendingAssociatedReceiver<mojom::KestruneRenderer> receiver);
  void OnDisconnect();
  // In the frame's message context: the arguments `make_args` makes go to
  // the page.
  void DeliverToPage(
      bool internal,
      const std::string& channel,
      const std::function<v8::Local<v8::Value>(v8::Isolate*)>& make_args,
      const std::function<v8::Local<v8::Value>(v8::Local<v8::Context>)>&
          make_ports = nullptr);
  // Hands one message to the page's hidden ipcNative.onMessage in `context`.
  void EmitIPCEvent(v8::Local<v8::Context> context,
                    bool internal,
                    const std::string& channel,
                    v8::Local<v8::Value> ports,
                    v8::Local<v8::Value> args);

  bool document_created_ = false;
  blink::AssociatedInterfaceRegistry registry_;
  mojo::PendingAssociatedReceiver<mojom::KestruneRenderer> pending_receiver_;
  mojo::AssociatedReceiver<mojom::KestruneRenderer> receiver_{this};
  BaseRendererClient* const renderer_client_;
  base::WeakPtrFactory<RendererIpcService> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_RENDERER_IPC_SERVICE_H_
