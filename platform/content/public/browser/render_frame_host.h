#ifndef CONTENT_PUBLIC_BROWSER_RENDER_FRAME_HOST_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_FRAME_HOST_H_

#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/values.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/visibility.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace blink {
class AssociatedInterfaceProvider;
}

namespace content {

class RenderProcessHost;
class SiteInstance;

// The browser's end of one frame of a page, in one renderer process. Frames
// register under their (process id, routing id) while they live, so that
// code holding only the id can find them again, or learn that they are
// gone. A frame-tree node id names the frame's place in its page instead,
// which stays when the page's main frame moves to another process.
class RenderFrameHost {
 public:
  RenderFrameHost(const RenderFrameHost&) = delete;
  RenderFrameHost& operator=(const RenderFrameHost&) = delete;
  virtual ~RenderFrameHost();

  // The live frame with that id; null when there is none (any more). UI
  // thread only.
  static RenderFrameHost* FromID(int render_process_id, int render_frame_id);
  static RenderFrameHost* FromID(const GlobalRenderFrameHostId& id);

  GlobalRenderFrameHostId GetGlobalId() const { return id_; }
  int GetRoutingID() const { return id_.frame_routing_id; }

  virtual int GetFrameTreeNodeId() const = 0;
  virtual RenderProcessHost* GetProcess() const = 0;
  virtual SiteInstance* GetSiteInstance() const = 0;
  // Null for a main frame.
  virtual RenderFrameHost* GetParent() const = 0;
  virtual RenderFrameHost* GetMainFrame() = 0;
  virtual std::vector<RenderFrameHost*> GetChildren() const = 0;
  // The main frame of its page, and the page's current one.
  virtual bool IsInPrimaryMainFrame() const = 0;
  virtual const std::string& GetFrameName() const = 0;
  virtual const GURL& GetLastCommittedURL() const = 0;
  virtual const url::Origin& GetLastCommittedOrigin() const = 0;
  // Whether the renderer's end of the frame exists (false before it was
  // made and after its process ended).
  virtual bool IsRenderFrameLive() const = 0;
  // The frame's interfaces on the renderer side, by name.
  virtual blink::AssociatedInterfaceProvider* GetRemoteAssociatedInterfaces() = 0;

  // How a script run by ExecuteJavaScript ended: its result, what it threw,
  // or nothing because the frame's document, renderer end or process went
  // first (the value is then none).
  enum class JavaScriptResultType { kSuccess, kException, kFrameGone };
  using JavaScriptResultCallback =
      base::OnceCallback<void(JavaScriptResultType type, base::Value value)>;
  // Runs `code` in the frame's main world and answers its completion value
  // (once settled, when it is a promise) in structured form (see
  // content::V8ValueConverter). `callback` always runs, never from inside
  // this call.
  virtual void ExecuteJavaScript(const std::u16string& code,
                                 bool has_user_gesture,
                                 JavaScriptResultCallback callback) = 0;
  // A main frame reloads its page; a sub-frame its own document only.
  // False when the frame has no document to reload.
  virtual bool Reload() = 0;
  // The visibility of the frame's page.
  virtual PageVisibilityState GetVisibilityState() = 0;

 protected:
  // Registers the frame under (process_id, routing_id), which must be free.
  RenderFrameHost(int process_id, int routing_id);

 private:
  const GlobalRenderFrameHostId id_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_FRAME_HOST_H_
