/*
 * Turns replies and events into JSON text for one client, and turns that client's JSON text into a
 * DevToolsCommand. The senders build a dictionary and pass it through SendMessage, which hands the
 * bytes to the client together with the host. ParseDevToolsCommand checks a message step by step
 * and answers a bad one itself through SendError, so its caller has nothing left to send when it
 * returns false.
 */
#include "content/browser/devtools/devtools_session.h"

#include "base/containers/span.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "content/public/browser/devtools_agent_host.h"
#include "content/public/browser/devtools_agent_host_client.h"

namespace content {

DevToolsSession::DevToolsSession(DevToolsAgentHost* host,
                                 DevToolsAgentHostClient* client)
    : host_(host), client_(client) {}

DevToolsSession::~DevToolsSession() = default;

void DevToolsSession::SendMessage(const std::string& json) {
  client_->DispatchProtocolMessage(host_, base::as_byte_span(json));
}

void DevToolsSession::SendResponse(int id, base::Value::Dict result,
                                   const std::string& session_id) {
  base::Value::Dict message;
  message.Set("id", id);
  message.Set("result", std::move(result));
  if (!session_id.empty())
    message.Set("sessionId", session_id);
  // If the dictionary can't be written as JSON, the client still gets an object, but an empty one
  // without the id.
  SendMessage(base::WriteJson(message).value_or("{}"));
}

void DevToolsSession::SendError(int id, int code, const std::string& text,
                                const std::string& session_id) {
  base::Value::Dict error;
  error.Set("code", code);
  error.Set("message", text);
  base::Value::Dict message;
  message.Set("id", id);
  message.Set("error", std::move(error));
  if (!session_id.empty())
    message.Set("sessionId", session_id);
  SendMessage(base::WriteJson(message).value_or("{}"));
}

void DevToolsSession::SendEvent(const std::string& method,
                                base::Value::Dict params,
                                const std::string& session_id) {
  base::Value::Dict message;
  message.Set("method", method);
  message.Set("params", std::move(params));
  if (!session_id.empty())
    message.Set("sessionId", session_id);
  SendMessage(base::WriteJson(message).value_or("{}"));
}

bool ParseDevToolsCommand(const std::string& message, DevToolsSession* session,
                          DevToolsCommand* out) {
  std::optional<base::Value> value = base::JSONReader::Read(message);
  if (!value || !value->is_dict()) {
    // No id could be read at this point, so the answer carries 0.
    session->SendError(0, kProtocolParseError, "Message must be a valid JSON");
    return false;
  }
  base::Value::Dict& dict = value->GetDict();
  std::optional<int> id = dict.FindInt("id");
  if (!id) {
    session->SendError(0, kProtocolInvalidRequest,
                       "Message must have integer 'id' property");
    return false;
  }
  // Copied before the remaining checks so that their errors carry the session id too.
  const std::string* session_id = dict.FindString("sessionId");
  if (session_id)
    out->session_id = *session_id;
  const std::string* method = dict.FindString("method");
  if (!method) {
    session->SendError(*id, kProtocolInvalidRequest,
                       "Message must have string 'method' property",
                       out->session_id);
    return false;
  }
  // Set before 'params' is checked, so `out` may be partly filled when false is returned.
  out->id = *id;
  out->method = *method;
  // A missing 'params' leaves out->params as it was, empty in a fresh DevToolsCommand. One that is
  // present but no object, such as [1], is an error.
  if (base::Value* params = dict.Find("params")) {
    if (!params->is_dict()) {
      session->SendError(*id, kProtocolInvalidParams,
                         "Invalid parameters: 'params' must be an object",
                         out->session_id);
      return false;
    }
    out->params = std::move(params->GetDict());
  }
  return true;
}

}  // namespace content
