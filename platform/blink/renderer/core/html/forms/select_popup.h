#ifndef BLINK_RENDERER_CORE_HTML_FORMS_SELECT_POPUP_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_SELECT_POPUP_H_

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

#include "base/memory/scoped_refptr.h"

namespace blink {

class HTMLOptionElement;
class HTMLSelectElement;
class PageContainer;

// The list an open select shows: drawn by the page's painter on top of
// the page (the renderer paints the whole window's page, so the list needs
// no window of its own), chosen from with the mouse and the keys.
// Coordinates are the viewport's.
class SelectPopup {
 public:
  SelectPopup();
  ~SelectPopup();
  SelectPopup(const SelectPopup&) = delete;
  SelectPopup& operator=(const SelectPopup&) = delete;

  // `changed` is called whenever what the list shows changes.
  void set_changed_callback(std::function<void()> changed) {
    changed_ = std::move(changed);
  }

  bool IsOpen() const { return select_ != nullptr; }
  HTMLSelectElement* select() const { return select_.get(); }

  // Opens the list of `select` below (or above, when there is no room)
  // `anchor`, its border box, in the select's font.
  void Open(HTMLSelectElement& select, const litehtml::position& anchor,
            litehtml::element::ptr font_box, PageContainer* container,
            int viewport_width, int viewport_height);
  void Close();

  void Paint(cairo_t* cr);
  // The list's rectangle (empty when closed).
  litehtml::position Bounds() const { return bounds_; }
  bool Contains(int x, int y) const;

  // The pointer moved over the list: the item under it is highlighted.
  void HoverAt(int x, int y);
  // A click in the list: chooses the item there (when one can be chosen)
  // and closes. Returns whether the list took the click.
  bool ClickAt(int x, int y);
  // Keys while open: arrows, Home and End move the highlight, Enter and
  // space choose, Escape and Tab close. Returns whether the key was used.
  bool HandleKey(const std::string& key);

  // The highlighted item (an index into the select's options), -1 for
  // none.
  int highlighted() const { return highlighted_; }

 private:
  struct Item {
    scoped_refptr<HTMLOptionElement> option;
    std::string label;
    bool disabled;
  };
  int ItemAt(int x, int y) const;
  void Choose(int item);
  void Changed() {
    if (changed_) changed_();
  }

  scoped_refptr<HTMLSelectElement> select_;
  litehtml::element::ptr font_box_;
  PageContainer* container_ = nullptr;
  std::vector<Item> items_;
  litehtml::position bounds_;
  int item_height_ = 0;
  int first_shown_ = 0;
  int highlighted_ = -1;
  std::function<void()> changed_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_SELECT_POPUP_H_
