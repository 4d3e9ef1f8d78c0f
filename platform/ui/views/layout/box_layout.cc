/*
 * Places visible children one after another along the main axis, and stretches or aligns them on
 * the cross axis. MainSize and CrossSize map width and height to these axes, so the arithmetic is
 * written once for both orientations. Layout first sums the preferred sizes, spacing and flex
 * weights, then walks the children again to hand out the free space and set bounds.
 * GetPreferredSize makes the same sums without flex.
 */
#include "ui/views/layout/box_layout.h"

#include <algorithm>
#include <vector>

#include "ui/views/view.h"

namespace views {

BoxLayout::BoxLayout(Orientation orientation,
                     const gfx::Insets& inside_border_insets,
                     int between_child_spacing)
    : orientation_(orientation),
      inside_border_insets_(inside_border_insets),
      between_child_spacing_(between_child_spacing) {}

BoxLayout::~BoxLayout() = default;

// A negative weight counts as 0, which has the same effect as no entry.
void BoxLayout::SetFlexForView(const View* view, int flex) {
  flex_[view] = std::max(0, flex);
}

int BoxLayout::MainSize(const gfx::Size& size) const {
  return orientation_ == Orientation::kHorizontal ? size.width()
                                                  : size.height();
}

int BoxLayout::CrossSize(const gfx::Size& size) const {
  return orientation_ == Orientation::kHorizontal ? size.height()
                                                  : size.width();
}

void BoxLayout::Layout(View* host) {
  gfx::Rect area = host->GetContentsBounds();
  area.Inset(inside_border_insets_);

  std::vector<View*> visible;
  for (View* child : host->children()) {
    if (child->GetVisible())
      visible.push_back(child);
  }
  if (visible.empty())
    return;

  int total = 0;
  int total_flex = 0;
  for (View* child : visible) {
    total += MainSize(child->GetPreferredSize());
    auto it = flex_.find(child);
    total_flex += it == flex_.end() ? 0 : it->second;
  }
  total += between_child_spacing_ * static_cast<int>(visible.size() - 1);
  const int available = MainSize(area.size());
  // Negative when the children need more than there is; they then keep their preferred sizes and
  // run past the end of the area.
  int free_space = available - total;

  int position = 0;
  // Flex children take up the free space themselves, so alignment matters only when there are
  // none.
  if (total_flex == 0 && free_space > 0) {
    if (main_axis_alignment_ == MainAxisAlignment::kCenter)
      position = free_space / 2;
    else if (main_axis_alignment_ == MainAxisAlignment::kEnd)
      position = free_space;
  }

  const int cross_available = CrossSize(area.size());
  int flex_left = std::max(0, free_space);
  int flex_weights_left = total_flex;
  for (View* child : visible) {
    const gfx::Size preferred = child->GetPreferredSize();
    int main = MainSize(preferred);
    auto it = flex_.find(child);
    const int flex = it == flex_.end() ? 0 : it->second;
    if (flex > 0 && flex_weights_left > 0) {
      // Dividing what is left by the weights left passes the rounding remainder on to later
      // children: 100 for weights 1, 1, 1 becomes 33, 33 and 34, with nothing lost.
      const int share = flex_left * flex / flex_weights_left;
      main += share;
      flex_left -= share;
      flex_weights_left -= flex;
    }
    int cross = cross_available;
    int cross_position = 0;
    if (cross_axis_alignment_ != CrossAxisAlignment::kStretch) {
      // Capped at the area, so the offsets below are not negative: in 40 units a child of 20 is
      // centred at 10, and one of 50 gets 40 at 0.
      cross = std::min(CrossSize(preferred), cross_available);
      if (cross_axis_alignment_ == CrossAxisAlignment::kCenter)
        cross_position = (cross_available - cross) / 2;
      else if (cross_axis_alignment_ == CrossAxisAlignment::kEnd)
        cross_position = cross_available - cross;
    }
    if (orientation_ == Orientation::kHorizontal) {
      child->SetBounds(area.x() + position, area.y() + cross_position, main,
                       cross);
    } else {
      child->SetBounds(area.x() + cross_position, area.y() + position, cross,
                       main);
    }
    position += main + between_child_spacing_;
  }
}

gfx::Size BoxLayout::GetPreferredSize(const View* host) const {
  int main = 0;
  int cross = 0;
  int count = 0;
  for (const View* child : host->children()) {
    if (!child->GetVisible())
      continue;
    const gfx::Size preferred = child->GetPreferredSize();
    main += MainSize(preferred);
    cross = std::max(cross, CrossSize(preferred));
    ++count;
  }
  if (count > 1)
    main += between_child_spacing_ * (count - 1);
  // Two children of 40x10 and 30x20 with spacing 5 make 75x20 in a row, before the insets.
  gfx::Size size = orientation_ == Orientation::kHorizontal
                       ? gfx::Size(main, cross)
                       : gfx::Size(cross, main);
  size.Enlarge(inside_border_insets_.width() + host->GetInsets().width(),
               inside_border_insets_.height() + host->GetInsets().height());
  return size;
}

}  // namespace views
