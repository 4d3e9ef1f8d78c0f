/*
 * Tests the network service against a real HTTP server on the loopback interface, with both
 * running in the test process. The fixture connects a network context and a factory whose
 * initiator is the server's own origin, so its loads are same-origin, while the CORS tests make
 * further factories with a foreign initiator. The server's answers carry the evidence: "/echo"
 * returns what arrived, "/bytes/" returns a checkable pattern, and the "/cors/" routes log each
 * request they get. Most tests are tables of cases run through one loop, with a trace naming the
 * failing case.
 */
#include "services/network/url_loader.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/test_support/task_environment.h"
#include "content/test_support/test_url_loader_client.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "net/base/net_errors.h"
#include "services/network/network_service_impl.h"
#include "services/network/public/cpp/http_header.h"

namespace network {
namespace {

// A loopback server: "/redirect/<code>" answers with that status and a
// Location of "/echo"; "/echo" answers with the method, the body and the
// headers it got; "/auth" asks for Basic credentials.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_ = soup_server_new(nullptr, nullptr);
    // Without a path the handler gets requests for all paths. It receives this as a raw pointer,
    // so the object must stay in place until the server is disconnected.
    soup_server_add_handler(server_, nullptr, &LoopbackServer::Handle, this,
                            nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free one, so the address has to be read back below.
    EXPECT_TRUE(soup_server_listen_local(server_, 0,
                                         SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
    GSList* uris = soup_server_get_uris(server_);
    char* text = g_uri_to_string(static_cast<GUri*>(uris->data));
    base_ = text;
    g_free(text);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // Dropped so that URL("/echo") has a single slash and URL("") is a bare origin, as the fixture
    // needs for request_initiator.
    if (!base_.empty() && base_.back() == '/')
      base_.pop_back();
  }
  ~LoopbackServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string URL(const std::string& path) const { return base_ + path; }
  // "METHOD /cors/..." for every request of the cross-origin routes.
  std::vector<std::string>& cors_log() { return cors_log_; }

 private:
  static void Handle(SoupServer* server, SoupServerMessage* message,
                     const char* path, GHashTable* query, gpointer data) {
    const std::string where = path;
    // For "/redirect/307" the 10 characters of the prefix are cut and 307 is left. The rest of the
    // path must start with a number, or std::stoi throws.
    if (where.rfind("/redirect/", 0) == 0) {
      const int code = std::stoi(where.substr(10));
      soup_server_message_set_status(message, code, nullptr);
      soup_message_headers_replace(
          soup_server_message_get_response_headers(message), "Location",
          "/echo");
      return;
    }
    if (where.rfind("/cors/", 0) == 0) {
      auto* self = static_cast<LoopbackServer*>(data);
      const std::string method = soup_server_message_get_method(message);
      // Logged before an answer is chosen, so preflights and requests the client later refuses
      // show up too.
      self->cors_log_.push_back(method + " " + where);
      SoupMessageHeaders* out =
          soup_server_message_get_response_headers(message);
      const bool preflight = method == "OPTIONS";
      // "/cors/none" is left out on purpose of all the header rules here, so its answer grants
      // nothing. "/cors/preflight-no" names the origin but gets no allowed methods or headers.
      if (where == "/cors/allow" || where == "/cors/preflight-ok" ||
          where == "/cors/preflight-no" || where == "/cors/credentials") {
        soup_message_headers_replace(out, "Access-Control-Allow-Origin",
                                     "http://page.test");
      }
      if (where == "/cors/star")
        soup_message_headers_replace(out, "Access-Control-Allow-Origin", "*");
      if (where == "/cors/credentials") {
        soup_message_headers_replace(out, "Access-Control-Allow-Credentials",
                                     "true");
      }
      // Both headers are needed by the test's PUT with X-Custom.
      if (preflight && where == "/cors/preflight-ok") {
        soup_message_headers_replace(out, "Access-Control-Allow-Methods",
                                     "PUT, DELETE");
        soup_message_headers_replace(out, "Access-Control-Allow-Headers",
                                     "X-Custom");
      }
      soup_server_message_set_status(message, preflight ? 204 : 200, nullptr);
      if (!preflight) {
        // The literal outlives the message, so it can be used without a copy; 4 is its length.
        soup_server_message_set_response(message, "text/plain",
                                         SOUP_MEMORY_STATIC, "cors", 4);
      }
      return;
    }
    if (where.rfind("/bytes/", 0) == 0) {
      // That many bytes, counting up modulo 251 so that a lost or moved
      // chunk shows.
      const size_t size = std::stoul(where.substr(7));
      std::string body(size, '\0');
      // 251 does not divide the usual power-of-two chunk sizes: byte 65536 is 25, not 0, so a
      // chunk shifted by 65536 bytes does not match.
      for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i % 251);
      soup_server_message_set_status(message, 200, nullptr);
      // Copied, because body is gone when the handler returns, before the answer is sent.
      soup_server_message_set_response(message, "application/octet-stream",
                                       SOUP_MEMORY_COPY, body.data(),
                                       body.size());
      return;
    }
    // Builds "method|body|X-Custom|Cookie", with "-" for a header that did not arrive. A POST of
    // "a=1" with X-Custom "kept" gives "POST|a=1|kept|-".
    if (where == "/echo") {
      std::string text = soup_server_message_get_method(message);
      text += "|";
      SoupMessageBody* body = soup_server_message_get_request_body(message);
      GBytes* bytes = soup_message_body_flatten(body);
      gsize size = 0;
      const char* data_bytes =
          static_cast<const char*>(g_bytes_get_data(bytes, &size));
      // The data pointer may be null for an empty body, which cannot be appended as it is.
      text.append(data_bytes ? data_bytes : "", size);
      g_bytes_unref(bytes);
      const char* custom = soup_message_headers_get_one(
          soup_server_message_get_request_headers(message), "X-Custom");
      text += "|";
      text += custom ? custom : "-";
      const char* cookie = soup_message_headers_get_one(
          soup_server_message_get_request_headers(message), "Cookie");
      text += "|";
      text += cookie ? cookie : "-";
      soup_server_message_set_status(message, 200, nullptr);
      soup_server_message_set_response(message, "text/plain",
                                       SOUP_MEMORY_COPY, text.data(),
                                       text.size());
      return;
    }
    soup_server_message_set_status(message, 404, nullptr);
  }

  SoupServer* server_ = nullptr;
  std::string base_;
  std::vector<std::string> cors_log_;
};

class NetworkServiceTest : public testing::Test {
 protected:
  // Runs after the members are built: service_ takes its receiver from remote_service_, which
  // therefore has to be declared before it.
  NetworkServiceTest()
      : service_(remote_service_.BindNewPipeAndPassReceiver(),
                 base::OnceClosure()) {
    auto params = std::make_unique<mojom::NetworkContextParams>();
    params->user_agent = "TestAgent/1";
    remote_service_->CreateNetworkContext(
        context_.BindNewPipeAndPassReceiver(), std::move(params));
    // A frame's factory: its origin is the server's.
    auto factory = std::make_unique<mojom::URLLoaderFactoryParams>();
    factory->process_id = 1;
    factory->routing_id = 1;
    factory->frame_tree_node_id = -1;
    // Makes loads from this factory same-origin, so no CORS check or preflight gets in the way of
    // the tests that use Load().
    factory->request_initiator = server_.URL("");
    context_->CreateURLLoaderFactory(factory_.BindNewPipeAndPassReceiver(),
                                     std::move(factory));
  }

  // Loads `request` to its end, following redirects.
  void Load(mojom::URLRequestPtr request, content::TestURLLoaderClient* client) {
    // Kept in a local so that the loader stays connected until the load is complete; the client
    // uses it to go on after a redirect.
    mojo::Remote<mojom::URLLoader> loader;
    factory_->CreateLoaderAndStart(loader.BindNewPipeAndPassReceiver(), 0, 0,
                                   std::move(request), client->BindNewPipe());
    client->set_loader(loader.get());
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(client->RunUntilComplete());
  }

  // Declared first, so it exists before the server and the pipes and is destroyed after them.
  base::test::TaskEnvironment task_environment_;
  LoopbackServer server_;
  mojo::Remote<mojom::NetworkService> remote_service_;
  NetworkServiceImpl service_;
  mojo::Remote<mojom::NetworkContext> context_;
  mojo::Remote<mojom::URLLoaderFactory> factory_;
};

TEST_F(NetworkServiceTest, BodiesOfManyReadsArriveWholeAndInOrder) {
  // Sizes around the loader's read size and the pipe's capacity.
  for (size_t size : {0ul, 1ul, 65535ul, 65536ul, 65537ul, 300000ul, 2000000ul}) {
    SCOPED_TRACE(size);
    content::TestURLLoaderClient client;
    Load(content::MakeURLRequest(
             GURL(server_.URL("/bytes/" + std::to_string(size)))),
         &client);
    EXPECT_EQ(net::OK, client.error_code());
    const std::string& body = client.body();
    ASSERT_EQ(size, body.size());
    // size means that no wrong byte was found. Keeping the first bad index gives one failure with
    // its position instead of one for each byte.
    size_t first_wrong = size;
    for (size_t i = 0; i < size && first_wrong == size; ++i) {
      // The cast matches the server's, so values over 127 compare equal even where char is signed.
      if (body[i] != static_cast<char>(i % 251))
        first_wrong = i;
    }
    EXPECT_EQ(size, first_wrong);
  }
}

// Expects 301 and 302 to turn POST into GET and drop the body, 303 to do so for PUT as well, and
// 307 and 308 to keep both. A 301 leaves PUT alone. The custom header survives in all cases.
TEST_F(NetworkServiceTest, RedirectsKeepOrChangeTheMethodAndBodyByStatus) {
  struct Case {
    int status;
    const char* method;
    const char* expected;  // what /echo saw: method|body|header|cookie
  } cases[] = {
      {301, "POST", "GET||kept|-"},      {302, "POST", "GET||kept|-"},
      {303, "POST", "GET||kept|-"},      {307, "POST", "POST|a=1|kept|-"},
      {308, "POST", "POST|a=1|kept|-"},  {301, "PUT", "PUT|a=1|kept|-"},
      {303, "PUT", "GET||kept|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    auto request = content::MakeURLRequest(
        GURL(server_.URL("/redirect/" + std::to_string(c.status))));
    request->method = c.method;
    const std::string body = "a=1";
    request->body = std::vector<uint8_t>(body.begin(), body.end());
    request->headers.push_back(MakeHttpHeader("X-Custom", "kept"));
    content::TestURLLoaderClient client;
    Load(std::move(request), &client);
    EXPECT_EQ(net::OK, client.error_code());
    ASSERT_EQ(1u, client.redirects().size());
    EXPECT_EQ(c.status, client.redirects()[0]->status_code);
    EXPECT_EQ(server_.URL("/echo"), client.redirects()[0]->new_url);
    EXPECT_EQ(c.expected, client.body());
    ASSERT_TRUE(client.head());
    EXPECT_EQ(200, client.head()->http_status_code);
    // The list starts with the requested URL and ends with the one that answered, so one redirect
    // makes two entries.
    ASSERT_EQ(2u, client.head()->url_list.size());
    EXPECT_EQ(server_.URL("/echo"), client.head()->url_list[1]);
  }
}

// A method or header that is malformed or not allowed fails the load, with an empty body on the
// client's side; a forbidden header such as Cookie is left out and the load succeeds.
TEST_F(NetworkServiceTest, PagesMethodsAndHeadersAreCheckedAndForbiddenOnesDropped) {
  struct Case {
    const char* name;
    const char* value;
    int error;
    // What /echo saw when the load went through.
    const char* expected;
    // Cases that end before this field get GET.
    const char* method = "GET";
  } cases[] = {
      {"X-Custom", "plain", net::OK, "GET||plain|-"},
      {"X-Custom", "v", net::ERR_METHOD_NOT_SUPPORTED, "", "GET\r\nX: 1"},
      {"X-Custom", "v", net::ERR_METHOD_NOT_SUPPORTED, "", "TRACE"},
      {"X-Custom", "v", net::OK, "PATCH||v|-", "PATCH"},
      {"X-Custom", "bad\r\nInjected: 1", net::ERR_INVALID_ARGUMENT, ""},
      {"Bad Name", "v", net::ERR_INVALID_ARGUMENT, ""},
      // Dropped, not sent: the server sees no cookie.
      {"Cookie", "stolen=1", net::OK, "GET||-|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = content::MakeURLRequest(GURL(server_.URL("/echo")));
    request->method = c.method;
    request->headers.push_back(MakeHttpHeader(c.name, c.value));
    content::TestURLLoaderClient client;
    Load(std::move(request), &client);
    EXPECT_EQ(c.error, client.error_code());
    EXPECT_EQ(c.expected, client.body());
  }
}

// Requests of a page at http://page.test to the server: another origin.
TEST_F(NetworkServiceTest, CrossOriginRequestsFollowTheCorsRules) {
  // The shared factory_ has the server's origin, so this test needs one with a foreign initiator.
  // It is the origin that the server's allow header names.
  auto params = std::make_unique<mojom::URLLoaderFactoryParams>();
  params->process_id = 1;
  params->routing_id = 2;
  params->frame_tree_node_id = -1;
  params->request_initiator = "http://page.test";
  mojo::Remote<mojom::URLLoaderFactory> page_factory;
  context_->CreateURLLoaderFactory(page_factory.BindNewPipeAndPassReceiver(),
                                   std::move(params));
  // The log tells two kinds of refusal apart. Without a preflight the GET reaches the server and
  // the client withholds the answer; with a refused preflight just the OPTIONS is logged.
  // "/cors/allow" fails with a custom header because its answer to OPTIONS names the origin but
  // not X-Custom.
  struct Case {
    const char* what;
    const char* path;
    const char* method;
    bool custom_header;
    mojom::CredentialsMode credentials;
    int error;
    // What the server saw, in order.
    std::vector<std::string> log;
  } cases[] = {
      {"allowed origin", "/cors/allow", "GET", false,
       mojom::CredentialsMode::kSameOrigin, net::OK, {"GET /cors/allow"}},
      {"no allow header", "/cors/none", "GET", false,
       mojom::CredentialsMode::kSameOrigin, net::ERR_FAILED, {"GET /cors/none"}},
      {"any origin", "/cors/star", "GET", false,
       mojom::CredentialsMode::kSameOrigin, net::OK, {"GET /cors/star"}},
      {"any origin refuses credentials", "/cors/star", "GET", false,
       mojom::CredentialsMode::kInclude, net::ERR_FAILED, {"GET /cors/star"}},
      {"credentials allowed", "/cors/credentials", "GET", false,
       mojom::CredentialsMode::kInclude, net::OK, {"GET /cors/credentials"}},
      {"credentials not allowed", "/cors/allow", "GET", false,
       mojom::CredentialsMode::kInclude, net::ERR_FAILED, {"GET /cors/allow"}},
      {"preflight allows", "/cors/preflight-ok", "PUT", true,
       mojom::CredentialsMode::kSameOrigin, net::OK,
       {"OPTIONS /cors/preflight-ok", "PUT /cors/preflight-ok"}},
      {"preflight refuses: never sent", "/cors/preflight-no", "PUT", true,
       mojom::CredentialsMode::kSameOrigin, net::ERR_FAILED,
       {"OPTIONS /cors/preflight-no"}},
      {"a custom header needs a preflight", "/cors/allow", "GET", true,
       mojom::CredentialsMode::kSameOrigin, net::ERR_FAILED,
       {"OPTIONS /cors/allow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One server serves all the cases, so entries of the case before would spoil the comparison.
    server_.cors_log().clear();
    auto request = content::MakeURLRequest(GURL(server_.URL(c.path)));
    request->method = c.method;
    // Asks for the CORS protocol, under which an answer without a fitting allow header is an
    // error.
    request->mode = mojom::RequestMode::kCors;
    request->credentials_mode = c.credentials;
    request->request_initiator = "http://page.test";
    // X-Custom is not among the headers a page may send across origins unasked, so it forces a
    // preflight even for a GET.
    if (c.custom_header)
      request->headers.push_back(MakeHttpHeader("X-Custom", "1"));
    content::TestURLLoaderClient client;
    mojo::Remote<mojom::URLLoader> loader;
    page_factory->CreateLoaderAndStart(loader.BindNewPipeAndPassReceiver(), 0,
                                       0, std::move(request),
                                       client.BindNewPipe());
    ASSERT_TRUE(client.RunUntilComplete());
    EXPECT_EQ(c.error, client.error_code());
    // A refused answer must not leak its body: the server did send "cors" to a refused GET, yet
    // the client has to end up with nothing.
    EXPECT_EQ(c.error == net::OK ? "cors" : "", client.body());
    EXPECT_EQ(c.log, server_.cors_log());
  }
}

// What the page's preferences lift: cross-origin checks (web security off)
// and the block of http subresources in https documents.
TEST_F(NetworkServiceTest, PagePreferencesLiftTheirChecks) {
  // The cases load the same URL and differ in the factory's initiator and switches, so a change of
  // result comes from those. The server speaks plain http, which makes it insecure content for the
  // https initiator.
  struct Case {
    const char* what;
    const char* initiator;
    bool disable_web_security;
    bool allow_insecure_content;
    int error;
  } cases[] = {
      {"cross-origin refused", "http://page.test", false, false,
       net::ERR_FAILED},
      {"web security off", "http://page.test", true, false, net::OK},
      {"http from https blocked", "https://page.test", false, false,
       net::ERR_BLOCKED_BY_CLIENT},
      {"insecure content allowed", "https://page.test", false, true,
       net::ERR_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto params = std::make_unique<mojom::URLLoaderFactoryParams>();
    params->process_id = 1;
    params->routing_id = 3;
    params->frame_tree_node_id = -1;
    params->request_initiator = c.initiator;
    params->disable_web_security = c.disable_web_security;
    params->allow_insecure_content = c.allow_insecure_content;
    mojo::Remote<mojom::URLLoaderFactory> factory;
    context_->CreateURLLoaderFactory(factory.BindNewPipeAndPassReceiver(),
                                     std::move(params));
    // This route sends no allow header, so a cross-origin load succeeds only with the CORS check
    // off.
    auto request = content::MakeURLRequest(GURL(server_.URL("/cors/none")));
    request->mode = mojom::RequestMode::kCors;
    content::TestURLLoaderClient client;
    mojo::Remote<mojom::URLLoader> loader;
    factory->CreateLoaderAndStart(loader.BindNewPipeAndPassReceiver(), 0, 0,
                                  std::move(request), client.BindNewPipe());
    ASSERT_TRUE(client.RunUntilComplete());
    // Allowed insecure content is still cross-origin: the CORS check is
    // what refuses it then.
    EXPECT_EQ(c.error, client.error_code());
  }
}

TEST_F(NetworkServiceTest, ARefusedConnectionFailsWithItsNetError) {
  // Listens for a moment to learn a port that was free, then closes it, so that a connection to
  // that port finds no listener.
  SoupServer* probe = soup_server_new(nullptr, nullptr);
  ASSERT_TRUE(soup_server_listen_local(probe, 0, SOUP_SERVER_LISTEN_IPV4_ONLY,
                                       nullptr));
  GSList* uris = soup_server_get_uris(probe);
  // Has to be read before the list and its URIs are freed.
  const int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  soup_server_disconnect(probe);
  g_object_unref(probe);
  content::TestURLLoaderClient client;
  Load(content::MakeURLRequest(
           GURL("http://127.0.0.1:" + std::to_string(port) + "/")),
       &client);
  EXPECT_EQ(net::ERR_CONNECTION_REFUSED, client.error_code());
}

// Tests the method rule on its own, without a server. It adds cases the load test lacks: GET stays
// GET on a 301, and a 303 keeps HEAD but turns DELETE into GET.
TEST(RedirectMethodTest, FollowsTheFetchRules) {
  struct Case {
    int status;
    const char* method;
    const char* expected;
  } cases[] = {{301, "POST", "GET"}, {301, "GET", "GET"}, {302, "POST", "GET"},
               {303, "POST", "GET"}, {303, "HEAD", "HEAD"},
               {303, "DELETE", "GET"}, {307, "POST", "POST"},
               {308, "PUT", "PUT"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, RedirectMethod(c.status, c.method))
        << c.status << " " << c.method;
}

}  // namespace
}  // namespace network
