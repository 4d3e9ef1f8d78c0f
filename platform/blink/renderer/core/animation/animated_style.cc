// The part of an element's box that applies animated values over its
// cascaded style.

#include <litehtml/litehtml.h>

#include "blink/renderer/core/animation/document_animations.h"
#include "blink/renderer/core/animation/interpolation.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/style_read_cache.h"

namespace blink {

namespace {

bool SameProperties(const std::vector<std::pair<std::string, std::string>>& a,
                    const std::vector<std::pair<std::string, std::string>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].first != b[i].first) return false;
  return true;
}

}  // namespace

bool LayoutBox::SetAnimatedStyle(
    std::vector<std::pair<std::string, std::string>> values) {
  const bool same = SameProperties(values, animated_style_);
  animated_style_ = std::move(values);
  return !same;
}

void LayoutBox::ReapplyAnimatedStyle() {
  StyleReadCache::Invalidate();
  litehtml::element* el = AsElement();
  // Values the engine's styling does not read (painting does) only need
  // to be in the style: most animations are of opacity and transforms.
  bool parsed = false;
  for (const auto& [property, value] : animated_style_)
    parsed = parsed || !IsReadAtPaint(property);
  if (!parsed && animated_into_) {
    for (const auto& [property, value] : animated_style_)
      animated_into_->add_property(property.c_str(), value.c_str(), nullptr,
                                   true, el);
    // Painting and script read the values from what this takes out of the
    // style.
    ReadPaintStyle();
    return;
  }
  el->parse_styles(true);
  bool inherited = false;
  for (const auto& [property, value] : animated_style_)
    inherited = inherited || IsInheritedProperty(property);
  if (!inherited) return;
  // What the children take from it changed.
  std::vector<litehtml::element*> stack;
  for (size_t i = el->get_children_count(); i-- > 0;)
    stack.push_back(el->get_child(static_cast<int>(i)).get());
  while (!stack.empty()) {
    litehtml::element* e = stack.back();
    stack.pop_back();
    e->parse_styles(true);
    for (size_t i = e->get_children_count(); i-- > 0;)
      stack.push_back(e->get_child(static_cast<int>(i)).get());
  }
}

std::string LayoutBox::CascadedValue(const std::string& property) const {
  for (const auto& [name, value] : animation_base_)
    if (name == property) return value;
  const char* value =
      const_cast<LayoutBox*>(this)->AsElement()->get_style_property(
          property.c_str(), false, nullptr);
  return value ? value : "";
}

void LayoutBox::ApplyAnimatedStyle(litehtml::style& style) {
  if (animated_style_.empty()) {
    animation_base_.clear();
    cascade_fresh_ = false;
    return;
  }
  litehtml::element* el = AsElement();
  animated_into_ = &style;
  if (cascade_fresh_) {
    // What the element has without its animations: its style attribute
    // over the sheets (the engine reads the attribute after this).
    animation_base_.clear();
    litehtml::style own;
    if (const char* attribute = el->get_attr("style"))
      own.add(attribute, nullptr, el);
    for (const auto& [property, value] : animated_style_) {
      const char* base = own.get_property(property.c_str());
      if (!base) base = style.get_property(property.c_str());
      animation_base_.emplace_back(property, base ? base : "");
    }
    cascade_fresh_ = false;
  }
  // Above every normal declaration; the attribute's !important ones,
  // read next, still win, as they do over animations.
  for (const auto& [property, value] : animated_style_)
    style.add_property(property.c_str(), value.c_str(), nullptr, true, el);
}

void LayoutBox::NoteStyled(const litehtml::style& style) {
  const bool has = style.get_property("animation-name") ||
                   style.get_property("animation") ||
                   style.get_property("transition-property") ||
                   style.get_property("transition");
  // One that loses its animation properties is told too.
  if (has || has_animation_style_) DocumentAnimations::NoteAnimationStyle(*this);
  has_animation_style_ = has;
}

}  // namespace blink
