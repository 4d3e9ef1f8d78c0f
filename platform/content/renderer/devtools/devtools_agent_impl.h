#ifndef CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_AGENT_IMPL_H_
#define CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_AGENT_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/common/devtools_agent.mojom.h"
#include "content/public/renderer/render_frame_observer.h"
#include "content/renderer/devtools/network_instrumentation.h"
#include "gin/public/v8_inspector.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace base {
class RunLoop;
}

namespace blink {
class Node;
}

namespace content {

class DevToolsDomAgent;
class RenderFrameImpl;

// The protocol agent of a main frame. The script domains (Runtime,
// Debugger, Profiler, HeapProfiler, Console) are V8's inspector, made when
// the first session attaches; the page domains are answered from the
// engine's document (DevToolsDomAgent). Owns itself; goes with its frame.
class DevToolsAgentImpl : public RenderFrameObserver,
                          public mojom::DevToolsAgentConnector,
                          public mojom::DevToolsAgent,
                          public v8_inspector::V8InspectorClient,
                          public devtools_network::Listener {
 public:
  static void CreateForFrame(RenderFrameImpl* frame);
  // The agent of a main frame; null for other frames.
  static DevToolsAgentImpl* ForFrame(RenderFrame* frame);

  DevToolsAgentImpl(const DevToolsAgentImpl&) = delete;
  DevToolsAgentImpl& operator=(const DevToolsAgentImpl&) = delete;

  RenderFrameImpl* frame() const { return frame_; }
  const std::string& target_id() const { return target_id_; }
  // The main frame's id in the protocol.
  const std::string& FrameId() const;
  // An event of one session (or of all, for session 0).
  void SendEvent(int session_id, const std::string& method,
                 base::Value::Dict params);

 private:
  class Session;

  explicit DevToolsAgentImpl(RenderFrameImpl* frame);
  ~DevToolsAgentImpl() override;

  // RenderFrameObserver:
  void OnDestruct() override;
  bool OnAssociatedInterfaceRequestForFrame(
      const std::string& interface_name,
      mojo::ScopedInterfaceEndpointHandle* handle) override;
  void DidCommitProvisionalLoad() override;
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              int32_t world_id) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                int32_t world_id) override;
  void DidFinishDocumentLoad() override;
  void DidFinishLoad() override;

  // mojom::DevToolsAgentConnector:
  void Connect(const std::string& target_id,
               mojo::PendingReceiver<mojom::DevToolsAgent> agent,
               mojo::PendingAssociatedRemote<mojom::DevToolsAgentHost> host,
               std::vector<mojom::DevToolsSessionStatePtr> sessions) override;

  // mojom::DevToolsAgent:
  void AttachSession(int32_t session_id) override;
  void DetachSession(int32_t session_id) override;
  void DispatchProtocolCommand(int32_t session_id, int32_t call_id,
                               const std::string& method,
                               const std::string& message) override;
  void InspectElement(int32_t x, int32_t y) override;

  // v8_inspector::V8InspectorClient:
  void runMessageLoopOnPause(int context_group_id) override;
  void quitMessageLoopOnPause() override;
  v8::Local<v8::Context> ensureDefaultContextInGroup(
      int context_group_id) override;
  double currentTimeMS() override;
  std::unique_ptr<v8_inspector::StringBuffer> valueSubtype(
      v8::Local<v8::Value> value) override;
  std::unique_ptr<v8_inspector::StringBuffer> descriptionForValueSubtype(
      v8::Local<v8::Context> context, v8::Local<v8::Value> value) override;

  // devtools_network::Listener:
  void RequestWillBeSent(const std::string& request_id,
                         const blink::ResourceRequest& request) override;
  void ResponseReceived(const std::string& request_id,
                        const blink::ResourceResponse& response) override;
  void LoadingFinished(const std::string& request_id, int net_error,
                       size_t body_bytes) override;
  // An event to the sessions that enabled the Network domain.
  void SendNetworkEvent(const std::string& method, base::Value::Dict params);
  void UpdateNetworkListening();

  void RunCommand(int32_t session_id, int32_t call_id, std::string method,
                  std::string message);
  void ResolveNode(Session* session, int32_t call_id, blink::Node* node,
                   const base::Value::Dict& params);
  void EnsureInspector();
  void ReportContext(v8::Local<v8::Context> context, int32_t world_id);
  void SendMessage(int session_id, int call_id, const std::string& json);

  RenderFrameImpl* const frame_;
  std::string target_id_;
  mojo::AssociatedReceiver<mojom::DevToolsAgentConnector> connector_{this};
  mojo::Receiver<mojom::DevToolsAgent> receiver_{this};
  mojo::AssociatedRemote<mojom::DevToolsAgentHost> host_;
  std::unique_ptr<v8_inspector::V8Inspector> inspector_;
  std::map<int, std::unique_ptr<Session>> sessions_;
  // The loop that runs while the debugger is paused.
  base::RunLoop* pause_loop_ = nullptr;
  // Commands posted to run later, not run yet.
  int posted_commands_ = 0;
  base::WeakPtrFactory<DevToolsAgentImpl> weak_factory_{this};

  friend class DevToolsDomAgent;
  // The test suite's compromised renderer sends on host_.
  friend class DevToolsAgentImplForgery;
};

}  // namespace content

#endif  // CONTENT_RENDERER_DEVTOOLS_DEVTOOLS_AGENT_IMPL_H_
