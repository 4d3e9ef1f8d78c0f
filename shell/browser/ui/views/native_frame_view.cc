/*
 * Forwards the size-limit questions to the NativeWindow on each call, so nothing is cached here
 * and a changed limit shows in the next answer. Only the maximum is passed through
 * ToolkitMaximumSize() first.
 */
#include "shell/browser/ui/views/native_frame_view.h"

#include "shell/browser/native_window.h"
#include "shell/browser/ui/views/frameless_view.h"

namespace kestrune {

NativeFrameView::NativeFrameView(NativeWindow* window, views::Widget* widget)
    : views::NativeFrameView(widget), window_(window) {}

NativeFrameView::~NativeFrameView() = default;

const char* NativeFrameView::GetClassName() const {
  return "KestruneNativeFrameView";
}

gfx::Size NativeFrameView::GetMinimumSize() const {
  return window_->GetMinimumSize();
}

gfx::Size NativeFrameView::GetMaximumSize() const {
  return ToolkitMaximumSize(window_->GetMaximumSize());
}

}  // namespace kestrune
