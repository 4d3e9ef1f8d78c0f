/*
 * Checks proxy selection at two levels. The first two tests call ProxyScript directly and cover
 * its helper functions and the scripts that fail. The NetworkProxyTest cases go through a mojo
 * NetworkContext instead: SetProxy installs a configuration and waits for the reply, Resolve asks
 * which proxies a URL would get, and Load makes a request through the same context. A loopback
 * libsoup server plays both the proxy and the host of the PAC script, so a body that starts with
 * "proxied" proves that the request reached it.
 */
#include <libsoup/soup.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "content/test_support/test_url_loader_client.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "net/base/net_errors.h"
#include "services/network/network_service_impl.h"
#include "services/network/proxy_script.h"

namespace network {
namespace {

// V8 takes one platform per process, so scripts have to run on the one that gin's test support
// holds. The script tests call this before they create a ProxyScript, the fixture before it asks
// for a network context.
void UseTestPlatform() {
  ProxyScript::UsePlatform(gin::V8Test::platform());
}

// Folds both outcomes into one string, so that a test can compare or search a single value: the
// script's own answer, or "error: " followed by the message when the lookup yields no answer.
std::string Find(ProxyScript* script, const std::string& url) {
  std::string error;
  std::optional<std::string> answer = script->FindProxyForUrl(GURL(url), &error);
  return answer ? *answer : "error: " + error;
}

TEST(ProxyScriptTest, HelperFunctionsAnswerAsScriptsExpect) {
  UseTestPlatform();
  ProxyScript script;
  std::string error;
  // The script evaluates the expression in the URL's path and answers
  // "PROXY <value>:1" so that every helper is checked through a real call.
  ASSERT_TRUE(script.Load(R"JS(
    function FindProxyForURL(url, host) {
      var expression = decodeURIComponent(url.substring(url.indexOf('/', 8) + 1));
      return 'PROXY ' + String(eval(expression)) + ':1';
    })JS", &error)) << error;
  struct Case {
    const char* expression;
    const char* value;
  } cases[] = {
      {"isPlainHostName('www')", "true"},
      {"isPlainHostName('www.a.test')", "false"},
      {"dnsDomainIs('www.a.test', '.a.test')", "true"},
      {"dnsDomainIs('www.b.test', '.a.test')", "false"},
      {"localHostOrDomainIs('www', 'www.a.test')", "true"},
      {"localHostOrDomainIs('www.a.test', 'www.a.test')", "true"},
      {"localHostOrDomainIs('www.b.test', 'www.a.test')", "false"},
      {"dnsDomainLevels('www')", "0"},
      {"dnsDomainLevels('a.b.c')", "2"},
      {"shExpMatch('http://a.test/x/y', '*/x/*')", "true"},
      {"shExpMatch('a.test', '*.b.test')", "false"},
      {"shExpMatch('a(b)', 'a(b)')", "true"},
      {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", "true"},
      {"isInNet('11.1.2.3', '10.0.0.0', '255.0.0.0')", "false"},
      {"isInNet('200.1.2.3', '200.1.0.0', '255.255.0.0')", "true"},
      {"isInNet('1.2.3.999', '1.2.3.0', '255.255.255.0')", "false"},
      {"isInNetEx('10.1.2.3', '10.0.0.0/8')", "true"},
      {"isInNetEx('10.1.2.3', '10.0.0.0/33')", "false"},
      {"dnsResolve('localhost')", "127.0.0.1"},
      {"dnsResolve('no-such-host.invalid')", "null"},
      {"isResolvable('localhost')", "true"},
      {"isResolvable('no-such-host.invalid')", "false"},
      {"isInNet('localhost', '127.0.0.0', '255.0.0.0')", "true"},
      {"/^\\d+\\.\\d+\\.\\d+\\.\\d+$/.test(myIpAddress())", "true"},
      {"weekdayRange('SUN', 'SAT')", "true"},
      {"weekdayRange('NOPE')", "false"},
      {"weekdayRange(['SUN','MON','TUE','WED','THU','FRI','SAT'][new Date().getDay()])",
       "true"},
      {"weekdayRange(['SUN','MON','TUE','WED','THU','FRI','SAT'][(new Date().getDay() + 1) % 7])",
       "false"},
      {"dateRange(1, 31)", "true"},
      {"dateRange('JAN', 'DEC')", "true"},
      {"dateRange(new Date().getFullYear())", "true"},
      {"dateRange(new Date().getFullYear() + 1)", "false"},
      {"dateRange(new Date().getDate())", "true"},
      {"dateRange(1, 'JAN', 1990, 31, 'DEC', 9999)", "true"},
      {"dateRange(1, 'JAN', 1990, 31, 'DEC', 1991)", "false"},
      {"timeRange(0, 23)", "true"},
      {"timeRange(new Date().getHours())", "true"},
      {"timeRange((new Date().getHours() + 1) % 24)", "false"},
      {"timeRange(0, 0, 23, 59)", "true"},
      {"timeRange(0, 0, 0, 23, 59, 59)", "true"},
      {"timeRange('noon')", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // Escapes everything but unreserved characters, so that quotes, slashes and a '?' stay within
    // the path; decodeURIComponent in the script undoes it. The returned string belongs to the
    // caller, hence the g_free below.
    gchar* escaped = g_uri_escape_string(c.expression, nullptr, false);
    EXPECT_EQ(std::string("PROXY ") + c.value + ":1",
              Find(&script, std::string("http://h.test/") + escaped));
    g_free(escaped);
  }
}

// Scripts that do not parse, throw, never end, exhaust memory or recurse without limit must come
// back as an error text and leave the process running. Each row tells whether the failure shows in
// Load or only in the lookup.
TEST(ProxyScriptTest, HostileAndBrokenScriptsFailWithoutHarm) {
  UseTestPlatform();
  // `error` is matched as a substring, so the wording around it may change without breaking a row.
  struct Case {
    const char* name;
    const char* source;
    bool loads;
    const char* error;  // of the lookup, or of the load when it fails
  } cases[] = {
      {"syntax", "function FindProxyForURL(url, host) {", false, "SyntaxError"},
      {"throws at load", "throw new Error('no');", false, "no"},
      {"no function", "var x = 1;", false, "no FindProxyForURL"},
      {"loops at load", "for (;;) {}", false, "too long"},
      {"loops per call", "function FindProxyForURL() { for (;;) {} }", true,
       "too long"},
      {"eats memory",
       "function FindProxyForURL() { var a = []; for (;;) a.push(new Array(1e5).fill(1)); }",
       true, "memory"},
      {"throws", "function FindProxyForURL() { throw new Error('bad'); }", true,
       "bad"},
      {"no string", "function FindProxyForURL() { return 42; }", true,
       "no string"},
      {"deep recursion", "function FindProxyForURL() { return FindProxyForURL(); }",
       true, "RangeError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ProxyScript for each row, so that no row depends on what an earlier script left
    // behind. The endless loops are expected to end with "too long", and the 300 ms keep those
    // rows short.
    ProxyScript script(std::chrono::milliseconds(300));
    std::string error;
    const bool loaded = script.Load(c.source, &error);
    EXPECT_EQ(c.loads, loaded) << error;
    // A failed load leaves no function to call, so its message is checked and the lookups are
    // skipped.
    if (!loaded) {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
      continue;
    }
    // The rows that load all fail in the lookup, so `answer` is the "error: " form of Find.
    const std::string answer = Find(&script, "http://a.test/");
    EXPECT_NE(std::string::npos, answer.find(c.error)) << answer;
    // The engine is usable again afterwards: the same script answers the
    // same way, not worse.
    EXPECT_EQ(answer, Find(&script, "http://a.test/"));
  }
  // A script that behaves, loaded after all that, works.
  ProxyScript script;
  std::string error;
  ASSERT_TRUE(script.Load(
      "function FindProxyForURL(url, host) { return 'PROXY ' + host + ':9'; }",
      &error));
  EXPECT_EQ("PROXY a.test:9", Find(&script, "http://a.test/x"));
}

// A loopback HTTP proxy: it answers every absolute-URI request itself with
// "proxied <url>", and serves "/pac" (a script that sends *.proxied.test
// through it) to whoever asks directly.
class LoopbackProxy {
 public:
  // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
  // handler receives `this` as its user data, so the object must stay where it is for as long as
  // the server runs.
  LoopbackProxy() {
    server_ = soup_server_new(nullptr, nullptr);
    // A null path registers the handler for all paths; Handle tells them apart itself.
    soup_server_add_handler(server_, nullptr, &LoopbackProxy::Handle, this,
                            nullptr);
    EXPECT_TRUE(soup_server_listen_local(server_, 0,
                                         SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    // The port chosen by the system is known only after listening, so it is read back from the
    // server's first URI. The list and its URIs belong to the caller, who frees both.
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  // Disconnecting first stops the server from listening, so Handle is not entered with a dead
  // `this` even if something else still holds a reference to the server.
  ~LoopbackProxy() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  int pac_fetches() const { return pac_fetches_; }

 private:
  static void Handle(SoupServer*, SoupServerMessage* message, const char* path,
                     GHashTable*, gpointer data) {
    auto* self = static_cast<LoopbackProxy*>(data);
    GUri* uri = soup_server_message_get_uri(message);
    const std::string host = g_uri_get_host(uri);
    // A client that asks directly names this server's own address, while a proxied request keeps
    // the host of its target. Both conditions are needed: /pac on another host is echoed like any
    // other proxied URL.
    if (host == "127.0.0.1" && std::string(path) == "/pac") {
      ++self->pac_fetches_;
      const std::string pac =
          "function FindProxyForURL(url, host) {"
          "  return shExpMatch(host, '*.proxied.test') ? 'PROXY " +
          self->HostPort() + "; DIRECT' : 'DIRECT'; }";
      soup_server_message_set_status(message, 200, nullptr);
      // SOUP_MEMORY_COPY is required: `pac` is a local that is gone once the handler returns,
      // possibly before the response is written. The same holds for `body` below.
      soup_server_message_set_response(message, "application/x-ns-proxy-autoconfig",
                                       SOUP_MEMORY_COPY, pac.data(), pac.size());
      return;
    }
    // Echoing the whole URI lets a test see that host, path and query arrived unchanged. A direct
    // request for a path other than /pac ends here too, with status 200.
    gchar* text = g_uri_to_string(uri);
    const std::string body = std::string("proxied ") + text;
    g_free(text);
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY,
                                     body.data(), body.size());
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  int pac_fetches_ = 0;
};

// Runs the network service inside the test process and talks to it through mojo pipes, as a client
// would. Each test starts with a new service, context, factory and loopback server.
class NetworkProxyTest : public testing::Test {
 protected:
  // None of these calls waits for the service: mojo queues messages on the new pipes, so
  // `context_` and `factory_` can be used at once, and the work happens when a test runs a loop.
  NetworkProxyTest()
      : service_(remote_service_.BindNewPipeAndPassReceiver(),
                 base::OnceClosure()) {
    UseTestPlatform();
    remote_service_->CreateNetworkContext(
        context_.BindNewPipeAndPassReceiver(),
        std::make_unique<mojom::NetworkContextParams>());
    auto factory = std::make_unique<mojom::URLLoaderFactoryParams>();
    factory->routing_id = -1;
    factory->frame_tree_node_id = -1;
    context_->CreateURLLoaderFactory(factory_.BindNewPipeAndPassReceiver(),
                                     std::move(factory));
  }

  // Returns only after the service has replied, so a following Resolve or Load does not race with
  // the change. `mode` is passed on as a plain number: the tests use 3 with `rules`, 2 with `pac`
  // and 0 with neither. The reply's bool is dropped, so a configuration that fails shows up only
  // in later lookups or loads.
  void SetProxy(int mode, const std::string& rules,
                const std::string& bypass = "", const std::string& pac = "",
                bool mandatory = false) {
    auto config = std::make_unique<mojom::ProxyConfig>();
    config->mode = mode;
    config->rules = rules;
    config->bypass_rules = bypass;
    config->pac_url = pac;
    config->pac_mandatory = mandatory;
    base::RunLoop run_loop;
    context_->SetProxyConfig(std::move(config),
                             base::BindOnce([](base::RepeatingClosure quit,
                                               bool) { quit.Run(); },
                                            run_loop.QuitClosure()));
    run_loop.Run();
  }

  // Returns the proxy list as the service words it, or "error <net error>" when the reply carries
  // no list.
  std::string Resolve(const std::string& url) {
    std::string answer;
    base::RunLoop run_loop;
    context_->LookUpProxyForURL(
        url, base::BindOnce(
                 [](std::string* answer, base::RepeatingClosure quit,
                    int32_t error, const std::optional<std::string>& proxies) {
                   *answer = proxies ? *proxies
                                     : "error " + std::to_string(error);
                   quit.Run();
                 },
                 &answer, run_loop.QuitClosure()));
    // The callback writes through a pointer to the local `answer`, which is valid because Run
    // returns only after the callback has quit the loop.
    run_loop.Run();
    return answer;
  }

  // The body, or "error <net error>".
  std::string Load(const std::string& url) {
    content::TestURLLoaderClient client;
    mojo::Remote<mojom::URLLoader> loader;
    factory_->CreateLoaderAndStart(loader.BindNewPipeAndPassReceiver(), 0, 0,
                                   content::MakeURLRequest(GURL(url)),
                                   client.BindNewPipe());
    // The client gets a raw pointer, so `loader` has to live until RunUntilComplete returns.
    client.set_loader(loader.get());
    EXPECT_TRUE(client.RunUntilComplete());
    // An error wins over the body: whatever arrived before the failure is not reported.
    if (client.error_code() != net::OK)
      return "error " + std::to_string(client.error_code());
    return client.body();
  }

  // The order of the members matters. Mojo remotes and receivers need the task environment, so it
  // is built first and destroyed last, and `service_` is initialized from a pipe that
  // `remote_service_` creates, so it must come after it.
  base::test::TaskEnvironment task_environment_;
  LoopbackProxy proxy_;
  mojo::Remote<mojom::NetworkService> remote_service_;
  NetworkServiceImpl service_;
  mojo::Remote<mojom::NetworkContext> context_;
  mojo::Remote<mojom::URLLoaderFactory> factory_;
};

// Checks each decision twice, as the answer to a lookup and as the route a load really takes.
TEST_F(NetworkProxyTest, FixedRulesSendLoadsThroughTheProxyUnlessBypassed) {
  SetProxy(3, "http=" + proxy_.HostPort(), "*.direct.test");
  EXPECT_EQ("PROXY " + proxy_.HostPort(), Resolve("http://a.proxied.test/x"));
  EXPECT_EQ("DIRECT", Resolve("http://a.direct.test/x"));
  // The rule names http alone, so an https URL finds no proxy and goes direct.
  EXPECT_EQ("DIRECT", Resolve("https://a.proxied.test/x"));
  EXPECT_EQ("proxied http://a.proxied.test/x?y=1",
            Load("http://a.proxied.test/x?y=1"));
  // Bypassed: straight to a host that does not exist.
  EXPECT_EQ("error " + std::to_string(net::ERR_NAME_NOT_RESOLVED),
            Load("http://a.direct.test/"));
  // Back to direct: the proxy is not asked any more.
  SetProxy(0, "");
  EXPECT_EQ("DIRECT", Resolve("http://a.proxied.test/x"));
  // Names under .test are reserved and do not resolve, so this error shows that the load tried the
  // host itself.
  EXPECT_EQ("error " + std::to_string(net::ERR_NAME_NOT_RESOLVED),
            Load("http://a.proxied.test/x"));
}

TEST_F(NetworkProxyTest, ProxyScriptsDecideAndFailuresFollowTheMandatoryFlag) {
  const std::string pac = "http://" + proxy_.HostPort() + "/pac";
  SetProxy(2, "", "", pac, true);
  // The script answers with "; DIRECT", yet the list comes back without the space: entries are
  // normalized, not passed through as text.
  EXPECT_EQ("PROXY " + proxy_.HostPort() + ";DIRECT",
            Resolve("http://www.proxied.test/"));
  EXPECT_EQ("DIRECT", Resolve("http://other.test/"));
  // Loopback never goes through a script's proxies.
  EXPECT_EQ("DIRECT", Resolve("http://127.0.0.1:1/"));
  EXPECT_EQ("proxied http://www.proxied.test/page",
            Load("http://www.proxied.test/page"));
  // Three lookups and a load have used the script by now, but it was fetched once.
  EXPECT_EQ(1, proxy_.pac_fetches());
  // A reload fetches the script again.
  base::RunLoop run_loop;
  context_->ForceReloadProxyConfig(base::BindOnce(
      [](base::RepeatingClosure quit, bool) { quit.Run(); },
      run_loop.QuitClosure()));
  run_loop.Run();
  // The lookup comes before the count, so the count is read when the reloaded configuration has
  // already answered.
  EXPECT_EQ("DIRECT", Resolve("http://other.test/"));
  EXPECT_EQ(2, proxy_.pac_fetches());

  // A script from a data: URL.
  SetProxy(2, "", "",
           "data:application/x-ns-proxy-autoconfig,"
           "function%20FindProxyForURL(u,h)%7Breturn%20'SOCKS5%20s.test:5'%7D");
  // Percent-decoded, the script returns 'SOCKS5 s.test:5' for any URL. An answer other than DIRECT
  // proves that it ran.
  EXPECT_EQ("SOCKS5 s.test:5", Resolve("http://a.test/"));

  // A script that cannot be had: mandatory fails the loads...
  SetProxy(2, "", "", "http://" + proxy_.HostPort() + "/missing", true);
  // The loopback server answers /missing with status 200 and its "proxied ..." text. That is no
  // valid script, so the configuration fails even though the fetch itself succeeds.
  EXPECT_EQ("error " + std::to_string(net::ERR_MANDATORY_PROXY_CONFIGURATION_FAILED),
            Resolve("http://a.test/"));
  EXPECT_EQ("error " + std::to_string(net::ERR_MANDATORY_PROXY_CONFIGURATION_FAILED),
            Load("http://www.proxied.test/"));
  // ...otherwise they go direct.
  SetProxy(2, "", "", "http://" + proxy_.HostPort() + "/missing", false);
  // The same useless script as above; only the flag differs, and it turns the error into DIRECT.
  EXPECT_EQ("DIRECT", Resolve("http://a.test/"));
}

}  // namespace
}  // namespace network
