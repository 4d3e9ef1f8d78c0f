#ifndef CONTENT_RENDERER_RENDER_THREAD_IMPL_H_
#define CONTENT_RENDERER_RENDER_THREAD_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "content/common/renderer.mojom.h"
#include "content/public/renderer/render_thread.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/binder_map.h"
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"

namespace content {

class ContentRendererClient;
class RenderFrameImpl;

// The renderer process's main thread: the channel to the browser (its
// primary interface served here), the main frames the browser makes, and
// the process-wide interfaces both ways. The process ends at once when the
// browser's end of the channel goes.
class RenderThreadImpl : public RenderThread, public mojom::Renderer {
 public:
  RenderThreadImpl(ContentRendererClient* client,
                   mojo::ScopedMessagePipeHandle channel,
                   v8::Isolate* isolate);
  RenderThreadImpl(const RenderThreadImpl&) = delete;
  RenderThreadImpl& operator=(const RenderThreadImpl&) = delete;
  ~RenderThreadImpl() override;

  static RenderThreadImpl* current();

  ContentRendererClient* client() const { return client_; }
  mojo::internal::MultiplexRouter* router() const { return router_.get(); }
  // Null until the browser said hello.
  mojom::RendererHost* host() {
    return host_.is_bound() ? host_.get() : nullptr;
  }
  // A routing id for a sub-frame this process makes.
  int GenerateRoutingID();
  void DeleteMainFrame(int routing_id);
  // A main frame the browser made for a window one of this process's
  // frames opened (window.open's answer); null, and the channel reports a
  // bad message, for parameters no browser sends.
  RenderFrameImpl* CreateOpenedMainFrame(mojom::CreateFrameParamsPtr params);

  // RenderThread:
  void BindHostReceiver(mojo::GenericPendingReceiver receiver) override;
  v8::Isolate* GetIsolate() override;

  // mojom::Renderer:
  void Initialize(
      mojo::PendingAssociatedRemote<mojom::RendererHost> host) override;
  void CreateFrame(mojom::CreateFrameParamsPtr params) override;
  void Ping(PingCallback callback) override;
  void GetAssociatedInterface(
      int32_t routing_id,
      const std::string& name,
      mojo::PendingAssociatedReceiver<blink::mojom::AssociatedInterface>
          receiver) override;
  void BindReceiver(const std::string& interface_name,
                    mojo::ScopedMessagePipeHandle receiver) override;

 private:
  bool IsUsableMainFrameId(int routing_id) const;

  ContentRendererClient* const client_;
  v8::Isolate* const isolate_;
  scoped_refptr<mojo::internal::MultiplexRouter> router_;
  mojo::AssociatedReceiver<mojom::Renderer> receiver_{this};
  mojo::AssociatedRemote<mojom::RendererHost> host_;
  mojo::BinderMap exposed_interfaces_;
  std::map<int, std::unique_ptr<RenderFrameImpl>> main_frames_;
  int next_routing_id_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_RENDER_THREAD_IMPL_H_
