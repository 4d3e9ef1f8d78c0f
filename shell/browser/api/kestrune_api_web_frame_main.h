#ifndef SHELL_BROWSER_API_KESTRUNE_API_WEB_FRAME_MAIN_H_
#define SHELL_BROWSER_API_KESTRUNE_API_WEB_FRAME_MAIN_H_

#include <map>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/render_frame_host.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/gin_helper/promise.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune::api {

// The script object of one frame of a page ("WebFrameMain"). It is keyed
// by the frame's place in its page (its frame-tree node), so one object
// follows the frame when a cross-site navigation gives it a host in
// another process. Once the frame's host is gone the object stays usable:
// its accessors throw instead of touching a dead frame. UI thread only.
class WebFrameMain : public gin::Wrappable<WebFrameMain>,
                     public gin_helper::EventEmitterMixin<WebFrameMain>,
                     public gin_helper::Constructible<WebFrameMain>,
                     public gin_helper::Pinnable<WebFrameMain> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  WebFrameMain(const WebFrameMain&) = delete;
  WebFrameMain& operator=(const WebFrameMain&) = delete;

  // The object of `frame`, made (and kept alive until the frame leaves its
  // page) when there is none yet; empty for a null frame.
  static gin::Handle<WebFrameMain> From(v8::Isolate* isolate,
                                        content::RenderFrameHost* frame);
  // The existing object of that frame-tree node or host, or null.
  static WebFrameMain* FromFrameTreeNodeId(int frame_tree_node_id);
  static WebFrameMain* FromRenderFrameHost(content::RenderFrameHost* frame);

  // Constructible: script cannot make a frame object of its own.
  static gin::Handle<WebFrameMain> New(gin::Arguments* args);
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  static const char* GetClassName() { return "WebFrameMain"; }

  // The frame's current host; null once it is disposed or gone.
  content::RenderFrameHost* render_frame_host() const;
  int frame_tree_node_id() const { return frame_tree_node_id_; }

  // What the page's frame tracking tells the object.
  void RenderFrameCreated();
  void UpdateRenderFrameHost(content::RenderFrameHost* frame);
  void MarkRenderFrameDisposed(content::RenderFrameHost* frame);
  void DOMContentLoaded();
  // The frame left its page: out of the lookups, no longer kept alive.
  void Destroyed();

  // gin::Wrappable:
  const char* GetTypeName() override;

 private:
  struct PendingMessage;

  WebFrameMain(v8::Isolate* isolate, content::RenderFrameHost* frame);
  ~WebFrameMain() override;

  // Throws the disposed error and answers false when the host is gone.
  bool CheckRenderFrame() const;
  void MaybeSetupMojoConnection();
  void TeardownMojoConnection();
  void SendOrQueue(PendingMessage message);

  v8::Local<v8::Promise> ExecuteJavaScript(gin::Arguments* args);
  void ScriptAnswered(int request_id,
                      content::RenderFrameHost::JavaScriptResultType type,
                      base::Value value);
  bool Reload();
  void Send(v8::Isolate* isolate,
            bool internal,
            const std::string& channel,
            v8::Local<v8::Value> args);
  void PostMessage(gin::Arguments* args);

  int FrameTreeNodeID() const;
  std::string Name() const;
  int OSProcessID() const;
  int ProcessID() const;
  int RoutingID() const;
  std::string URL() const;
  std::string Origin() const;
  std::string VisibilityState() const;
  v8::Local<v8::Value> Top(v8::Isolate* isolate) const;
  v8::Local<v8::Value> Parent(v8::Isolate* isolate) const;
  std::vector<content::RenderFrameHost*> Frames() const;
  std::vector<content::RenderFrameHost*> FramesInSubtree() const;

  v8::Isolate* const isolate_;
  const int frame_tree_node_id_;
  content::GlobalRenderFrameHostId host_id_;
  bool render_frame_disposed_ = false;
  mojo::AssociatedRemote<mojom::KestruneRenderer> renderer_;
  // Sent before the frame's renderer end existed; they go, in order, once
  // it does, also when a navigation gave the frame another host meanwhile.
  std::vector<PendingMessage> pending_;
  // The promises of executeJavaScript calls, by request: held here rather
  // than in the frame host's callbacks, which may outlive the isolate.
  std::map<int, gin_helper::Promise<base::Value>> pending_scripts_;
  int next_script_id_ = 1;
  base::WeakPtrFactory<WebFrameMain> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_WEB_FRAME_MAIN_H_
