// Restyling after a change of custom properties alone: only the elements
// that read them are styled again.

#include <cstring>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/property_names.h"
#include "blink/renderer/core/layout/var_dependencies.h"

namespace blink {

namespace {

bool HasGeneratedBoxes(const litehtml::element& el) {
  for (size_t i = 0; i < el.get_children_count(); ++i) {
    const char* tag = el.get_child(static_cast<int>(i))->get_tagName();
    if (tag && (!std::strcmp(tag, "::before") || !std::strcmp(tag, "::after")))
      return true;
  }
  return false;
}

}  // namespace

bool LayoutDocument::RestyleForCustomProperties(
    const litehtml::element::ptr& el, const std::vector<std::string>& names) {
  LayoutBox* box = el ? LayoutBox::From(el.get()) : nullptr;
  if (!box || !document_) return false;
  std::vector<uint32_t> ids;
  for (const std::string& name : names) {
    const uint32_t id = InternPropertyName(name.c_str());
    if (!id) {
      // A name beyond those kept: whatever reads it is not known.
      Restyle(el);
      return true;
    }
    ids.push_back(id);
  }
  // The element's own declarations that read them, and what it passes on
  // by inheritance, take its whole subtree.
  VarDependencies::Reads own = box->var_dependencies().Of(ids);
  if (own != VarDependencies::Reads::kNone) {
    Restyle(el);
    return own == VarDependencies::Reads::kLayout;
  }
  {
    LayoutBox::StyleAloneScope alone;
    Restyle(el);
  }
  bool layout = false;
  std::vector<litehtml::element::ptr> stack;
  for (size_t i = el->get_children_count(); i-- > 0;)
    stack.push_back(el->get_child(static_cast<int>(i)));
  std::vector<litehtml::element::ptr> readers;
  while (!stack.empty()) {
    litehtml::element::ptr e = stack.back();
    stack.pop_back();
    LayoutBox* b = LayoutBox::From(e.get());
    VarDependencies::Reads reads =
        b ? b->var_dependencies().Of(ids) : VarDependencies::Reads::kNone;
    if (reads == VarDependencies::Reads::kNone) {
      for (size_t i = e->get_children_count(); i-- > 0;)
        stack.push_back(e->get_child(static_cast<int>(i)));
      continue;
    }
    layout = layout || reads == VarDependencies::Reads::kLayout;
    // Generated and anonymous boxes are styled with the element they
    // belong to.
    litehtml::element::ptr target = e;
    while (target != el) {
      LayoutBox* t = LayoutBox::From(target.get());
      if (t && t->dom_element()) break;
      target = target->parent();
    }
    if (target == el) {
      Restyle(el);
      return true;
    }
    // Styling an element makes its ::before and ::after boxes anew: they
    // have no place until laid out.
    layout = layout || target != e || HasGeneratedBoxes(*target);
    readers.push_back(target);
  }
  RestyleSubtrees(readers);
  return layout;
}

}  // namespace blink
