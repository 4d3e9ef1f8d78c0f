#ifndef SHELL_BROWSER_API_KESTRUNE_API_BROWSER_WINDOW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_BROWSER_WINDOW_H_

#include <string>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "v8.h"

namespace kestrune::api {

class WebContentsView;

// A window that shows one page ("BrowserWindow"): a BaseWindow whose
// content view is a WebContentsView made with it. Window and page live
// and die together: closing the window closes the page first, the window
// closes once its page is gone, and the page goes with the window object.
// Page hangs become "unresponsive"/"responsive", page titles the title.
class BrowserWindow : public BaseWindow, public content::WebContentsObserver {
 public:
  // `new BrowserWindow(options)`.
  static void New(gin_helper::Arguments* args);

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ);
  static v8::Local<v8::FunctionTemplate> GetConstructor(v8::Isolate* isolate);

  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;
  ~BrowserWindow() override;

  // The window whose own page is `page`; null for none (a browser view's
  // page, a page without window, a closed window).
  static BrowserWindow* FromPage(content::WebContents* page);

  // The page painted for the first time: "ready-to-show" follows, after
  // the page's own listeners had theirs.
  void OnPageReadyToShow();

 private:
  BrowserWindow(v8::Isolate* isolate,
                const gin_helper::Dictionary& options,
                WebContentsView* view,
                v8::Local<v8::Object> view_object);

  // NativeWindowObserver:
  void OnWindowBlur() override;
  void OnWindowFocus() override;
  // The page's visibility follows the window: a hidden window's page is
  // occluded (it still paints), a minimized window's hidden.
  void OnWindowShow() override;
  void OnWindowHide() override;
  void OnWindowMinimize() override;
  void OnWindowRestore() override;
  void OnCloseButtonClicked(bool* prevent_default) override;

  // BaseWindow:
  void CloseImmediately() override;
  void SetBackgroundColor(const std::string& color) override;

  // content::WebContentsObserver:
  void OnRendererUnresponsive(content::RenderProcessHost* host) override;
  void OnRendererResponsive(content::RenderProcessHost* host) override;
  void BeforeUnloadDialogCancelled() override;
  void TitleWasSet(content::NavigationEntry* entry) override;
  void WebContentsDestroyed() override;

  void OnPageTitleUpdated(const std::u16string& title, bool explicit_set);
  void ScheduleUnresponsiveEvent(int ms);
  void NotifyWindowUnresponsive();
  void CancelUnresponsiveEvent();

  // The script methods.
  void FocusOnWebView();
  void BlurWebView();
  bool IsWebViewFocused() const;
  v8::Local<v8::Value> GetWebContents(v8::Isolate* isolate) const;

  // Kept for the window's lifetime, also after the page went.
  v8::Global<v8::Value> page_handle_;
  // The view that owns the page, held so that replacing the content view
  // leaves the page alone.
  v8::Global<v8::Object> page_view_handle_;
  WebContentsView* page_view_ = nullptr;
  bool unresponsive_pending_ = false;
  base::WeakPtrFactory<BrowserWindow> unresponsive_weak_factory_{this};
  base::WeakPtrFactory<BrowserWindow> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_BROWSER_WINDOW_H_
