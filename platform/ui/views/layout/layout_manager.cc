/*
 * Fits visible children to the whole contents area, and by default answers a height-for-width
 * question with the preferred height, whatever the width.
 */
#include "ui/views/layout/layout_manager.h"

#include "ui/views/view.h"

namespace views {

int LayoutManager::GetPreferredHeightForWidth(const View* host,
                                              int width) const {
  return GetPreferredSize(host).height();
}

void FillLayout::Layout(View* host) {
  const gfx::Rect contents = host->GetContentsBounds();
  for (View* child : host->children()) {
    if (child->GetVisible())
      child->SetBoundsRect(contents);
  }
}

gfx::Size FillLayout::GetPreferredSize(const View* host) const {
  // Width and height grow separately: children of 40x10 and 30x20 give 40x20.
  gfx::Size size;
  for (const View* child : host->children()) {
    if (child->GetVisible())
      size.SetToMax(child->GetPreferredSize());
  }
  size.Enlarge(host->GetInsets().width(), host->GetInsets().height());
  return size;
}

}  // namespace views
