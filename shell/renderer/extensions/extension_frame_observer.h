#ifndef SHELL_RENDERER_EXTENSIONS_EXTENSION_FRAME_OBSERVER_H_
#define SHELL_RENDERER_EXTENSIONS_EXTENSION_FRAME_OBSERVER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "content/public/renderer/render_frame_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "blink/public/web/web_worker_bridge.h"
#include "shell/common/extensions/extensions.mojom.h"
#include "v8.h"

namespace kestrune {

class ExtensionWorkerBindings;

// The extensions layer in one frame: asks the browser at each document's
// start what the frame gets (the extension API for an extension's page,
// content scripts for other pages), installs the chrome.* bindings in the
// worlds that get them, runs the content scripts at their times, and
// carries the browser's messages, events and injections to those worlds.
// Content scripts of each extension run in an isolated world of their
// own; the page's own scripts never see them or the bindings.
class ExtensionFrameObserver : public content::RenderFrameObserver,
                               public mojom::ExtensionFrame {
 public:
  explicit ExtensionFrameObserver(content::RenderFrame* render_frame);
  ~ExtensionFrameObserver() override;

  static ExtensionFrameObserver* Get(content::RenderFrame* render_frame);

  // Called by the renderer client at the document's three points.
  void RunScriptsAtDocumentStart();
  void RunScriptsAtDocumentEnd();
  void RunScriptsAtDocumentIdle();

  // content::RenderFrameObserver:
  void OnDestruct() override;
  void DidCommitProvisionalLoad() override;
  bool OnAssociatedInterfaceRequestForFrame(
      const std::string& interface_name,
      mojo::ScopedInterfaceEndpointHandle* handle) override;

  // mojom::ExtensionFrame:
  void DeliverMessage(const std::string& extension_id,
                      bool to_content_script,
                      const std::string& message_json,
                      const std::string& sender_json,
                      DeliverMessageCallback callback) override;
  void DispatchEvent(const std::string& extension_id,
                     const std::string& event_name,
                     const std::string& args_json) override;
  void ExecuteCode(const std::string& extension_id,
                   const std::string& extension_info_json,
                   bool main_world,
                   bool is_css,
                   bool remove_css,
                   bool user_css,
                   std::vector<mojom::ExtensionScriptSourcePtr> sources,
                   bool wait_for_promise,
                   ExecuteCodeCallback callback) override;
  void PortOpened(const std::string& extension_id,
                  bool to_content_script,
                  int32_t port_id,
                  const std::string& name,
                  const std::string& sender_json) override;
  void PortMessage(int32_t port_id, const std::string& message_json) override;
  void PortClosed(int32_t port_id) override;
  // Which world holds this frame's end of a port.
  void SetPortWorld(int32_t port_id, int world_id) { port_worlds_[port_id] = world_id; }

  // What the bindings of one world hold (kept for the process's life: the
  // world's functions refer to it).
  struct WorldBindings {
    base::WeakPtr<ExtensionFrameObserver> observer;
    std::string extension_id;
    bool content_script = false;
    int world_id = 0;
    std::string info_json;
    v8::Global<v8::Function> message_handler;
    v8::Global<v8::Function> event_handler;
  };

  mojom::ExtensionFrameHost* host();

  // The port "world" of the extension's background service worker.
  static constexpr int kWorkerWorld = -1;
  // The frame that hosts `extension_id`'s background service worker in
  // this renderer, or null.
  static ExtensionFrameObserver* WorkerHost(const std::string& extension_id);
  // The worker is ready for what the frame holds for it (and gone).
  void AttachWorker(blink::WebWorkerBridge bridge,
                    base::WeakPtr<ExtensionWorkerBindings> worker);
  void DetachWorker();
  // The worker's answer to message `answer_id`.
  void WorkerAnswered(int32_t answer_id, bool responded, const std::string& json);
  base::WeakPtr<ExtensionFrameObserver> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  void BindTo(mojo::PendingAssociatedReceiver<mojom::ExtensionFrame> receiver);
  // The isolated world of `extension_id`'s content scripts (made on first
  // use, with its bindings).
  int EnsureContentScriptWorld(const std::string& extension_id,
                               const std::string& info_json);
  void InstallBindings(int world_id, const std::string& extension_id,
                       bool content_script, const std::string& info_json);
  void RunScripts(int run_at);
  WorldBindings* FindBindings(const std::string& extension_id,
                              bool content_script);
  // Hands `name` with `args` to the event handler of the world that holds
  // port `port_id`.
  void ToPortWorld(int32_t port_id, const char* name,
                   std::vector<std::string> args);

  bool is_worker_host() const { return setup_ && setup_->service_worker_host; }
  // Runs `task` in the worker now, or once it is attached.
  void ToWorker(base::OnceCallback<void(ExtensionWorkerBindings*)> task);
  void StopHostingWorker();

  blink::AssociatedInterfaceRegistry registry_;
  // The background service worker this frame hosts.
  blink::WebWorkerBridge worker_bridge_;
  base::WeakPtr<ExtensionWorkerBindings> worker_;
  bool worker_attached_ = false;
  std::vector<base::OnceCallback<void(ExtensionWorkerBindings*)>> worker_queue_;
  int32_t next_answer_id_ = 1;
  std::map<int32_t, DeliverMessageCallback> worker_answers_;
  mojo::AssociatedReceiver<mojom::ExtensionFrame> receiver_{this};
  mojo::AssociatedRemote<mojom::ExtensionFrameHost> host_;
  mojom::ExtensionFrameSetupPtr setup_;
  // world id -> bindings of the current document.
  std::map<int, WorldBindings*> bindings_;
  std::map<int32_t, int> port_worlds_;
  // Style sheets added through the API: (extension, code) -> key.
  std::map<std::pair<std::string, std::string>, std::string> inserted_css_;
  base::WeakPtrFactory<ExtensionFrameObserver> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_EXTENSIONS_EXTENSION_FRAME_OBSERVER_H_
