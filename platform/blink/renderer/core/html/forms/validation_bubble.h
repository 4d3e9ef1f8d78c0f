#ifndef BLINK_RENDERER_CORE_HTML_FORMS_VALIDATION_BUBBLE_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_VALIDATION_BUBBLE_H_

#include <cairo.h>

#include <functional>
#include <string>

#include <litehtml/litehtml.h>

#include "base/memory/weak_ptr.h"

namespace blink {

// The message of an invalid control, in a bubble pointing at it: drawn by
// the page's painter over the page, like an open select's list, and gone
// after a few seconds or when the page scrolls or the user types.
// Coordinates are the viewport's.
class ValidationBubble {
 public:
  ValidationBubble();
  ~ValidationBubble();
  ValidationBubble(const ValidationBubble&) = delete;
  ValidationBubble& operator=(const ValidationBubble&) = delete;

  // `changed` is called whenever the bubble appears or goes.
  void set_changed_callback(std::function<void()> changed) {
    changed_ = std::move(changed);
  }
  // Shows `message` below `anchor` (the control's border box).
  void Show(const litehtml::position& anchor, const std::string& message,
            int viewport_width, int viewport_height);
  void Hide();
  bool IsShown() const { return !message_.empty(); }
  const std::string& message() const { return message_; }
  // The bubble's rectangle, its arrow included (empty when hidden).
  litehtml::position Bounds() const { return bounds_; }
  void Paint(cairo_t* cr);

 private:
  std::string message_;
  litehtml::position bounds_;
  // Where the arrow's tip is.
  int arrow_x_ = 0;
  bool above_ = false;
  std::function<void()> changed_;
  base::WeakPtrFactory<ValidationBubble> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_VALIDATION_BUBBLE_H_
