#ifndef CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_
#define CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_

#include <memory>
#include <string>

namespace content {

class BrowserMainParts;

// The embedder's answers to the browser process. The browser main parts and the
// child-process launcher ask it; its questions arrive with them.
class ContentBrowserClient {
 public:
  ContentBrowserClient();
  ContentBrowserClient(const ContentBrowserClient&) = delete;
  ContentBrowserClient& operator=(const ContentBrowserClient&) = delete;
  virtual ~ContentBrowserClient();

  // The stages of the browser process (see BrowserMainParts). Asked once, at
  // the start of the browser main; `is_integration_test` is true when a test
  // harness drives the browser. Null (the default) means there is no
  // browser to run: the browser main then returns 0 at once.
  virtual std::unique_ptr<BrowserMainParts> CreateBrowserMainParts(
      bool is_integration_test);

  // Whether the browser starts a GPU process once its start-up stages are
  // done. Off by default: a browser run without an embedder of its own
  // (the platform's tests) has no executable that runs one.
  virtual bool ShouldStartGpuProcess();

  // The English name of an embedder's own process kind (numbered from
  // PROCESS_TYPE_CONTENT_END); empty by default.
  virtual std::string GetProcessTypeNameInEnglish(int type);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CONTENT_BROWSER_CLIENT_H_
