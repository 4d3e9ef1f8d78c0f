/*
 * Holds an engine document together with its style sheets and scroll offset, and offers styling,
 * layout, painting and geometry queries over them. Author rules take one of two paths, chosen by
 * use_cascade_: a sheet parsed by the engine and looked up through an index, or a StyleCascade
 * built on demand from the sheets' text. Most changes to the tree or to attributes end in
 * RestyleSubtrees, which matches sheets against whole subtrees before it parses any element's
 * styles. Hit testing and box queries read the positions the last Layout left, so they follow a
 * change only after the next Layout.
 */
#include "blink/renderer/core/layout/layout_document.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/paint_effects.h"
#include "blink/renderer/core/layout/selectable_text.h"
#include "blink/renderer/core/layout/style_read_cache.h"
#include "blink/renderer/core/layout/style_sharing.h"
#include "blink/renderer/core/layout/user_agent_style_sheet.h"

namespace blink {

namespace {

// Inline-block is not inline here: such a box is measured by its border box, not by its fragments
// on the lines.
bool IsInline(const litehtml::element& el) {
  litehtml::style_display d = el.get_display();
  return d == litehtml::display_inline || d == litehtml::display_inline_text;
}

// Where the children of `el` are placed from: its content box moved by
// its scroll offset.
void ChildOrigin(const litehtml::element& el, int* x, int* y) {
  // The cast only reaches a getter that is not const; the position is read and left as it is.
  const litehtml::position& pos =
      const_cast<litehtml::element&>(el).get_position();
  *x += pos.x;
  *y += pos.y;
  // Text has no LayoutBox and so no scroll offset. A box at y 100 scrolled down by 30 places its
  // children from y 70.
  if (LayoutBox* box = LayoutBox::From(&el)) {
    *x -= box->scroll_left();
    *y -= box->scroll_top();
  }
}

// The stored position is the content box relative to the parent's content box; padding and border
// grow it outwards. Content at x 20 and 100 wide, with 5 of padding and 1 of border on each side,
// gives x 14 and width 112. The position is copied first, since changing it in place would move
// the element.
litehtml::position BorderBoxAt(litehtml::element& el, int origin_x,
                               int origin_y) {
  litehtml::position box = el.get_position();
  box.x += origin_x;
  box.y += origin_y;
  box += el.get_paddings();
  box += el.get_borders();
  return box;
}

// The right and bottom edges are outside: a box at x 10 and 5 wide holds 10 to 14. Two adjoining
// boxes therefore never both claim a point, and an empty box holds none.
bool Inside(const litehtml::position& box, int x, int y) {
  return x >= box.x && x < box.right() && y >= box.y && y < box.bottom();
}

// Climbs from text to the box around it, then out of any anonymous boxes. Gives null if the climb
// runs past the root.
litehtml::element::ptr ElementOf(litehtml::element::ptr el) {
  while (el && !LayoutBox::From(el.get())) el = el->parent();
  // Anonymous boxes stand for their flex container.
  while (el && !std::strcmp(el->get_tagName(), kAnonymousFlexItemTag))
    el = el->parent();
  return el;
}

// Innermost element under (x, y), given the origin of `el`'s parent's
// content box. Later and positioned siblings are on top.
// The engine paints fixed boxes where they are in the viewport, whatever
// the document's scroll offset: in document coordinates they move by it.
bool IsFixed(const litehtml::element& el) {
  return el.get_element_position() == litehtml::element_position_fixed;
}

// Moves an origin by how far position: sticky shifts `el` now.
void AddStickyShift(const litehtml::element& el, int* x, int* y) {
  LayoutBox* box = LayoutBox::From(&el);
  if (!box || !box->is_sticky()) return;
  int dx = 0, dy = 0;
  box->StickyOffset(&dx, &dy);
  *x += dx;
  *y += dy;
}

// Children are asked before the element itself, so the deepest match wins. The point is passed by
// value: a transform changes it for this element and its subtree, while siblings still see the
// caller's point.
litehtml::element::ptr Hit(const litehtml::element::ptr& el, int origin_x,
                           int origin_y, int x, int y, int scroll_x,
                           int scroll_y) {
  // Only display: none ends the search here. An element hidden in another way may have visible
  // children, so these are still tried, and the element itself is turned down after them.
  if (!el->is_visible() && el->get_display() == litehtml::display_none)
    return nullptr;
  // HitTest has added the scroll offset to the point, so the box has to move by it as well. With a
  // scroll of 300, viewport y 40 arrives as 340 and is compared with a box that also moved down by
  // 300.
  if (IsFixed(*el)) {
    origin_x += scroll_x;
    origin_y += scroll_y;
  }
  // Shifted before the border box and the child origin are taken, so the element and its children
  // move together.
  AddStickyShift(*el, &origin_x, &origin_y);
  litehtml::position border = BorderBoxAt(*el, origin_x, origin_y);
  // The point in the element's own space, as its transform drew it.
  if (!UntransformPoint(*el, border, &x, &y)) return nullptr;
  // Kept apart from origin_x and origin_y, which are still needed below for the element's own
  // inline boxes.
  int cx = origin_x, cy = origin_y;
  ChildOrigin(*el, &cx, &cy);
  bool clips = el->get_overflow() != litehtml::overflow_visible;
  LayoutBox* box = LayoutBox::From(el.get());
  // These controls answer for their whole area: a point on their inner content reports the control
  // itself.
  bool skip_children = box && (box->control_kind() == ControlKind::kTextArea ||
                               box->control_kind() == ControlKind::kSelect);
  // Content cut off by a clipping box cannot be hit. Without clipping the children are tried even
  // when the point is outside this box, because they may stick out of it.
  if (!skip_children && (!clips || Inside(border, x, y))) {
    // A copy, so that sorting does not reorder the tree.
    std::vector<litehtml::element::ptr> kids;
    for (size_t i = 0; i < el->get_children_count(); ++i)
      kids.push_back(el->get_child(static_cast<int>(i)));
    // Positioned children first (higher z-index first), then the rest,
    // each group last to first.
    std::stable_sort(kids.begin(), kids.end(),
                     [](const litehtml::element::ptr& a,
                        const litehtml::element::ptr& b) {
                       return PaintLayerOrder(*a) < PaintLayerOrder(*b);
                     });
    // Walked backwards, so the highest order comes first and, as the sort is stable, later
    // siblings come before earlier ones. Children a, b, c of orders 0, 1, 0 sort to a, c, b and
    // are tried as b, c, a.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (auto found = Hit(*it, cx, cy, x, y, scroll_x, scroll_y))
        return found;
    }
  }
  if (!el->is_visible()) return nullptr;
  // Inline content is tested piece by piece: a link wrapped over two lines must not catch points
  // beside its text.
  if (IsInline(*el) || !LayoutBox::From(el.get())) {
    litehtml::position::vector boxes;
    el->get_inline_boxes(boxes);
    if (!LayoutBox::From(el.get()) && boxes.empty()) {
      boxes.push_back(el->get_position());
    }
    for (litehtml::position b : boxes) {
      b.x += origin_x;
      b.y += origin_y;
      if (Inside(b, x, y)) return el;
    }
    return nullptr;
  }
  return Inside(border, x, y) ? el : nullptr;
}

}  // namespace

// The default sheet goes into the context first, because each document created by LoadHtml is
// styled from that context while it is made.
LayoutDocument::LayoutDocument(PageContainerClient* client)
    : container_(client) {
  context_.load_master_stylesheet(UserAgentStyleSheet());
}

LayoutDocument::~LayoutDocument() = default;

void LayoutDocument::LoadHtml(const std::string& html,
                              const std::string& base_url) {
  // The engine calls the container while it parses, so the base URL has to be set before the
  // document is created.
  container_.SetBaseUrl(base_url);
  // Loading returns to the engine's own author sheet, so the sheets found by the walk below are
  // parsed into author_css_.
  use_cascade_ = false;
  author_sheets_.clear();
  cascade_.reset();
  document_ = litehtml::document::createFromUTF8(html.c_str(), &container_,
                                                 &context_);
  // The previous page's rules have to go before the walk below adds this page's.
  author_css_.clear();
  author_index_.reset();
  container_.web_fonts().ClearRules();
  web_font_rules_ = false;
  scoped_.clear();
  // The engine keeps the sheets it parsed to itself: parse them again for
  // restyling.
  std::vector<litehtml::element::ptr> stack{document_->root()};
  while (!stack.empty()) {
    litehtml::element::ptr el = stack.back();
    stack.pop_back();
    if (const std::string* text = StyleTextOf(*el)) {
      AddStyleSheet(*text, base_url, el->get_attr("media", ""));
      continue;
    }
    // Pushed last to first, so that they are popped in document order: sheets are then added in
    // source order, which decides between rules of equal specificity. The test comes before the
    // decrement, so the unsigned counter is never used after wrapping.
    for (size_t i = el->get_children_count(); i-- > 0;)
      stack.push_back(el->get_child(static_cast<int>(i)));
  }
  scroll_x_ = scroll_y_ = 0;
  container_.set_document_scroll(0, 0);
  // The engine styled the document before its @font-face rules were known.
  if (web_font_rules_) Restyle(document_->root());
}

// Only records the rules: elements keep their present style until something restyles them. Does
// nothing while there is no document.
void LayoutDocument::AddStyleSheet(const std::string& css,
                                   const std::string& base_url,
                                   const std::string& media) {
  if (!document_) return;
  if (use_cascade_) {
    // The text is kept as it came. Dropping the cascade makes the next ApplyStyleSheets build it
    // again from the whole list.
    author_sheets_.push_back({css, base_url, media});
    cascade_.reset();
    if (container_.web_fonts().AddStyleSheet(css, base_url)) {
      web_font_rules_ = true;
      container_.RefreshFonts();
    }
    return;
  }
  // Stays null for an empty media attribute, so the sheet as a whole carries no condition.
  litehtml::media_query_list::ptr list;
  if (!media.empty()) {
    list = litehtml::media_query_list::create_from_string(media, document_);
  }
  // The rewritten text is a temporary that lives until the end of this statement, which covers the
  // parse.
  author_css_.parse_stylesheet(RewriteStyleSheetValues(css).c_str(),
                               base_url.c_str(), document_, list);
  if (container_.web_fonts().AddStyleSheet(css, base_url)) {
    // LoadHtml reads this flag at its end to decide whether the document has to be styled a second
    // time.
    web_font_rules_ = true;
    container_.RefreshFonts();
  }
  // Sorted again after each sheet, since the new selectors must take their place among the earlier
  // ones. The index was built from the old list, so it is dropped and rebuilt at the next styling.
  author_css_.sort_selectors();
  author_index_.reset();
  // The engine evaluates media queries only when the viewport changes:
  // the sheet's @media rules hold from its first styling on.
  litehtml::media_features features;
  container_.get_media_features(features);
  for (const auto& selector : author_css_.selectors()) {
    if (selector->m_media_query)
      selector->m_media_query->apply_media_features(features);
  }
}

void LayoutDocument::AddScopedStyleSheet(const std::string& key,
                                         const std::string& css,
                                         const std::string& base_url) {
  // The first sheet stored under a key stays: a second call with the same key is ignored, even if
  // its text differs.
  if (!document_ || scoped_.count(key)) return;
  auto entry = std::make_unique<Scoped>();
  // Refers to the sheet inside the same entry. The entry lives on the heap, so this address holds
  // when the owning pointer moves into the map.
  entry->scoped = {&entry->css, key};
  entry->css.parse_stylesheet(css.c_str(), base_url.c_str(), document_,
                              nullptr);
  entry->css.sort_selectors();
  litehtml::media_features features;
  container_.get_media_features(features);
  for (const auto& selector : entry->css.selectors()) {
    if (selector->m_media_query)
      selector->m_media_query->apply_media_features(features);
  }
  scoped_[key] = std::move(entry);
}

// Empties both author paths and the font rules. Scoped sheets stay, as does the choice of path,
// and no element is restyled here.
void LayoutDocument::ClearStyleSheets() {
  container_.web_fonts().ClearRules();
  web_font_rules_ = false;
  author_css_.clear();
  author_index_.reset();
  author_sheets_.clear();
  cascade_.reset();
}

// A snapshot used twice: to build the cascade, and in Layout to see whether its conditions have
// changed since.
MediaValues LayoutDocument::media_values() const {
  MediaValues values;
  values.width = container_.viewport_width();
  values.height = container_.viewport_height();
  values.device_pixel_ratio = container_.device_scale_factor();
  values.prefers_dark = prefers_dark_;
  values.prefers_reduced_motion = prefers_reduced_motion_;
  values.print = container_.print_media();
  return values;
}

void LayoutDocument::Restyle(const litehtml::element::ptr& el) {
  RestyleSubtrees({el});
}

// Works in two phases: sheets are matched against every chosen subtree, then styles are parsed in
// the order the subtrees were listed. Null and repeated entries are allowed.
void LayoutDocument::RestyleSubtrees(
    const std::vector<litehtml::element::ptr>& elements) {
  if (!document_) return;
  // Each subtree once: those inside another are styled with it.
  std::unordered_set<const litehtml::element*> given;
  for (const auto& el : elements) given.insert(el.get());
  std::unordered_set<const litehtml::element*> taken;
  std::vector<litehtml::element::ptr> roots;
  for (const auto& el : elements) {
    if (!el || !taken.insert(el.get()).second) continue;
    bool inside = false;
    // Looks for another given element among the ancestors. Given a list, one of its items and a
    // separate heading, only the list and the heading remain as roots.
    for (auto p = el->parent(); p && !inside; p = p->parent())
      inside = given.count(p.get()) != 0;
    if (!inside) roots.push_back(el);
  }
  // Parents before children: each takes what it inherits from the one
  // above, styled already.
  std::vector<litehtml::element::ptr> subtree;
  for (const auto& el : roots) ApplyStyleSheets(el, &subtree);
  // What the children of an element styled alone inherit changed for
  // them, not for those alike elsewhere.
  if (LayoutBox::StyleAloneScope::active())
    for (const auto& el : roots) StyleSharing::SplitGroupsBelow(*el);
  // The engine's own parsing of styles reads each element's style
  // attribute over both; it does not go into the children.
  StyleReadCache::Scope reads;
  StyleSharing::Scope sharing;
  for (const auto& e : subtree) e->parse_styles(true);
}

// Appends the elements it covers to the subtree list, parents first, which is the order
// RestyleSubtrees parses them in.
void LayoutDocument::ApplyStyleSheets(
    const litehtml::element::ptr& el,
    std::vector<litehtml::element::ptr>* subtree) {
  std::vector<litehtml::element::ptr> stack{el};
  while (!stack.empty()) {
    litehtml::element::ptr e = stack.back();
    stack.pop_back();
    // Matching adds to the styles an element already uses, so without this, rules that no longer
    // match would stay in force.
    if (LayoutBox* box = LayoutBox::From(e.get())) box->ClearUsedStyles();
    // While a StyleAloneScope is active the count is taken as zero, so the list receives the
    // element alone.
    for (size_t i = LayoutBox::StyleAloneScope::active() ? 0
                                                          : e->get_children_count();
         i-- > 0;)
      stack.push_back(e->get_child(static_cast<int>(i)));
    // Moved last: the pointer is empty afterwards, and the lines above still need it.
    subtree->push_back(std::move(e));
  }
  // Defaults and the page's sheets, both reaching every element below.
  if (!master_index_)
    master_index_ = std::make_unique<SelectorIndex>(context_.master_css());
  // Empty at first and after each change to the author sheets; otherwise the index of the last
  // styling is used again.
  if (!author_index_) {
    author_index_ = std::make_unique<SelectorIndex>(author_css_);
    author_index_->set_document_scope_only(true);
  }
  {
    // Ends with these braces, so the default sheet's index is not in force for the sheets applied
    // after it.
    SelectorIndex::Scope scope(master_index_.get());
    el->apply_stylesheet(context_.master_css());
  }
  // The shadow trees' sheets, below the document's: a page's rules for
  // a host or a slotted element win over the component's.
  for (const auto& [key, entry] : scoped_) {
    ScopedSheet::Scope scope(&entry->scoped);
    el->apply_stylesheet(entry->css);
  }
  if (use_cascade_) {
    if (!cascade_) {
      StyleRuleCollector collector([this](const std::string& url,
                                          const std::string& base,
                                          std::string* text,
                                          std::string* sheet_url) {
        std::string resolved = base;
        // The container may replace the base it is given with the address the sheet was loaded
        // from, which is then handed back to the collector. An import that yields no text counts
        // as failed.
        container_.import_css(*text, url, resolved);
        *sheet_url = resolved;
        return !text->empty();
      });
      for (const AuthorSheet& sheet : author_sheets_)
        collector.AddSheet(sheet.css, sheet.base_url, sheet.media);
      cascade_ = std::make_unique<StyleCascade>(collector, media_values(),
                                                &RewriteDeclarationValues);
    }
    // On this path the engine is given the cascade's marker sheet instead of author_css_, and the
    // cascade is in force just for that call.
    StyleCascade::Scope scope(cascade_.get());
    el->apply_stylesheet(cascade_->marker());
  } else {
    SelectorIndex::Scope scope(author_index_.get());
    el->apply_stylesheet(author_css_);
  }
}

// The engine makes a document by parsing, so a minimal page is loaded and whatever children its
// root received are then removed.
void LayoutDocument::CreateEmpty(const std::string& base_url) {
  LoadHtml("<html></html>", base_url);
  litehtml::element::ptr r = document_->root();
  while (r->get_children_count()) r->removeChild(r->get_child(0));
}

// The new element belongs to no parent until it is inserted. An inert one is made as a plain
// layout tag and named afterwards, so it bypasses the engine's choice of an element class by tag.
litehtml::element::ptr LayoutDocument::CreateElement(
    const std::string& tag, const litehtml::string_map& attributes,
    bool inert) {
  if (!document_) return nullptr;
  if (!inert) return document_->create_element(tag.c_str(), attributes);
  litehtml::element::ptr el = CreateLayoutTag("", document_);
  el->set_tagName(tag.c_str());
  for (const auto& [name, value] : attributes)
    el->set_attr(name.c_str(), value.c_str());
  return el;
}

// Makes one element per word or space, in text order: "a b" gives a word, a space and a word. They
// have no parent or parsed style yet.
litehtml::elements_vector LayoutDocument::CreateText(const std::string& text) {
  litehtml::elements_vector out;
  if (!document_) return out;
  container_.split_text(
      text.c_str(),
      [&](const char* word) {
        out.push_back(std::make_shared<SelectableWord>(word, document_));
      },
      [&](const char* space) {
        out.push_back(std::make_shared<SelectableSpace>(space, document_));
      });
  return out;
}

// Counts ancestors: the root has depth 0, its children 1.
int LayoutDocument::Depth(const litehtml::element& el) {
  int depth = 0;
  for (auto p = el.parent(); p; p = p->parent()) ++depth;
  return depth;
}

// Returns false with the tree untouched when the parent cannot hold children, the list is empty or
// the depth limit is reached.
bool LayoutDocument::InsertChildren(const litehtml::element::ptr& parent,
                                    const litehtml::element::ptr& before,
                                    const litehtml::elements_vector& children) {
  auto tag = std::dynamic_pointer_cast<litehtml::html_tag>(parent);
  if (!tag || children.empty()) return false;
  // The children would sit one level below the parent, so the deepest parent that still accepts
  // any has depth kMaxDepth - 2.
  if (Depth(*parent) + 1 >= kMaxDepth) return false;
  StyleReadCache::Invalidate();
  litehtml::elements_vector& kids = tag->children();
  // A null sibling means at the end, and so does one that is not among the children, since the
  // search then returns the end.
  auto at = before ? std::find(kids.begin(), kids.end(), before) : kids.end();
  kids.insert(at, children.begin(), children.end());
  for (const auto& child : children) {
    // Linked before styling: inheritance and selectors both look up through the parent. All
    // siblings are in the list by now too, so selectors that depend on position see the final
    // order.
    child->parent(parent);
    if (LayoutBox::From(child.get())) {
      Restyle(child);
    } else {
      // Text matches no selectors, so it only takes over what it inherits.
      child->parse_styles(false);
    }
  }
  InitAfterChange(parent);
  return true;
}

// A table arranges its rows and cells as a whole, so a change inside one initialises the nearest
// table: text put into a cell climbs through the cell and the row to it. Elsewhere the changed
// element is enough.
void LayoutDocument::InitAfterChange(const litehtml::element::ptr& el) {
  for (auto e = el; e; e = e->parent()) {
    litehtml::style_display d = e->get_display();
    if (d == litehtml::display_table || d == litehtml::display_inline_table) {
      e->init();
      return;
    }
  }
  el->init();
}

// Takes the child out without restyling or initialising what remains.
void LayoutDocument::RemoveChild(const litehtml::element::ptr& parent,
                                 const litehtml::element::ptr& child) {
  StyleReadCache::Invalidate();
  if (parent && child) parent->removeChild(child);
}

// Replaces the whole list without matching sheets or initialising anything, and boxes keep the
// style they have. Only text can be styled here, when style_text asks for it.
void LayoutDocument::SetChildren(const litehtml::element::ptr& parent,
                                 const litehtml::elements_vector& children,
                                 bool style_text) {
  auto tag = std::dynamic_pointer_cast<litehtml::html_tag>(parent);
  if (!tag) return;
  StyleReadCache::Invalidate();
  tag->children() = children;
  for (const auto& child : children) {
    LayoutBox* box = LayoutBox::From(child.get());
    // Compared before the new parent is set, as the two would always be equal afterwards. A box
    // that stays under its parent keeps its placement.
    if (child->parent() != parent && box) box->ResetPlacement();
    child->parent(parent);
    if (!box && style_text) child->parse_styles(false);
  }
}

// Returns whether anything was restyled, which tells the caller that the last layout may be out of
// date.
bool LayoutDocument::UpdatePseudoClassStyles() {
  if (!document_) return false;
  StyleCascade::Scope cascade_scope(cascade_.get());
  // The outermost elements whose match changed: styling one styles its
  // subtree.
  std::vector<litehtml::element::ptr> changed;
  std::vector<litehtml::element::ptr> stack{document_->root()};
  while (!stack.empty()) {
    litehtml::element::ptr el = stack.back();
    stack.pop_back();
    LayoutBox* box = LayoutBox::From(el.get());
    if (box && box->PseudoClassMatchChanged()) {
      changed.push_back(el);
      // Not searched further: restyling this element covers its subtree, so the list never holds
      // one element inside another.
      continue;
    }
    for (size_t i = el->get_children_count(); i-- > 0;)
      stack.push_back(el->get_child(static_cast<int>(i)));
  }
  for (const auto& el : changed) Restyle(el);
  return !changed.empty();
}

// Returns the elements it restyled. The parents must not be null, since their children are read
// without a test.
std::vector<litehtml::element::ptr> LayoutDocument::RestyleForChangedChildren(
    const std::vector<litehtml::element::ptr>& parents) {
  std::vector<litehtml::element::ptr> changed;
  // Without a cascade, or without selectors that depend on such state, a change of children cannot
  // alter a match here.
  if (!cascade_ || !cascade_->has_dynamic_selectors()) return changed;
  StyleCascade::Scope scope(cascade_.get());
  std::unordered_set<const litehtml::element*> seen;
  auto check = [&](const litehtml::element::ptr& el) {
    // Parents close together share ancestors, so each element is examined once.
    if (!seen.insert(el.get()).second) return;
    LayoutBox* box = LayoutBox::From(el.get());
    if (box && box->PseudoClassMatchChanged()) changed.push_back(el);
  };
  for (const auto& parent : parents) {
    // Goes upwards from the parent and then over its direct children, because a change in the list
    // can alter matches of ancestors and of siblings.
    for (auto el = parent; el; el = el->parent()) check(el);
    for (size_t i = 0; i < parent->get_children_count(); ++i)
      check(parent->get_child(static_cast<int>(i)));
  }
  // Styling one styles its subtree: the outermost do.
  std::unordered_set<const litehtml::element*> marked;
  for (const auto& el : changed) marked.insert(el.get());
  std::vector<litehtml::element::ptr> outermost;
  for (const auto& el : changed) {
    bool inside = false;
    // An inner element may be found before the outer one, so nesting is tested once all are known.
    // If an item and then its list changed, both are marked and only the list is kept.
    for (auto p = el->parent(); p && !inside; p = p->parent())
      inside = marked.count(p.get()) != 0;
    if (!inside) outermost.push_back(el);
  }
  for (const auto& el : outermost) Restyle(el);
  return outermost;
}

// A null value removes the attribute, while an empty string sets it to empty. Text is ignored.
void LayoutDocument::SetAttribute(const litehtml::element::ptr& el,
                                  const std::string& name, const char* value) {
  LayoutBox* box = LayoutBox::From(el.get());
  if (!box) return;
  if (value) {
    el->set_attr(name.c_str(), value);
  } else {
    box->RemoveAttribute(name);
  }
  // Selectors may test any attribute; restyling one subtree is cheap
  // next to the whole document.
  Restyle(el);
}

bool LayoutDocument::ScrollAt(int x, int y, int dx, int dy,
                              litehtml::element::ptr* scrolled) {
  return ScrollFrom(HitTest(x, y), dx, dy, scrolled);
}

// Tries scroll containers from the inside out. One that cannot move any further passes the scroll
// on, so a list at its end lets the box around it scroll, and the document comes last. A true
// result with scrolled left null means that the document moved.
bool LayoutDocument::ScrollFrom(const litehtml::element::ptr& from, int dx,
                                int dy, litehtml::element::ptr* scrolled) {
  if (scrolled) scrolled->reset();
  for (auto el = from; el; el = el->parent()) {
    LayoutBox* box = LayoutBox::From(el.get());
    if (!box || !box->IsScrollContainer()) continue;
    if (box->SetScroll(box->scroll_left() + dx, box->scroll_top() + dy)) {
      if (scrolled) *scrolled = el;
      return true;
    }
  }
  return SetScroll(scroll_x_ + dx, scroll_y_ + dy);
}

litehtml::element::ptr LayoutDocument::root() const {
  return document_ ? document_->root() : nullptr;
}

// Tells the engine's own media queries about the new size; the cascade's conditions are brought up
// to date by the next Layout.
void LayoutDocument::SetViewportSize(int width, int height) {
  container_.SetViewportSize(width, height);
  if (document_) document_->media_changed();
}

// Styles have to be settled before rendering, as render measures with them, and the scroll offset
// is fitted last, when the new document size is known.
void LayoutDocument::Layout() {
  if (!document_) return;
  // The author cascade's media conditions follow the viewport and the
  // user's settings.
  if (cascade_ && cascade_->SetMediaValues(media_values())) Restyle(root());
  container_.BeginLayoutPass();
  StyleReadCache::Scope reads;
  document_->render(container_.viewport_width());
  // The page may have become shorter: the same offset is set again so that it is clamped to the
  // new size.
  SetScroll(scroll_x_, scroll_y_);
}

int LayoutDocument::document_width() const {
  return document_ ? document_->width() : 0;
}

int LayoutDocument::document_height() const {
  return document_ ? document_->height() : 0;
}

// With a document 1000 high and a viewport of 600, y 500 becomes 400. The inner max keeps the
// upper bound from going negative when the page is smaller than the viewport, which std::clamp
// does not permit.
bool LayoutDocument::SetScroll(int x, int y) {
  x = std::clamp(x, 0, std::max(0, document_width() - viewport_width()));
  y = std::clamp(y, 0, std::max(0, document_height() - viewport_height()));
  bool changed = x != scroll_x_ || y != scroll_y_;
  scroll_x_ = x;
  scroll_y_ = y;
  container_.set_document_scroll(x, y);
  return changed;
}

void LayoutDocument::Paint(cairo_t* cr, const litehtml::position& clip,
                           bool paint_canvas) {
  cairo_save(cr);
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr);
  // The canvas under the page.
  if (paint_canvas) {
    // When paint_canvas is false, the surface keeps what it had wherever the page draws nothing.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  if (document_) {
    StyleReadCache::Scope reads;
    // The engine hands the cairo context back to the container's drawing calls as an opaque
    // handle. The negative offset moves the page up and left by the scroll.
    document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), -scroll_x_,
                    -scroll_y_, &clip);
    int vw = viewport_width(), vh = viewport_height();
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    if (document_height() > vh && vh > 0) {
      // The thumb's share of the track is the viewport's share of the page, but at least 16. A
      // viewport of 600 on a page of 2400 gives 150; scrolled by 900 of the possible 1800, it sits
      // at 450 * 900 / 1800 = 225.
      double len = std::max(16.0, vh * double(vh) / document_height());
      double pos = (vh - len) * scroll_y_ /
                   std::max(1, document_height() - vh);
      cairo_rectangle(cr, vw - 7, pos, 6, len);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

// Takes viewport coordinates and adds the scroll offset to search in document coordinates. A point
// that hits nothing belongs to the root, so null means there is no document.
litehtml::element::ptr LayoutDocument::HitTest(int x, int y) const {
  litehtml::element::ptr r = root();
  if (!r) return nullptr;
  auto found = Hit(r, 0, 0, x + scroll_x_, y + scroll_y_, scroll_x_, scroll_y_);
  return ElementOf(found ? found : r);
}

namespace {

// Where the children of `el`'s parent chain place `el` from: the origin
// of its parent's content box in document coordinates.
void OriginOf(const litehtml::element& el, bool scrolled, int scroll_x,
              int scroll_y, int* x, int* y, bool* fixed) {
  *x = *y = 0;
  std::vector<litehtml::element::ptr> chain;
  for (auto p = el.parent(); p; p = p->parent()) chain.push_back(p);
  *fixed = IsFixed(el);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const litehtml::position& pos = (*it)->get_position();
    *x += pos.x;
    *y += pos.y;
    // Without scrolled, the sum is the place given by layout alone, free of scroll offsets and
    // sticky shifts.
    if (LayoutBox* box = LayoutBox::From(it->get()); box && scrolled) {
      *x -= box->scroll_left();
      *y -= box->scroll_top();
      AddStickyShift(**it, x, y);
    }
    *fixed = *fixed || IsFixed(**it);
  }
  // Added once, however many boxes of the chain are fixed.
  if (*fixed && scrolled) {
    *x += scroll_x;
    *y += scroll_y;
  }
}

}  // namespace

// Gives one rectangle per line piece of an inline element, in document coordinates, and a single
// border box for anything else.
std::vector<litehtml::position> LayoutDocument::Fragments(
    const litehtml::element& el) const {
  int x, y;
  bool fixed;
  OriginOf(el, true, scroll_x_, scroll_y_, &x, &y, &fixed);
  auto& self = const_cast<litehtml::element&>(el);
  std::vector<litehtml::position> out;
  if (IsInline(self) && LayoutBox::From(&el)) {
    litehtml::position::vector boxes;
    self.get_inline_boxes(boxes);
    for (litehtml::position b : boxes) {
      b.x += x;
      b.y += y;
      out.push_back(b);
    }
  }
  // Also serves inline elements without any pieces, so the result is never empty.
  if (out.empty()) out.push_back(BorderBoxAt(self, x, y));
  // Transformed boxes (this one and those around it) give the bounds of
  // where they drew it.
  for (const litehtml::element* e = &el; e; e = e->parent().get()) {
    // Goes from the element outwards, because an outer transform acts on what the inner ones have
    // already produced.
    LayoutBox* box = LayoutBox::From(e);
    if (!box || !box->paint_effects() || !box->paint_effects()->has_transform())
      continue;
    // BorderBox leaves transforms out, so this is the untransformed box that TransformRect takes
    // as its reference.
    litehtml::position border = BorderBox(*e);
    for (litehtml::position& f : out) f = TransformRect(*e, border, f);
  }
  return out;
}

litehtml::position LayoutDocument::BorderBox(const litehtml::element& el,
                                             bool scrolled) const {
  int x, y;
  bool fixed;
  OriginOf(el, scrolled, scroll_x_, scroll_y_, &x, &y, &fixed);
  // OriginOf covers the ancestors only, so the element's own shift is added here.
  if (scrolled) AddStickyShift(el, &x, &y);
  auto& self = const_cast<litehtml::element&>(el);
  if (IsInline(self) && LayoutBox::From(&el)) {
    // An inline box is the union of its fragments on the lines.
    litehtml::position::vector boxes;
    self.get_inline_boxes(boxes);
    if (!boxes.empty()) {
      // Pieces at x 200 to 300 on a first line and 0 to 50 on a second, each 20 high, give a box
      // 300 wide and 40 high. It also covers space the text does not fill, which Fragments leaves
      // out.
      int l = boxes[0].x, t = boxes[0].y, r = boxes[0].right(),
          b = boxes[0].bottom();
      for (const auto& f : boxes) {
        l = std::min(l, f.x);
        t = std::min(t, f.y);
        r = std::max(r, f.right());
        b = std::max(b, f.bottom());
      }
      return litehtml::position(l + x, t + y, r - l, b - t);
    }
  }
  return BorderBoxAt(self, x, y);
}

}  // namespace blink
