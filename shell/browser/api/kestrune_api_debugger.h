/*
 * Joins four roles in one object: a gin wrapper and event emitter towards JavaScript, the agent
 * host's client, and an observer of the page's frames. A session lives in the private fields,
 * which tie the attached host to the commands still waiting for its replies.
 */
#ifndef SHELL_BROWSER_API_KESTRUNE_API_DEBUGGER_H_
#define SHELL_BROWSER_API_KESTRUNE_API_DEBUGGER_H_

#include <map>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/values.h"
#include "content/public/browser/devtools_agent_host_client.h"
#include "content/public/browser/web_contents_observer.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/gin_helper/promise.h"
#include "v8.h"

namespace content {
class DevToolsAgentHost;
class WebContents;
}  // namespace content

namespace gin {
class Arguments;
}

namespace kestrune::api {

// webContents.debugger: a protocol client of the page's agent host that
// sends commands and receives their results and the protocol's events.
class Debugger : public gin::Wrappable<Debugger>,
                 public gin_helper::EventEmitterMixin<Debugger>,
                 public content::DevToolsAgentHostClient,
                 public content::WebContentsObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // Returns the wrapper, or an empty handle when none could be made.
  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     content::WebContents* web_contents);

  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // content::DevToolsAgentHostClient:
  void AgentHostClosed(content::DevToolsAgentHost* agent_host) override;
  // Takes both replies and events; an id in the message tells them apart.
  void DispatchProtocolMessage(content::DevToolsAgentHost* agent_host,
                               base::span<const uint8_t> message) override;

  // content::WebContentsObserver:
  void RenderFrameHostChanged(content::RenderFrameHost* old_host,
                              content::RenderFrameHost* new_host) override;

 private:
  Debugger(v8::Isolate* isolate, content::WebContents* web_contents);
  ~Debugger() override;

  void Attach(gin::Arguments* args);
  bool IsAttached();
  void Detach();
  v8::Local<v8::Promise> SendCommand(gin::Arguments* args);
  // The closing path: pending commands rejected, "detach" emitted.
  void Closed();

  // Null unless attached; SendCommand and the frame-change handler rely on this test.
  scoped_refptr<content::DevToolsAgentHost> agent_host_;
  // Unsettled commands by request id; an entry leaves the map before its promise is settled.
  std::map<int, gin_helper::Promise<base::Value::Dict>> pending_requests_;
  // The last id given out; incremented before use, so the first command is 1.
  int previous_request_id_ = 0;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_DEBUGGER_H_
