#ifndef CONTENT_PUBLIC_RENDERER_RENDER_FRAME_H_
#define CONTENT_PUBLIC_RENDERER_RENDER_FRAME_H_

#include <string>

namespace blink {
class AssociatedInterfaceProvider;
class AssociatedInterfaceRegistry;
class WebLocalFrame;
namespace web_pref {
struct WebPreferences;
}
}  // namespace blink

namespace content {

class RenderFrameObserver;

// The renderer's end of one frame: its page-engine frame (the document and
// its script contexts) and its interfaces with the browser. Render thread
// only.
class RenderFrame {
 public:
  // Null when no such frame lives in this process.
  static RenderFrame* FromRoutingID(int routing_id);
  static RenderFrame* FromWebFrame(blink::WebLocalFrame* web_frame);

  virtual int GetRoutingID() = 0;
  virtual bool IsMainFrame() = 0;
  virtual blink::WebLocalFrame* GetWebFrame() = 0;
  // The page's preferences, as the browser gave them.
  virtual const blink::web_pref::WebPreferences& GetBlinkPreferences() = 0;
  // False when the browser said the committed document needs none of the
  // embedder's own set-up (ContentBrowserClient::MayNeedEmbedderSetup).
  virtual bool MayNeedEmbedderSetup() = 0;
  // Binders for the interfaces the browser asks this frame for.
  virtual blink::AssociatedInterfaceRegistry* GetAssociatedInterfaceRegistry() = 0;
  // The frame's interfaces in the browser, by name.
  virtual blink::AssociatedInterfaceProvider* GetRemoteAssociatedInterfaces() = 0;

 protected:
  friend class RenderFrameObserver;

  virtual ~RenderFrame() = default;
  virtual void AddObserver(RenderFrameObserver* observer) = 0;
  virtual void RemoveObserver(RenderFrameObserver* observer) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_RENDERER_RENDER_FRAME_H_
