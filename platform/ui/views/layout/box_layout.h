#ifndef UI_VIEWS_LAYOUT_BOX_LAYOUT_H_
#define UI_VIEWS_LAYOUT_BOX_LAYOUT_H_

#include <map>

#include "ui/gfx/geometry/insets.h"
#include "ui/views/layout/layout_manager.h"

namespace views {

// Lines the visible children up along one axis, at their preferred sizes
// along it, with `between_child_spacing` between them and the host's
// `inside_border_insets` around. Flex weights share out the room left.
class BoxLayout : public LayoutManager {
 public:
  enum class Orientation { kHorizontal, kVertical };
  enum class MainAxisAlignment { kStart, kCenter, kEnd };
  enum class CrossAxisAlignment { kStretch, kStart, kCenter, kEnd };

  explicit BoxLayout(Orientation orientation = Orientation::kHorizontal,
                     const gfx::Insets& inside_border_insets = gfx::Insets(),
                     int between_child_spacing = 0);
  ~BoxLayout() override;

  void set_main_axis_alignment(MainAxisAlignment alignment) {
    main_axis_alignment_ = alignment;
  }
  void set_cross_axis_alignment(CrossAxisAlignment alignment) {
    cross_axis_alignment_ = alignment;
  }
  // A child with a flex weight gets that share of the room left on the
  // main axis (0 = keeps its preferred size).
  void SetFlexForView(const View* view, int flex);

  // LayoutManager:
  void Layout(View* host) override;
  gfx::Size GetPreferredSize(const View* host) const override;

 private:
  int MainSize(const gfx::Size& size) const;
  int CrossSize(const gfx::Size& size) const;

  const Orientation orientation_;
  const gfx::Insets inside_border_insets_;
  const int between_child_spacing_;
  MainAxisAlignment main_axis_alignment_ = MainAxisAlignment::kStart;
  CrossAxisAlignment cross_axis_alignment_ = CrossAxisAlignment::kStretch;
  std::map<const View*, int> flex_;
};

}  // namespace views

#endif  // UI_VIEWS_LAYOUT_BOX_LAYOUT_H_
