#ifndef BLINK_RENDERER_PLATFORM_LOADER_FETCH_TEST_SUPPORT_FAKE_RESOURCE_FETCHER_H_
#define BLINK_RENDERER_PLATFORM_LOADER_FETCH_TEST_SUPPORT_FAKE_RESOURCE_FETCHER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"

namespace blink {

// A fetcher for tests: serves fixtures from memory on the thread's task
// runner, with delays, held responses released in an order the test
// chooses, failures and bodies in chunks. URLs without a fixture fail with
// ERR_FILE_NOT_FOUND.
class FakeResourceFetcher : public ResourceFetcher {
 public:
  struct Fixture {
    std::string body;
    // Guessed from the URL's extension when empty.
    std::string mime_type;
    std::string charset;
    // A net error instead of the body (with no response).
    int net_error = 0;
    // A net error after the response and the body.
    int error_after_body = 0;
    // Milliseconds before the response.
    int delay_ms = 0;
    // Answered only when Release() names the URL.
    bool hold = false;
    // The response at once, its body only when Release() names the URL.
    bool hold_body = false;
    // Bytes per DidReceiveData call (0: the body at once).
    size_t chunk_size = 0;
    // Where the response says it came from (the request's URL by default).
    std::string final_url;
    // An HTTP status line and headers (none: a response that is not HTTP).
    int http_status = 0;
    std::string status_text;
    HeaderList headers;
    // Redirects: the URLs between the request's and `final_url`.
    std::vector<std::string> redirect_hops;
  };

  FakeResourceFetcher();
  ~FakeResourceFetcher() override;

  void Serve(const std::string& url, Fixture fixture);
  void Serve(const std::string& url, const std::string& body,
             const std::string& mime_type = "");
  // Fixtures made on demand for URLs without one (nullopt: not found).
  void ServeGenerated(
      std::function<std::optional<Fixture>(const GURL& url)> generator);

  // Answers the held requests for `url` (in the order they were made);
  // false when none is waiting.
  bool Release(const std::string& url);
  // "destination url" of every request so far, in order.
  const std::vector<std::string>& requests() const { return requests_; }
  // Every request as it was asked for, in order.
  const std::vector<ResourceRequest>& full_requests() const { return full_requests_; }
  size_t RequestCount(const std::string& url) const;
  // Loads started and not yet finished or cancelled.
  int active_loads() const { return active_; }
  int max_active_loads() const { return max_active_; }
  int cancelled_loads() const { return cancelled_; }

  std::unique_ptr<FetchHandle> Fetch(const ResourceRequest& request,
                                     FetchClient* client) override;

  static std::string GuessMimeType(const GURL& url);

 private:
  class Load;
  void Deliver(base::WeakPtr<Load> load);

  std::map<std::string, Fixture> fixtures_;
  std::function<std::optional<Fixture>(const GURL&)> generator_;
  std::vector<std::string> requests_;
  std::vector<ResourceRequest> full_requests_;
  std::vector<base::WeakPtr<Load>> held_;
  int active_ = 0;
  int max_active_ = 0;
  int cancelled_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_LOADER_FETCH_TEST_SUPPORT_FAKE_RESOURCE_FETCHER_H_
