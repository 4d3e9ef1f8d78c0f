#ifndef SHELL_BROWSER_WEB_VIEW_MANAGER_H_
#define SHELL_BROWSER_WEB_VIEW_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <map>


namespace content {
class WebContents;
}

namespace kestrune {

// The webview guests of one browser context's pages, by guest instance id
// (the guest WebContents object's id): each with the page it is shown in.
// UI thread only.
class WebViewManager {
 public:
  WebViewManager();
  WebViewManager(const WebViewManager&) = delete;
  WebViewManager& operator=(const WebViewManager&) = delete;
  virtual ~WebViewManager();

  // The manager of the context of `contents`; null without one.
  static WebViewManager* GetWebViewManager(content::WebContents* contents);

  // Stores the entry, or replaces the one under the id.
  void AddGuest(int32_t guest_instance_id,
                content::WebContents* embedder,
                content::WebContents* guest);
  // Nothing when there is no entry.
  void RemoveGuest(int32_t guest_instance_id);
  // Calls `callback` with the live guests of `embedder`, by ascending id,
  // until one call answers true; answers whether one did.
  virtual bool ForEachGuest(
      content::WebContents* embedder,
      const std::function<bool(content::WebContents*)>& callback);
  // The engine asks whether guests of one embedder may share a renderer:
  // never, each guest has its own.
  virtual bool CanGuestsShareRenderer() const;

 private:
  // Either page may go before the entry is removed: only pages that are
  // still alive are ever touched.
  struct Entry {
    content::WebContents* guest;
    content::WebContents* embedder;
  };
  std::map<int32_t, Entry> guests_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WEB_VIEW_MANAGER_H_
