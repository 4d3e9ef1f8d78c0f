#ifndef UI_VIEWS_LAYOUT_LAYOUT_MANAGER_H_
#define UI_VIEWS_LAYOUT_LAYOUT_MANAGER_H_

#include "ui/gfx/geometry/size.h"

namespace views {

class View;

// Places the children of one view.
class LayoutManager {
 public:
  virtual ~LayoutManager() = default;

  virtual void Installed(View* host) {}
  virtual void Layout(View* host) = 0;
  virtual gfx::Size GetPreferredSize(const View* host) const = 0;
  virtual int GetPreferredHeightForWidth(const View* host, int width) const;
};

// Gives every visible child the whole contents area of the host.
class FillLayout : public LayoutManager {
 public:
  void Layout(View* host) override;
  gfx::Size GetPreferredSize(const View* host) const override;
};

}  // namespace views

#endif  // UI_VIEWS_LAYOUT_LAYOUT_MANAGER_H_
