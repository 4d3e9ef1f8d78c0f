#ifndef CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_
#define CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_

#include <string>

#include "base/values.h"

namespace content {

class DevToolsAgentHost;
class DevToolsAgentHostClient;

// Protocol error codes (JSON-RPC).
inline constexpr int kProtocolParseError = -32700;
inline constexpr int kProtocolInvalidRequest = -32600;
inline constexpr int kProtocolMethodNotFound = -32601;
inline constexpr int kProtocolInvalidParams = -32602;
inline constexpr int kProtocolServerError = -32000;

// One client's session with one agent host. Owned by the host.
class DevToolsSession {
 public:
  DevToolsSession(DevToolsAgentHost* host, DevToolsAgentHostClient* client);
  DevToolsSession(const DevToolsSession&) = delete;
  DevToolsSession& operator=(const DevToolsSession&) = delete;
  ~DevToolsSession();

  DevToolsAgentHostClient* client() const { return client_; }
  DevToolsAgentHost* host() const { return host_; }

  // Raw JSON text to the client.
  void SendMessage(const std::string& json);
  // {"id", "result"} / {"id", "error": {"code", "message"}}, with
  // "sessionId" when the command carried one.
  void SendResponse(int id, base::Value::Dict result,
                    const std::string& session_id = std::string());
  void SendError(int id, int code, const std::string& message,
                 const std::string& session_id = std::string());
  void SendEvent(const std::string& method, base::Value::Dict params,
                 const std::string& session_id = std::string());

 private:
  DevToolsAgentHost* const host_;
  DevToolsAgentHostClient* const client_;
};

// A command as it arrives from a client, checked for its shape.
struct DevToolsCommand {
  int id = 0;
  std::string method;
  base::Value::Dict params;
  std::string session_id;
};

// Parses a client's message; on failure answers it with the protocol error
// (to `session`) and returns false.
bool ParseDevToolsCommand(const std::string& message, DevToolsSession* session,
                          DevToolsCommand* out);

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_SESSION_H_
