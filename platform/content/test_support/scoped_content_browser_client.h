#ifndef CONTENT_TEST_SUPPORT_SCOPED_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_TEST_SUPPORT_SCOPED_CONTENT_BROWSER_CLIENT_H_

#include <memory>

namespace content {

class ContentBrowserClient;
class ContentClient;

// Makes `browser` the process's browser client while alive (under a content
// client of its own when the process has none), then puts back what was
// there.
class ScopedContentBrowserClient {
 public:
  explicit ScopedContentBrowserClient(ContentBrowserClient* browser);
  ScopedContentBrowserClient(const ScopedContentBrowserClient&) = delete;
  ScopedContentBrowserClient& operator=(const ScopedContentBrowserClient&) =
      delete;
  ~ScopedContentBrowserClient();

 private:
  std::unique_ptr<ContentClient> own_client_;
  ContentClient* client_;
  ContentBrowserClient* previous_;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_SCOPED_CONTENT_BROWSER_CLIENT_H_
