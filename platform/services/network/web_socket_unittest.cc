/*
 * Runs the service's WebSocket end to end: a libsoup server on loopback at one end, a client that
 * logs events as lines of text at the other, and a network context between them. A test makes a
 * factory for a page's origin, opens a socket through it, then turns the run loop until the log is
 * long enough or the socket has ended, and compares the log with the lines it expects. What the
 * server saw of the handshake is read from the server object. The last test checks the URL rules
 * alone.
 */
#include "services/network/web_socket.h"

#include <libsoup/soup.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/network_service_impl.h"
#include "services/network/public/cpp/http_header.h"

namespace network {
namespace {

// A loopback WebSocket server at "/echo" that speaks the "chat"
// subprotocol: it sends every message back as it came, and answers the
// text "close-me" by closing with 4001 "bye". It keeps the Origin of the
// last handshake.
class EchoServer {
 public:
  // With a certificate, it listens for wss: only.
  explicit EchoServer(GTlsCertificate* certificate = nullptr) {
    server_ = certificate ? soup_server_new("tls-certificate", certificate,
                                            nullptr)
                          : soup_server_new(nullptr, nullptr);
    const char* protocols[] = {"chat", nullptr};
    // The list ends with null and names one subprotocol. Open() offers x-other and chat, so chat
    // is the one agreed on and the log reads "open chat".
    soup_server_add_websocket_handler(server_, "/echo", nullptr,
                                      const_cast<char**>(protocols),
                                      &EchoServer::OnConnection, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the number is
    // read back from the server's URI below for URL().
    EXPECT_TRUE(soup_server_listen_local(
        server_, 0,
        static_cast<SoupServerListenOptions>(
            SOUP_SERVER_LISTEN_IPV4_ONLY |
            (certificate ? SOUP_SERVER_LISTEN_HTTPS : 0)),
        &error));
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  // Handlers go before the references: they carry a raw pointer to this object, and a connection
  // that something else still holds could otherwise call into it after it is gone.
  ~EchoServer() {
    for (SoupWebsocketConnection* connection : connections_) {
      g_signal_handlers_disconnect_by_data(connection, this);
      g_object_unref(connection);
    }
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string URL(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  const std::string& last_origin() const { return last_origin_; }
  // Headers of the last handshake by name ("<none>" when missing).
  std::map<std::string, std::string> last_headers() const {
    return last_headers_;
  }

 private:
  // Called once the handshake has succeeded, so a request for another path leaves the recorded
  // headers untouched. Header values are copied into strings, as they belong to the message.
  static void OnConnection(SoupServer* server,
                           SoupServerMessage* message,
                           const char* path,
                           SoupWebsocketConnection* connection,
                           gpointer data) {
    auto* self = static_cast<EchoServer*>(data);
    const char* origin = soup_message_headers_get_one(
        soup_server_message_get_request_headers(message), "Origin");
    self->last_origin_ = origin ? origin : "<none>";
    for (const char* name : {"X-Sent", "Cookie"}) {
      const char* value = soup_message_headers_get_one(
          soup_server_message_get_request_headers(message), name);
      self->last_headers_[name] = value ? value : "<none>";
    }
    // The connection is only lent to this callback; without a reference of its own the server
    // would lose it when libsoup lets go.
    self->connections_.push_back(
        SOUP_WEBSOCKET_CONNECTION(g_object_ref(connection)));
    g_signal_connect(connection, "message", G_CALLBACK(&EchoServer::OnMessage),
                     self);
  }

  static void OnMessage(SoupWebsocketConnection* connection,
                        gint type,
                        GBytes* message,
                        gpointer data) {
    gsize size = 0;
    const char* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    if (type == SOUP_WEBSOCKET_DATA_TEXT &&
        std::string(bytes, size) == "close-me") {
      soup_websocket_connection_close(connection, 4001, "bye");
      return;
    }
    // The type goes back with the bytes, so a text message returns as text and a binary one as
    // binary; the client's log tells them apart.
    soup_websocket_connection_send_message(
        connection, static_cast<SoupWebsocketDataType>(type), message);
  }

  SoupServer* server_ = nullptr;
  guint16 port_ = 0;
  std::string last_origin_;
  std::map<std::string, std::string> last_headers_;
  std::vector<SoupWebsocketConnection*> connections_;
};

// The page's end: every event as a line of text.
class Client : public mojom::WebSocketClient {
 public:
  void OnConnected(const std::string& protocol,
                   const std::string& extensions) override {
    log_.push_back("open " + protocol);
  }
  // Kept apart from log_, so the answer does not count towards RunUntil(). Status 101 with the
  // header Upgrade: websocket gives "101 Upgrade: websocket"; a 404 without that header gives
  // "404".
  void OnHandshakeResponse(int32_t status_code,
                           const std::string& status_text,
                           std::vector<mojom::HttpHeaderPtr> headers,
                           const std::string& remote_ip) override {
    handshake_ = std::to_string(status_code);
    remote_ip_ = remote_ip;
    for (const auto& header : headers) {
      if (base::EqualsCaseInsensitiveASCII(header->name, "Upgrade"))
        handshake_ += " " + header->name + ": " + header->value;
    }
  }
  void OnMessage(bool binary, const std::vector<uint8_t>& data) override {
    log_.push_back((binary ? "binary " : "text ") +
                   std::string(data.begin(), data.end()));
  }
  void OnFailed(const std::string& message) override {
    log_.push_back("failed");
    ended_ = true;
  }
  void OnClosed(bool was_clean, int32_t code,
                const std::string& reason) override {
    log_.push_back(std::string(was_clean ? "clean " : "unclean ") +
                   std::to_string(code) + " " + reason);
    ended_ = true;
  }

  // Binds the one receiver this object has, so a client serves a single socket; the tests make a
  // new one for each.
  mojo::PendingRemote<mojom::WebSocketClient> Bind() {
    return receiver_.BindNewPipeAndPassRemote();
  }
  const std::vector<std::string>& log() const { return log_; }
  // The server's answer: its status and Upgrade header; empty for none.
  const std::string& handshake() const { return handshake_; }
  const std::string& remote_ip() const { return remote_ip_; }
  bool ended() const { return ended_; }

  // Runs the loop until `lines` events came or the socket ended.
  void RunUntil(size_t lines) {
    // Gives up after ten seconds without reporting it; the caller's comparison of the log then
    // fails. Each pass runs the loop for about 5 ms before looking again, and an ended socket
    // stops the wait even with fewer lines than asked for.
    const base::TimeTicks deadline = base::TimeTicks::Now() + base::Seconds(10);
    while (log_.size() < lines && !ended_ &&
           base::TimeTicks::Now() < deadline) {
      base::RunLoop loop;
      base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
          FROM_HERE, loop.QuitClosure(), base::Milliseconds(5));
      loop.Run();
    }
  }
  void RunUntilEnded() { RunUntil(SIZE_MAX); }

 private:
  mojo::Receiver<mojom::WebSocketClient> receiver_{this};
  std::vector<std::string> log_;
  std::string handshake_;
  std::string remote_ip_;
  bool ended_ = false;
};

class WebSocketTest : public testing::Test {
 protected:
  WebSocketTest()
      : service_(remote_service_.BindNewPipeAndPassReceiver(),
                 base::OnceClosure()) {
    auto params = std::make_unique<mojom::NetworkContextParams>();
    params->user_agent = "TestAgent/1";
    remote_service_->CreateNetworkContext(
        context_.BindNewPipeAndPassReceiver(), std::move(params));
  }

  // A frame's factory for a page of `origin`.
  mojo::Remote<mojom::URLLoaderFactory> FrameFactory(const std::string& origin) {
    auto params = std::make_unique<mojom::URLLoaderFactoryParams>();
    params->process_id = 1;
    params->routing_id = 1;
    params->frame_tree_node_id = -1;
    // This is where the socket's origin comes from: Open() passes none, and the server sees this
    // value in its Origin header.
    params->request_initiator = origin;
    mojo::Remote<mojom::URLLoaderFactory> factory;
    context_->CreateURLLoaderFactory(factory.BindNewPipeAndPassReceiver(),
                                     std::move(params));
    return factory;
  }

  // X-Sent is an ordinary header and arrives; Cookie is one a page may not set, and the server
  // must see none of it. The caller has to hold the returned remote, since closing that pipe ends
  // the connection.
  mojo::Remote<mojom::WebSocket> Open(mojom::URLLoaderFactory* factory,
                                      const std::string& url,
                                      Client* client) {
    mojo::Remote<mojom::WebSocket> socket;
    std::vector<mojom::HttpHeaderPtr> headers;
    headers.push_back(MakeHttpHeader("X-Sent", "yes"));
    headers.push_back(MakeHttpHeader("Cookie", "from=page"));
    factory->CreateWebSocket(url, {"x-other", "chat"}, std::move(headers),
                             socket.BindNewPipeAndPassReceiver(),
                             client->Bind());
    return socket;
  }

  // The order matters: service_ is built from the receiving end of remote_service_, so that one
  // must be declared before it, and task_environment_ comes first so that it is in place before
  // the others and destroyed last.
  base::test::TaskEnvironment task_environment_;
  EchoServer server_;
  mojo::Remote<mojom::NetworkService> remote_service_;
  NetworkServiceImpl service_;
  mojo::Remote<mojom::NetworkContext> context_;
};

TEST_F(WebSocketTest, EchoesTextAndBinaryAndClosesWithTheCodeAndReason) {
  auto factory = FrameFactory("http://page.test");
  Client client;
  auto socket = Open(factory.get(), server_.URL("ws", "/echo"), &client);
  client.RunUntil(1);
  ASSERT_EQ(std::vector<std::string>{"open chat"}, client.log());
  // The frame's origin, as the factory knows it.
  EXPECT_EQ("http://page.test", server_.last_origin());
  // Headers go with the handshake, but a frame names no forbidden one; the
  // server's answer is reported before the connection.
  EXPECT_EQ((std::map<std::string, std::string>{{"Cookie", "<none>"},
                                                {"X-Sent", "yes"}}),
            server_.last_headers());
  EXPECT_EQ("101 Upgrade: websocket", client.handshake());
  EXPECT_EQ("127.0.0.1", client.remote_ip());

  const std::string text = "h\xC3\xA9llo";
  socket->SendMessage(false, std::vector<uint8_t>(text.begin(), text.end()));
  // 0xFF and a lone 0x80 are not valid UTF-8, and the zero would cut a C string short, so this
  // shows that the bytes pass through unread.
  const std::vector<uint8_t> binary = {0, 0xFF, 'a', 0x80};
  socket->SendMessage(true, binary);
  // Three lines: the opening and both echoes. Closing sooner could end the socket before the
  // echoes are logged.
  client.RunUntil(3);
  socket->Close(1000, "done");
  client.RunUntilEnded();
  EXPECT_EQ((std::vector<std::string>{
                "open chat", "text " + text,
                "binary " + std::string(binary.begin(), binary.end()),
                "clean 1000 done"}),
            client.log());
}

// The page never calls Close() here, so the code and reason can come only from the server, and the
// message that asks for it is not echoed.
TEST_F(WebSocketTest, TheServerClosing) {
  auto factory = FrameFactory("http://page.test");
  Client client;
  auto socket = Open(factory.get(), server_.URL("ws", "/echo"), &client);
  client.RunUntil(1);
  const std::string text = "close-me";
  socket->SendMessage(false, std::vector<uint8_t>(text.begin(), text.end()));
  client.RunUntilEnded();
  EXPECT_EQ((std::vector<std::string>{"open chat", "clean 4001 bye"}),
            client.log());
}

// The first four cases break a URL rule and the last two reach the network. The missing path gets
// a 404 from the server and the refused port no answer at all, so just one of them has a handshake
// to show.
TEST_F(WebSocketTest, ConnectionsThatMayNotOrCannotBeMadeFail) {
  struct Case {
    const char* name;
    const char* origin;
    std::string url;
  } cases[] = {
      {"http scheme", "http://page.test", server_.URL("http", "/echo")},
      {"fragment", "http://page.test", server_.URL("ws", "/echo#part")},
      {"not a URL", "http://page.test", "ws://["},
      {"insecure from a secure page", "https://page.test",
       server_.URL("ws", "/echo")},
      {"no such path", "http://page.test", server_.URL("ws", "/missing")},
      // Nothing listens on port 1 of loopback.
      {"refused", "http://page.test", "ws://127.0.0.1:1/echo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto factory = FrameFactory(c.origin);
    Client client;
    auto socket = Open(factory.get(), c.url, &client);
    client.RunUntilEnded();
    EXPECT_EQ(std::vector<std::string>{"failed"}, client.log());
    // Only a server that answered has an answer to report.
    EXPECT_EQ(std::string(c.name) == "no such path" ? "404" : "",
              client.handshake());
  }
}

// A self-signed certificate is one the system does not trust.
TEST_F(WebSocketTest, WssWithAnUntrustedCertificateFails) {
  // A writable array, since g_mkdtemp replaces the X's in place with the name it made.
  char dir_template[] = "/tmp/wscertXXXXXX";
  ASSERT_TRUE(g_mkdtemp(dir_template));
  const std::string dir = dir_template;
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-keyout " + dir + "/key.pem -out " + dir + "/cert.pem";
  gint status = -1;
  char* output = nullptr;
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, &output,
                                        &status, nullptr));
  ASSERT_EQ(0, status) << output;
  g_free(output);
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_files(
      (dir + "/cert.pem").c_str(), (dir + "/key.pem").c_str(), &error);
  ASSERT_TRUE(certificate) << (error ? error->message : "");
  {
    // The block ends the socket, client and server before the certificate's reference is dropped.
    EchoServer tls_server(certificate);
    // A secure page opening wss: passes the URL rules, so the failure comes from the connection
    // and not from an early refusal.
    auto factory = FrameFactory("https://page.test");
    Client client;
    auto socket = Open(factory.get(), tls_server.URL("wss", "/echo"), &client);
    client.RunUntilEnded();
    EXPECT_EQ(std::vector<std::string>{"failed"}, client.log());
  }
  g_object_unref(certificate);
  g_spawn_command_line_sync(("rm -rf " + dir).c_str(), nullptr, nullptr,
                            nullptr, nullptr);
}

// Two rules show in the pairs: ws: from an https: page is refused or let through by allow_insecure
// alone, and a fragment fails even for wss:.
TEST_F(WebSocketTest, UrlRules) {
  struct Case {
    const char* url;
    const char* origin;  // empty for the browser's own
    bool allow_insecure;
    bool ok;
  } cases[] = {
      {"ws://a.test/", "http://p.test", false, true},
      {"wss://a.test/x?y", "https://p.test", false, true},
      {"ws://a.test/", "https://p.test", false, false},
      {"ws://a.test/", "https://p.test", true, true},
      {"ws://a.test/", "", false, true},
      {"https://a.test/", "", false, false},
      {"wss://a.test/#f", "", false, false},
      {"not a url", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<url::Origin> origin;
    if (*c.origin)
      origin = url::Origin::Create(GURL(c.origin));
    EXPECT_EQ(c.ok, !WebSocketUrlError(GURL(c.url), origin, c.allow_insecure));
  }
}

}  // namespace
}  // namespace network
