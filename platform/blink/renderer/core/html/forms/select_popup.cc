/*
 * Holds the open list of one select: its options copied into items_, a rectangle in bounds_, the
 * highlighted item and the first one shown. Open fills all of this, and setting select_ is what
 * makes the list count as open; Close clears it again. Mouse and key input either moves
 * highlighted_ or goes through Choose, which closes the list before it changes the select. Paint
 * and ItemAt both derive rows from bounds_, item_height_ and first_shown_, so these must agree.
 */
#include "blink/renderer/core/html/forms/select_popup.h"

#include <algorithm>

#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/layout/control_theme.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {

namespace {

constexpr int kItemPadding = 8;
constexpr int kMaxShownItems = 20;

}  // namespace

SelectPopup::SelectPopup() = default;
SelectPopup::~SelectPopup() = default;

void SelectPopup::Open(HTMLSelectElement& select,
                       const litehtml::position& anchor,
                       litehtml::element::ptr font_box,
                       PageContainer* container, int viewport_width,
                       int viewport_height) {
  // An earlier list goes first, so an early return below leaves the popup closed.
  Close();
  if (!font_box || !container) return;
  litehtml::font_metrics fm;
  litehtml::uint_ptr font = font_box->get_font(&fm);
  items_.clear();
  int widest = 0;
  const int selected = select.selectedIndex();
  highlighted_ = -1;
  for (HTMLOptionElement* option : select.Options()) {
    Item item{option, option->label(), option->IsDisabledFormControl()};
    widest = std::max(widest, container->TextWidth(item.label, font));
    // Before the push, items_.size() is the index this option is about to get.
    if (option->index() == selected)
      highlighted_ = static_cast<int>(items_.size());
    items_.push_back(std::move(item));
  }
  if (items_.empty()) return;
  select_ = &select;
  font_box_ = std::move(font_box);
  container_ = container;
  item_height_ = fm.height + 6;
  const int width = std::max(anchor.width, widest + 2 * kItemPadding + 2);
  const int below = viewport_height - anchor.bottom();
  const int above = anchor.y;
  const int wanted = std::min<int>(items_.size(), kMaxShownItems);
  // The 2 is the top and bottom border. With a viewport 600 high, an anchor from 400 to 420, rows
  // of 20 and 30 options, below is 180 and above 400, so 398 / 20 gives 19 rows and a height of
  // 382; that doesn't fit below, so the list goes above, with its top at 18.
  const int room = std::max(below, above) - 2;
  const int shown = std::max(1, std::min(wanted, room / item_height_));
  const int height = shown * item_height_ + 2;
  const bool down = below >= height || below >= above;
  // The inner max keeps the clamp's upper limit from falling under 0 when the list is wider than
  // the viewport.
  bounds_ = litehtml::position(
      std::clamp(anchor.x, 0, std::max(0, viewport_width - width)),
      down ? anchor.bottom() : anchor.y - height, width, height);
  first_shown_ = 0;
  // Scrolls just far enough to make the selected item the last row: item 25 with 19 rows starts
  // the list at 7.
  if (highlighted_ >= shown) first_shown_ = highlighted_ - shown + 1;
  Changed();
}

void SelectPopup::Close() {
  // Closing a closed list doesn't run the callback.
  if (!select_) return;
  select_ = nullptr;
  font_box_ = nullptr;
  items_.clear();
  bounds_ = litehtml::position();
  highlighted_ = -1;
  Changed();
}

bool SelectPopup::Contains(int x, int y) const {
  return IsOpen() && x >= bounds_.x && x < bounds_.right() && y >= bounds_.y &&
         y < bounds_.bottom();
}

int SelectPopup::ItemAt(int x, int y) const {
  if (!Contains(x, y) || item_height_ <= 0) return -1;
  // Leaves out the top border: with rows of 20, a point 45 below the top is in row 44 / 20 = 2,
  // the third one shown.
  const int row = (y - bounds_.y - 1) / item_height_;
  const int item = first_shown_ + std::max(0, row);
  return item < static_cast<int>(items_.size()) ? item : -1;
}

void SelectPopup::Paint(cairo_t* cr) {
  if (!IsOpen() || !cr) return;
  litehtml::font_metrics fm;
  litehtml::uint_ptr font = font_box_->get_font(&fm);
  cairo_save(cr);
  ControlTheme::Paint(cr, ThemePart::kMenu, bounds_.x, bounds_.y,
                      bounds_.width, bounds_.height, ThemeState());
  cairo_rectangle(cr, bounds_.x, bounds_.y, bounds_.width, bounds_.height);
  cairo_clip(cr);
  const int shown = (bounds_.height - 2) / item_height_;
  for (int i = 0; i < shown; ++i) {
    const int index = first_shown_ + i;
    if (index >= static_cast<int>(items_.size())) break;
    const Item& item = items_[index];
    const int y = bounds_.y + 1 + i * item_height_;
    ThemeState state;
    state.disabled = item.disabled;
    // Open may highlight a selected option that is disabled; it is drawn without the highlight.
    state.selected = index == highlighted_ && !item.disabled;
    if (state.selected) {
      ControlTheme::Paint(cr, ThemePart::kMenuItem, bounds_.x + 1, y,
                          bounds_.width - 2, item_height_, state);
    }
    ThemeColor c = ControlTheme::Foreground(ThemePart::kMenuItem, state);
    container_->DrawTextAt(
        cr, item.label, font,
        litehtml::web_color(static_cast<litehtml::byte>(c.r * 255),
                            static_cast<litehtml::byte>(c.g * 255),
                            static_cast<litehtml::byte>(c.b * 255)),
        bounds_.x + 1 + kItemPadding, y + 3 + fm.ascent);
  }
  cairo_restore(cr);
}

void SelectPopup::HoverAt(int x, int y) {
  const int item = ItemAt(x, y);
  if (item < 0 || item == highlighted_ || items_[item].disabled) return;
  highlighted_ = item;
  Changed();
}

bool SelectPopup::ClickAt(int x, int y) {
  if (!Contains(x, y)) return false;
  const int item = ItemAt(x, y);
  // A disabled item takes the click and leaves the list open.
  if (item >= 0 && !items_[item].disabled) Choose(item);
  return true;
}

void SelectPopup::Choose(int item) {
  // Close drops select_ and empties items_, so these references are taken first to keep both
  // objects alive.
  scoped_refptr<HTMLSelectElement> select = select_;
  scoped_refptr<HTMLOptionElement> option = items_[item].option;
  Close();
  // The page hears of a change only when another option was chosen, and
  // only while the option still belongs to the select.
  if (option->OwnerSelect() == select.get() && !option->selected())
    select->SelectOption(option.get(), true);
}

bool SelectPopup::HandleKey(const std::string& key) {
  if (!IsOpen()) return false;
  if (key == "Escape" || key == "Tab") {
    Close();
    // Tab closes the list but is reported as unused, so the caller can still act on it.
    return key == "Escape";
  }
  if (key == "Enter" || key == " ") {
    if (highlighted_ >= 0 && !items_[highlighted_].disabled)
      Choose(highlighted_);
    else
      Close();
    return true;
  }
  const int n = static_cast<int>(items_.size());
  int next = highlighted_;
  // Finds the first enabled item from `from` on, or -1 past either end, which leaves the highlight
  // where it is. With item 3 of five disabled, ArrowDown from 2 lands on 4.
  auto step = [&](int from, int dir) {
    for (int i = from; i >= 0 && i < n; i += dir) {
      if (!items_[i].disabled) return i;
    }
    return -1;
  };
  if (key == "ArrowDown") next = step(highlighted_ + 1, 1);
  else if (key == "ArrowUp") next = step(highlighted_ < 0 ? n - 1 : highlighted_ - 1, -1);
  else if (key == "Home") next = step(0, 1);
  else if (key == "End") next = step(n - 1, -1);
  else return true;  // The open list takes every key.
  if (next >= 0 && next != highlighted_) {
    highlighted_ = next;
    const int shown = (bounds_.height - 2) / item_height_;
    // Scrolls only as far as needed to bring the new highlight into the rows shown.
    if (highlighted_ < first_shown_) first_shown_ = highlighted_;
    if (highlighted_ >= first_shown_ + shown)
      first_shown_ = highlighted_ - shown + 1;
    Changed();
  }
  return true;
}

}  // namespace blink
