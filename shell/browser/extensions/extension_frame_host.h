#ifndef SHELL_BROWSER_EXTENSIONS_EXTENSION_FRAME_HOST_H_
#define SHELL_BROWSER_EXTENSIONS_EXTENSION_FRAME_HOST_H_

#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/global_routing_id.h"
#include "base/values.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "shell/common/extensions/extensions.mojom.h"

namespace content {
class BrowserContext;
class RenderFrameHost;
class WebContents;
}

namespace extensions {
class Extension;
}

namespace kestrune {

// The browser's end of one frame's extension traffic: what the frame gets
// at its document's start (its extension API, its content scripts), the
// API calls, and the messages it sends. Everything the renderer claims is
// checked against what the browser gave the frame: a call in the name of
// an extension the frame holds nothing of ends the renderer.
class ExtensionFrameHostImpl : public mojom::ExtensionFrameHost {
 public:
  static void Create(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<mojom::ExtensionFrameHost> receiver);

  ExtensionFrameHostImpl(const ExtensionFrameHostImpl&) = delete;
  ExtensionFrameHostImpl& operator=(const ExtensionFrameHostImpl&) = delete;
  ~ExtensionFrameHostImpl() override;

  // Whether content scripts of `extension_id` run in `frame` (given at its
  // document's start or injected through the API since).
  static bool FrameHasContentScriptsOf(content::RenderFrameHost* frame,
                                       const std::string& extension_id);
  static void GrantContentScriptsOf(content::RenderFrameHost* frame,
                                    const std::string& extension_id);

  // mojom::ExtensionFrameHost:
  void GetFrameSetup(GetFrameSetupCallback callback) override;
  void CallFunction(const std::string& extension_id,
                    bool from_content_script,
                    const std::string& name,
                    const std::string& args_json,
                    bool user_gesture,
                    bool has_callback,
                    CallFunctionCallback callback) override;
  void SendMessage(const std::string& extension_id,
                   bool from_content_script,
                   int32_t target_tab_id,
                   int32_t target_frame_id,
                   const std::string& message_json,
                   SendMessageCallback callback) override;
  void OpenPort(const std::string& extension_id,
                bool from_content_script,
                int32_t target_tab_id,
                int32_t target_frame_id,
                const std::string& name,
                OpenPortCallback callback) override;
  void PostPortMessage(int32_t port_id, const std::string& message_json) override;
  void ClosePort(int32_t port_id) override;

 private:
  ExtensionFrameHostImpl(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<mojom::ExtensionFrameHost> receiver);

  // The extension the caller may act for, or null (after ending the
  // renderer) when it holds nothing of it.
  const extensions::Extension* CheckCaller(const std::string& extension_id,
                                           bool from_content_script);
  void BadMessage(const std::string& reason);
  void DeliverRuntimeMessage(const std::string& extension_id,
                             bool from_content_script,
                             const std::string& message_json,
                             SendMessageCallback callback);
  void DeliverMessageTo(const std::string& extension_id, bool from_content_script,
                        int32_t target_tab_id, int32_t target_frame_id,
                        const std::string& message_json,
                        SendMessageCallback callback);
  // The frames `extension_id`'s message from `sender` goes to.
  std::vector<content::RenderFrameHost*> MessageTargets(
      content::RenderFrameHost* sender, const std::string& extension_id,
      int target_tab_id, int target_frame_id);
  std::string SenderJson(content::RenderFrameHost* sender,
                         const std::string& extension_id,
                         bool from_content_script);

  const content::GlobalRenderFrameHostId frame_id_;
  mojo::AssociatedReceiver<mojom::ExtensionFrameHost> receiver_{this};
  base::WeakPtrFactory<ExtensionFrameHostImpl> weak_factory_{this};
};

// The frame's id as extensions see it: 0 for a main frame, else its
// frame-tree node id.
int GetExtensionFrameId(content::RenderFrameHost* frame);
// The frame of `web_contents` with that id, or null.
content::RenderFrameHost* FindFrameById(content::WebContents* web_contents,
                                        int frame_id);
// A frame's document id: stable while the document lives.
std::string GetDocumentId(content::RenderFrameHost* frame);

// Hands `event_name` with `args` to the listeners of `extension_id` in
// every frame of `context` that has its page or its content scripts.
void DispatchExtensionEvent(content::BrowserContext* context,
                            const std::string& extension_id,
                            const std::string& event_name,
                            base::Value::List args);

// The JSON the bindings of `extension` start from.
// (`service_worker`: for the extension's background service worker.)
std::string ExtensionInfoJson(const extensions::Extension& extension,
                              bool content_script, bool service_worker = false);

}  // namespace kestrune

#endif  // SHELL_BROWSER_EXTENSIONS_EXTENSION_FRAME_HOST_H_
