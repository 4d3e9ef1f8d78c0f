#include "blink/renderer/core/layout/definite_height.h"

#include <cstring>

#include <litehtml/el_text.h>

namespace blink {

namespace {

bool HasPercent(const litehtml::element& el,
                std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = el.get_style_property(name, false, nullptr);
    // calc() and the like may hold a percentage too.
    if (value && std::strchr(value, '%')) return true;
  }
  return false;
}

bool IsFlexOrGrid(const litehtml::element& el) {
  const char* display = el.get_style_property("display", false, nullptr);
  return display && (std::strstr(display, "flex") || std::strstr(display, "grid"));
}

// Whether a box in `el`, whose content height is about to become
// definite, reads it.
bool ChildrenRead(const litehtml::element& el) {
  const bool items = IsFlexOrGrid(el);
  for (size_t i = 0; i < el.get_children_count(); ++i) {
    const auto child = el.get_child(static_cast<int>(i));
    if (!child || dynamic_cast<const litehtml::el_text*>(child.get()) ||
        child->is_white_space() || child->is_comment())
      continue;
    if (HasPercent(*child, {"height", "min-height", "max-height", "flex-basis",
                            "flex", "top", "bottom"}))
      return true;
    // Items may be stretched to a definite height of their own.
    if (items && ChildrenRead(*child)) return true;
  }
  return false;
}

}  // namespace

bool DefiniteHeightIsRead(const litehtml::element& el) {
  if (HasPercent(el, {"grid-template-rows", "grid-auto-rows", "grid-template",
                      "grid", "gap", "row-gap", "grid-gap", "grid-row-gap"}))
    return true;
  return ChildrenRead(el);
}

}  // namespace blink
