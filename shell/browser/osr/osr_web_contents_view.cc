/*
 * Keeps the offscreen settings and the window for a page, and builds its offscreen view once a
 * host view exists. Creation runs through GetView, reached from the first frame, a window change
 * or a direct call. Settings changed earlier are stored and handed to the view when it is made;
 * later ones are also passed straight on.
 */
#include "shell/browser/osr/osr_web_contents_view.h"

#include <utility>

#include "content/public/browser/render_widget_host_view.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/native_window.h"

namespace kestrune {

OsrWebContentsView::OsrWebContentsView(bool transparent,
                                       OsrPaintCallback paint_callback)
    : content::WebContentsObserver(nullptr),
      transparent_(transparent),
      paint_callback_(std::move(paint_callback)) {}

OsrWebContentsView::~OsrWebContentsView() {
  if (window_)
    window_->RemoveObserver(this);
}

// The old view was built on the previous page's host view, so it goes before the new page is
// observed.
void OsrWebContentsView::SetWebContents(content::WebContents* web_contents) {
  view_.reset();
  Observe(web_contents);
}

void OsrWebContentsView::RenderFrameCreated(content::RenderFrameHost* frame) {
  GetView();
}

void OsrWebContentsView::WebContentsDestroyed() {
  view_.reset();
  Observe(nullptr);
}

void OsrWebContentsView::SetNativeWindow(NativeWindow* window) {
  if (window_)
    window_->RemoveObserver(this);
  window_ = window ? window->GetWeakPtr() : base::WeakPtr<NativeWindow>();
  if (window_)
    window_->AddObserver(this);
  // Goes through GetView, so setting a window can also create the view.
  OnWindowResize();
}

gfx::Size OsrWebContentsView::GetSize() const {
  return window_ ? window_->GetContentSize() : gfx::Size();
}

OsrRenderWidgetHostView* OsrWebContentsView::GetView() {
  if (view_ || !web_contents())
    return view_.get();
  content::RenderWidgetHostView* host =
      web_contents()->GetRenderWidgetHostView();
  if (!host)
    return nullptr;
  view_ = std::make_unique<OsrRenderWidgetHostView>(
      transparent_, painting_, frame_rate_, paint_callback_, host, GetSize());
  return view_.get();
}

void OsrWebContentsView::SetPainting(bool painting) {
  painting_ = painting;
  if (view_)
    view_->SetPainting(painting);
}

bool OsrWebContentsView::IsPainting() const {
  return view_ ? view_->IsPainting() : painting_;
}

void OsrWebContentsView::SetFrameRate(int frame_rate) {
  frame_rate_ = frame_rate;
  if (view_)
    view_->SetFrameRate(frame_rate);
}

// The answer can change once a view exists: a stored 500 reads back as 500 before, and as the
// view's clamped 240 after.
int OsrWebContentsView::GetFrameRate() const {
  return view_ ? view_->GetFrameRate() : frame_rate_;
}

void OsrWebContentsView::OnWindowResize() {
  if (OsrRenderWidgetHostView* view = GetView())
    view->SetSize(GetSize());
}

void OsrWebContentsView::OnWindowClosed() {
  if (!window_)
    return;
  window_->RemoveObserver(this);
  window_.reset();
}

}  // namespace kestrune
