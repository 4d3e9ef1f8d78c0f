// The remote-debugging server (HTTP listing and WebSocket sessions on
// libsoup, on the UI thread's loop) and the pipe handler (the browser
// target over file descriptors 3 and 4).

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/json/json_writer.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "content/browser/devtools/browser_devtools_agent_host.h"
#include "content/browser/devtools/devtools_agent_host_impl.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/devtools_agent_host_client.h"
#include "content/public/browser/devtools_manager_delegate.h"
#include "content/public/browser/devtools_socket_factory.h"
#include "v8.h"

namespace content {

namespace {

// Protocol messages can be large (screenshots, heap snapshots).
constexpr guint64 kMaxIncomingMessage = 256 * 1024 * 1024;

// One WebSocket connection: a client of one target.
class WebSocketClient : public DevToolsAgentHostClient {
 public:
  // Takes its own reference on the connection, so it outlasts the handler that passed it in. The
  // signal handlers get a raw pointer to this object, which is why the destructor has to
  // disconnect them.
  WebSocketClient(SoupWebsocketConnection* connection,
                  scoped_refptr<DevToolsAgentHost> host)
      : connection_(SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection))),
        host_(std::move(host)) {
    // Raises libsoup's much smaller default to 268,435,456 bytes; a larger incoming message would
    // make libsoup close the connection.
    soup_websocket_connection_set_max_incoming_payload_size(
        connection_, kMaxIncomingMessage);
    message_handler_ = g_signal_connect(connection_, "message",
                                        G_CALLBACK(&OnMessage), this);
    closed_handler_ = g_signal_connect(connection_, "closed",
                                       G_CALLBACK(&OnClosed), this);
  }

  ~WebSocketClient() override {
    // The handlers go first, so that closing the connection below cannot call OnClosed on an
    // object being destroyed.
    g_signal_handler_disconnect(connection_, message_handler_);
    g_signal_handler_disconnect(connection_, closed_handler_);
    if (soup_websocket_connection_get_state(connection_) ==
        SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(connection_,
                                      SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
    g_object_unref(connection_);
  }

  bool Attach() { return host_->AttachClient(this); }

  // DevToolsAgentHostClient:
  void DispatchProtocolMessage(DevToolsAgentHost* host,
                               base::span<const uint8_t> message) override {
    // A target may still send while the connection is closing; such messages are dropped.
    if (soup_websocket_connection_get_state(connection_) !=
        SOUP_WEBSOCKET_STATE_OPEN)
      return;
    // g_bytes_new copies the data, so the span need not outlive this call.
    GBytes* bytes = g_bytes_new(message.data(), message.size());
    soup_websocket_connection_send_message(connection_,
                                           SOUP_WEBSOCKET_DATA_TEXT, bytes);
    g_bytes_unref(bytes);
  }
  void AgentHostClosed(DevToolsAgentHost* host) override {
    host_ = nullptr;
    // Destroys this object, so it has to be the last statement. The host has already dropped the
    // session by the time it calls here.
    Remove(this);
  }

  // Owns the clients whose attach succeeded; taking one out of the list destroys it and closes its
  // connection if that is still open.
  static std::vector<std::unique_ptr<WebSocketClient>>& All() {
    static base::NoDestructor<std::vector<std::unique_ptr<WebSocketClient>>>
        clients;
    return *clients;
  }
  static void Remove(WebSocketClient* client) {
    auto& all = All();
    for (auto it = all.begin(); it != all.end(); ++it) {
      if (it->get() == client) {
        // Moved out first so that the destructor runs on return, when the list is already
        // consistent again. A client that is not in the list is ignored.
        std::unique_ptr<WebSocketClient> doomed = std::move(*it);
        all.erase(it);
        return;
      }
    }
  }

 private:
  static void OnMessage(SoupWebsocketConnection* connection, gint type,
                        GBytes* message, gpointer data) {
    auto* self = static_cast<WebSocketClient*>(data);
    if (!self->host_)
      return;
    gsize size = 0;
    const auto* bytes =
        static_cast<const uint8_t*>(g_bytes_get_data(message, &size));
    // A local reference keeps the host alive until the dispatch returns, even if handling the
    // message removes this client and its host_ with it.
    scoped_refptr<DevToolsAgentHost> host = self->host_;
    host->DispatchProtocolMessage(self, base::span<const uint8_t>(bytes, size));
  }
  static void OnClosed(SoupWebsocketConnection* connection, gpointer data) {
    auto* self = static_cast<WebSocketClient*>(data);
    // Detaches first, while the client is still valid, because the host's session points to it.
    // Remove then destroys self, which must not be touched afterwards.
    if (self->host_)
      self->host_->DetachClient(self);
    self->host_ = nullptr;
    Remove(self);
  }

  SoupWebsocketConnection* const connection_;
  scoped_refptr<DevToolsAgentHost> host_;
  // Both ids are kept only so that the destructor can disconnect the handlers.
  gulong message_handler_ = 0;
  gulong closed_handler_ = 0;
};

struct Server {
  SoupServer* soup = nullptr;
  int port = 0;
  // One browser target serves the whole run of the server, so the id in its WebSocket URL stays
  // the same until the server stops.
  scoped_refptr<DevToolsAgentHost> browser;
  // Empty when no output directory was given; there is then no file to delete on stopping.
  base::FilePath active_port_file;
};

// Null while no server runs. Returned by reference so that starting and stopping can set it;
// Address and the request handlers dereference it and may run only in between.
Server*& TheServer() {
  static Server* server = nullptr;
  return server;
}

std::string Address() {
  return "127.0.0.1:" + base::NumberToString(TheServer()->port);
}

// Only a loopback name or address may stand in the Host header: a page on
// another site reaching 127.0.0.1 through a rebound name is refused.
bool HostHeaderAllowed(SoupServerMessage* msg) {
  const char* host = soup_message_headers_get_one(
      soup_server_message_get_request_headers(msg), "Host");
  // A request without a Host header is let through.
  if (!host)
    return true;
  std::string name(host);
  if (!name.empty() && name[0] == '[') {
    size_t end = name.find(']');
    // IPv6 literals come in brackets and contain colons themselves, so they are cut at the
    // bracket: "[::1]:9222" has its end at 4 and gives "::1". Other names lose the port after the
    // last colon, so "localhost:9222" gives "localhost".
    name = end == std::string::npos ? name : name.substr(1, end - 1);
  } else if (size_t colon = name.rfind(':'); colon != std::string::npos) {
    name = name.substr(0, colon);
  }
  name = base::ToLowerASCII(name);
  if (name == "localhost" || name.ends_with(".localhost"))
    return true;
  GInetAddress* address = g_inet_address_new_from_string(name.c_str());
  if (!address)
    return false;
  g_object_unref(address);
  return true;
}

// A WebSocket from a web page carries its origin: only pages of the
// loopback host (and the DevTools front end) may open sessions, so a site
// the user visits elsewhere cannot drive the application.
bool OriginAllowed(SoupServerMessage* msg) {
  const char* origin = soup_message_headers_get_one(
      soup_server_message_get_request_headers(msg), "Origin");
  // Programs other than browsers usually send no Origin, and they are accepted.
  if (!origin)
    return true;
  // An origin that is not an absolute URI fails to parse; this refuses the literal "null" that
  // browsers send for opaque origins.
  GUri* uri = g_uri_parse(origin, G_URI_FLAGS_NONE, nullptr);
  if (!uri)
    return false;
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  if (scheme == "devtools")
    return true;
  return (scheme == "http" || scheme == "https") &&
         (host == "127.0.0.1" || host == "localhost" || host == "[::1]" ||
          host == "::1");
}

void Respond(SoupServerMessage* msg, int status, const std::string& body,
             const char* type) {
  soup_server_message_set_status(msg, status, nullptr);
  // The body is copied because callers pass strings that die before libsoup has sent the response.
  soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

void RespondJson(SoupServerMessage* msg, const base::Value& value) {
  std::string body;
  base::JSONWriter::WriteWithOptions(
      value, base::JSONWriter::OPTIONS_PRETTY_PRINT, &body);
  Respond(msg, SOUP_STATUS_OK, body, "application/json; charset=UTF-8");
}

base::Value::Dict DescribeForList(DevToolsAgentHost* host) {
  base::Value::Dict entry;
  entry.Set("description", "");
  entry.Set("id", host->GetId());
  entry.Set("title", host->GetTitle());
  entry.Set("type", host->GetType());
  entry.Set("url", host->GetURL().spec());
  if (!host->GetParentId().empty())
    entry.Set("parentId", host->GetParentId());
  std::string path = "/devtools/page/" + host->GetId();
  entry.Set("webSocketDebuggerUrl", "ws://" + Address() + path);
  entry.Set("devtoolsFrontendUrl",
            "devtools://devtools/bundled/inspector.html?ws=" + Address() +
                path);
  return entry;
}

// Serves each request that is not a WebSocket under /devtools. The Host check precedes everything,
// so a refused request learns nothing about the targets; the paths are then tried in turn, with
// 404 at the end.
void HandleHttp(SoupServer* server, SoupServerMessage* msg, const char* path,
                GHashTable* query, gpointer data) {
  if (!HostHeaderAllowed(msg)) {
    Respond(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR,
            "Host header is specified and is not an IP address or localhost.",
            "text/plain");
    return;
  }
  std::string p(path);
  if (p == "/json/version") {
    base::Value::Dict version;
    version.Set("Browser", DevToolsProduct());
    version.Set("Protocol-Version", DevToolsAgentHost::GetProtocolVersion());
    version.Set("User-Agent", GetBrowserClient()->GetUserAgent());
    version.Set("V8-Version", v8::V8::GetVersion());
    version.Set("webSocketDebuggerUrl",
                "ws://" + Address() + "/devtools/browser/" +
                    TheServer()->browser->GetId());
    RespondJson(msg, base::Value(std::move(version)));
    return;
  }
  if (p == "/json" || p == "/json/list") {
    base::Value::List list;
    for (auto& host : DevToolsAgentHost::GetOrCreateAll())
      list.Append(DescribeForList(host.get()));
    RespondJson(msg, base::Value(std::move(list)));
    return;
  }
  // The id is what follows the prefix: "/json/close/AB" minus the 12 characters of "/json/close/"
  // leaves "AB".
  for (const char* prefix : {"/json/activate/", "/json/close/"}) {
    if (!p.starts_with(prefix))
      continue;
    // The reference keeps the host alive while it is being closed.
    scoped_refptr<DevToolsAgentHost> host =
        DevToolsAgentHost::GetForId(p.substr(strlen(prefix)));
    if (!host) {
      Respond(msg, SOUP_STATUS_NOT_FOUND,
              "No such target id: " + p.substr(strlen(prefix)), "text/plain");
      return;
    }
    bool activate = std::string(prefix) == "/json/activate/";
    bool done = activate ? host->Activate() : host->Close();
    // False covers both a failure and a kind of target that does not support the action.
    if (!done) {
      Respond(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR,
              "Could not activate target id", "text/plain");
      return;
    }
    Respond(msg, SOUP_STATUS_OK,
            activate ? "Target activated" : "Target is closing",
            "text/plain");
    return;
  }
  if (p == "/" || p.empty()) {
    std::string html;
    if (DevToolsManagerDelegate* delegate =
            DevToolsAgentHostImpl::GetManagerDelegate())
      html = delegate->GetDiscoveryPageHTML();
    // Reached with no delegate as well as with one that returned an empty page.
    if (html.empty()) {
      html = "<!doctype html><title>Inspectable targets</title><ul>";
      for (auto& host : DevToolsAgentHost::GetOrCreateAll()) {
        std::string title = host->GetTitle();
        // The ampersand has to be replaced first: "a<b" becomes "a&lt;b", but in the other order
        // the new ampersand would be escaped again, giving "a&amp;lt;b".
        base::ReplaceSubstringsAfterOffset(&title, 0, "&", "&amp;");
        base::ReplaceSubstringsAfterOffset(&title, 0, "<", "&lt;");
        html += "<li>" + title + " (" + host->GetType() + ")</li>";
      }
      html += "</ul>";
    }
    Respond(msg, SOUP_STATUS_OK, html, "text/html; charset=UTF-8");
    return;
  }
  Respond(msg, SOUP_STATUS_NOT_FOUND, "Unknown url: " + p, "text/plain");
}

// The WebSocket handshake is already complete here, so a refusal takes the form of closing the
// connection. A bad header, a wrong path and an unknown id all leave host null and end in the same
// close message.
void HandleWebSocket(SoupServer* server, SoupServerMessage* msg,
                     const char* path, SoupWebsocketConnection* connection,
                     gpointer data) {
  std::string p(path);
  scoped_refptr<DevToolsAgentHost> host;
  const std::string browser_prefix = "/devtools/browser/";
  const std::string page_prefix = "/devtools/page/";
  if (!HostHeaderAllowed(msg) || !OriginAllowed(msg)) {
    host = nullptr;
  } else if (p.starts_with(browser_prefix)) {
    if (p.substr(browser_prefix.size()) == TheServer()->browser->GetId())
      host = TheServer()->browser;
  } else if (p.starts_with(page_prefix)) {
    host = DevToolsAgentHost::GetForId(p.substr(page_prefix.size()));
    // Browser targets are in the registry like the others, so GetForId finds them too; they are
    // reachable only through the browser path.
    if (host && host->GetType() == DevToolsAgentHost::kTypeBrowser)
      host = nullptr;
  }
  if (!host) {
    soup_websocket_connection_close(connection,
                                    SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION,
                                    "No such target");
    return;
  }
  auto client = std::make_unique<WebSocketClient>(connection, host);
  // When the target refuses the client, returning destroys it, and its destructor closes the
  // connection.
  if (!client->Attach())
    return;
  // Only the unique_ptr moves; the client's address, known to the signal handlers and the session,
  // stays the same.
  WebSocketClient::All().push_back(std::move(client));
}

// The pipe handler's client: NUL-ended messages in on fd 3, out on fd 4.
class PipeClient : public DevToolsAgentHostClient {
 public:
  PipeClient(scoped_refptr<DevToolsAgentHost> host,
             base::OnceClosure on_disconnect)
      : host_(std::move(host)), on_disconnect_(std::move(on_disconnect)) {
    // TRUE hands the descriptor to the stream, which closes it when freed; the same holds for
    // descriptor 4.
    input_ = g_unix_input_stream_new(3, TRUE);
    output_ = g_unix_output_stream_new(4, TRUE);
    cancellable_ = g_cancellable_new();
    // Attached before the first read is started, so that the session exists when a message
    // arrives.
    host_->AttachClient(this);
    ReadMore();
  }
  ~PipeClient() override {
    // Makes the pending read finish as cancelled. OnRead still gets called with a pointer to this
    // object afterwards, and the cancelled error is how it knows not to use it.
    g_cancellable_cancel(cancellable_);
    if (host_)
      host_->DetachClient(this);
    g_object_unref(cancellable_);
    g_object_unref(input_);
    g_object_unref(output_);
  }

  // DevToolsAgentHostClient:
  void DispatchProtocolMessage(DevToolsAgentHost* host,
                               base::span<const uint8_t> message) override {
    std::string out(message.begin(), message.end());
    // The terminator is sent as part of the message: {"id":1} is 8 bytes and goes out as 9.
    out.push_back('\0');
    // A blocking write: the reader is the process that started us, and a
    // message must go out whole before the next.
    gsize written = 0;
    g_output_stream_write_all(output_, out.data(), out.size(), &written,
                              nullptr, nullptr);
  }
  // The client itself stays and keeps reading; with host_ null, later messages are taken off the
  // pipe and dropped.
  void AgentHostClosed(DevToolsAgentHost* host) override { host_ = nullptr; }

 private:
  // One read is outstanding at a time: the next starts only when OnRead has copied buffer_ into
  // pending_, so the buffer is not overwritten early.
  void ReadMore() {
    g_input_stream_read_async(input_, buffer_, sizeof(buffer_),
                              G_PRIORITY_DEFAULT, cancellable_, &OnRead, this);
  }
  static void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result,
                                          &error);
    // Has to be checked before data is used, since the client it points to is already destroyed in
    // this case.
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;  // We are gone.
    }
    auto* self = static_cast<PipeClient*>(data);
    if (error)
      g_error_free(error);
    // Zero is the end of the input and a negative count is an error; both count as a disconnect,
    // and no new read is started.
    if (n <= 0) {
      // Moved to a local because the callback may stop the pipe handler and so destroy this
      // client; self is not used once it has run.
      base::OnceClosure done = std::move(self->on_disconnect_);
      if (done)
        std::move(done).Run();
      return;
    }
    self->pending_.append(self->buffer_, n);
    size_t nul;
    // A read can end anywhere, so it may hold several messages or part of one. If {"id":1}, a NUL
    // and {"id arrive together, the first 8 bytes are dispatched, the NUL is discarded, and {"id
    // waits for the next read.
    while ((nul = self->pending_.find('\0')) != std::string::npos) {
      std::string message = self->pending_.substr(0, nul);
      self->pending_.erase(0, nul + 1);
      if (self->host_)
        self->host_->DispatchProtocolMessage(self,
                                             base::as_byte_span(message));
    }
    self->ReadMore();
  }

  scoped_refptr<DevToolsAgentHost> host_;
  base::OnceClosure on_disconnect_;
  GInputStream* input_ = nullptr;
  GOutputStream* output_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  // Limits one read to 65,536 bytes, not a message; longer messages are put together in pending_.
  char buffer_[64 * 1024];
  // Input received so far without its closing NUL.
  std::string pending_;
};

// Non-null from a successful start until the stop, which is how a second start is recognised.
std::unique_ptr<PipeClient>& ThePipe() {
  static base::NoDestructor<std::unique_ptr<PipeClient>> pipe;
  return *pipe;
}

}  // namespace

// static
void DevToolsAgentHost::StartRemoteDebuggingServer(
    std::unique_ptr<DevToolsSocketFactory> server_socket_factory,
    const base::FilePath& active_port_output_directory,
    const base::FilePath& debug_frontend_dir) {
  // A second start is ignored and the running server keeps its port and its browser target id; the
  // factory passed in is simply dropped.
  if (TheServer() || !server_socket_factory)
    return;
  int fd = server_socket_factory->CreateForHttpServer();
  if (fd < 0)
    return;
  GError* error = nullptr;
  GSocket* socket = g_socket_new_from_fd(fd, &error);
  if (!socket) {
    LOG(ERROR) << "Remote debugging: " << error->message;
    g_error_free(error);
    // The GSocket takes over the descriptor only on success, so this is the one path that must
    // close it by hand.
    close(fd);
    return;
  }
  SoupServer* soup = soup_server_new(nullptr, nullptr);
  if (!soup_server_listen_socket(soup, socket, SoupServerListenOptions(0),
                                 &error)) {
    LOG(ERROR) << "Remote debugging: " << error->message;
    g_error_free(error);
    g_object_unref(socket);
    g_object_unref(soup);
    return;
  }
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  // Asks the socket for its real port, which matters when the system chose it. The port is in
  // network byte order, hence ntohs below: 9222 is 0x2406, and a little-endian machine reading it
  // unconverted would see 0x0624, or 1572.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // The server keeps its own reference to the socket; this drops ours.
  g_object_unref(socket);

  auto* server = new Server;
  server->soup = soup;
  server->port = ntohs(address.sin_port);
  server->browser = CreateForBrowser();
  // Set before the handlers are added, because they and Address read it.
  TheServer() = server;
  soup_server_add_websocket_handler(soup, "/devtools", nullptr, nullptr,
                                    &HandleWebSocket, nullptr, nullptr);
  // A null path makes this the default handler, for requests no more specific handler takes.
  soup_server_add_handler(soup, nullptr, &HandleHttp, nullptr, nullptr);

  if (!active_port_output_directory.empty()) {
    server->active_port_file =
        active_port_output_directory.Append("DevToolsActivePort");
    // Two lines, the port and then the browser target's path, so "9222" followed by
    // "/devtools/browser/" and the id. A program that let the system pick the port can build the
    // WebSocket URL from them.
    std::string contents = base::NumberToString(server->port) +
                           "\n/devtools/browser/" + server->browser->GetId();
    if (!base::WriteFile(server->active_port_file, contents))
      LOG(ERROR) << "Error writing DevTools active port to file";
  }
  // Where the server runs, for people who start the application by hand.
  fprintf(stderr, "\nDevTools listening on ws://%s/devtools/browser/%s\n",
          Address().c_str(), server->browser->GetId().c_str());
}

// static
void DevToolsAgentHost::StopRemoteDebuggingServer() {
  Server* server = TheServer();
  if (!server)
    return;
  // The destroyed clients close their open connections before the server itself is disconnected.
  WebSocketClient::All().clear();
  soup_server_disconnect(server->soup);
  g_object_unref(server->soup);
  if (!server->active_port_file.empty())
    base::DeleteFile(server->active_port_file);
  // Cleared so that a later start is possible; deleting the struct then releases the server's
  // reference to the browser target.
  TheServer() = nullptr;
  delete server;
}

// static
void DevToolsAgentHost::StartRemoteDebuggingPipeHandler(
    base::OnceClosure on_disconnect) {
  if (ThePipe())
    return;
  // Both descriptors must be there; a missing one ends the pipe at once.
  if (fcntl(3, F_GETFD) < 0 || fcntl(4, F_GETFD) < 0) {
    LOG(ERROR) << "Remote debugging pipe: file descriptors 3 and 4 are not "
                  "open";
    // Runs before this function returns, so the caller must be ready for it during the call.
    if (on_disconnect)
      std::move(on_disconnect).Run();
    return;
  }
  ThePipe() =
      std::make_unique<PipeClient>(CreateForBrowser(), std::move(on_disconnect));
}

// static
void DevToolsAgentHost::StopRemoteDebuggingPipeHandler() {
  // Stopping does not run on_disconnect: the destructor cancels the read, and OnRead returns early
  // for a cancelled one.
  ThePipe().reset();
}

}  // namespace content
