#ifndef CONTENT_TEST_SUPPORT_RENDERER_TEST_UTIL_H_
#define CONTENT_TEST_SUPPORT_RENDERER_TEST_UTIL_H_

#include <functional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "content/public/browser/web_contents_observer.h"

namespace content {
namespace test {

// Renderers run the real executable, built beside the test binary (with
// the sandbox off, as tests run it).
[[nodiscard]] bool UseRealRendererProgram();
// Renderers run a stand-in (a script in `dir`) that sends the browser a
// message it must refuse, then waits to be killed.
[[nodiscard]] bool UseMisbehavingRendererProgram(const base::FilePath& dir);

// Writes down what a page's observers are told, one line per call.
class PageObserver : public WebContentsObserver {
 public:
  enum Kind : int {
    kLifecycle = 1 << 0,
    kNavigation = 1 << 1,
    kProcess = 1 << 2,
  };

  explicit PageObserver(WebContents* web_contents);
  ~PageObserver() override;

  // The lines of `kinds`, in order.
  std::vector<std::string> log(int kinds) const;
  int count(const std::string& line) const;
  void Clear();
  // The main frame's load event came (since the last Clear()).
  bool loaded() const { return count("onload completed") > 0; }
  int finished() const;

  // Runs the loop until `done` holds; false (with a test failure naming
  // `what`) when it does not within a generous time.
  [[nodiscard]] bool RunUntil(const std::string& what,
                              const std::function<bool()>& done);

  // WebContentsObserver:
  void RenderFrameCreated(RenderFrameHost* render_frame_host) override;
  void RenderFrameDeleted(RenderFrameHost* render_frame_host) override;
  void PrimaryMainFrameRenderProcessGone(
      base::TerminationStatus status) override;
  void RenderProcessGone(RenderProcessHost* host,
                         base::TerminationStatus status) override;
  void OnRendererUnresponsive(RenderProcessHost* host) override;
  void OnRendererResponsive(RenderProcessHost* host) override;
  void DidStartNavigation(NavigationHandle* navigation_handle) override;
  void DidFinishNavigation(NavigationHandle* navigation_handle) override;
  void DOMContentLoaded(RenderFrameHost* render_frame_host) override;
  void DidFinishLoad(RenderFrameHost* render_frame_host,
                     const GURL& validated_url) override;
  void DocumentOnLoadCompletedInPrimaryMainFrame() override;
  void DidFailLoad(RenderFrameHost* render_frame_host,
                   const GURL& validated_url,
                   int error_code) override;
  void TitleWasSet(NavigationEntry* entry) override;
  void OnDidAddMessageToConsole(RenderFrameHost* source_frame,
                                int level,
                                const std::u16string& message,
                                int line_number,
                                const std::u16string& source_id) override;

 private:
  void Add(int kinds, std::string line);

  std::vector<std::pair<int, std::string>> lines_;
};

}  // namespace test
}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_RENDERER_TEST_UTIL_H_
