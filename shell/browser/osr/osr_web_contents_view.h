#ifndef SHELL_BROWSER_OSR_OSR_WEB_CONTENTS_VIEW_H_
#define SHELL_BROWSER_OSR_OSR_WEB_CONTENTS_VIEW_H_

#include <memory>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/native_window_observer.h"
#include "shell/browser/osr/osr_render_widget_host_view.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"

namespace kestrune {

class NativeWindow;

// The contents view of a page rendered offscreen: it holds the page's
// offscreen settings (transparency, painting, frame rate, paint callback)
// before and after the page has a surface, makes the page's offscreen view
// on it, and keeps that view at the size of the window that owns the page.
// Nothing of the page shows on screen. UI thread only.
class OsrWebContentsView : public NativeWindowObserver,
                           public content::WebContentsObserver {
 public:
  static constexpr int kDefaultFrameRate = 60;

  OsrWebContentsView(bool transparent, OsrPaintCallback paint_callback);
  OsrWebContentsView(const OsrWebContentsView&) = delete;
  OsrWebContentsView& operator=(const OsrWebContentsView&) = delete;
  ~OsrWebContentsView() override;

  void SetWebContents(content::WebContents* web_contents);
  // The window whose size the page takes; null for none (an empty size).
  void SetNativeWindow(NativeWindow* window);
  gfx::Size GetSize() const;

  // The page's offscreen view: made on first use once the page has a
  // surface; null before.
  OsrRenderWidgetHostView* GetView();
  // The view, only when it exists already.
  OsrRenderWidgetHostView* root_view() const { return view_.get(); }

  void SetPainting(bool painting);
  bool IsPainting() const;
  // Stored as given; the view clamps it.
  void SetFrameRate(int frame_rate);
  int GetFrameRate() const;

  // NativeWindowObserver:
  void OnWindowResize() override;
  void OnWindowClosed() override;

  // content::WebContentsObserver: the view is made with the page's first
  // frame, and goes with the page.
  void RenderFrameCreated(content::RenderFrameHost* frame) override;
  void WebContentsDestroyed() override;

 private:
  base::WeakPtr<NativeWindow> window_;
  const bool transparent_;
  bool painting_ = true;
  int frame_rate_ = kDefaultFrameRate;
  OsrPaintCallback paint_callback_;
  std::unique_ptr<OsrRenderWidgetHostView> view_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_OSR_OSR_WEB_CONTENTS_VIEW_H_
