#ifndef BLINK_RENDERER_CORE_LAYOUT_LAYOUT_DOCUMENT_H_
#define BLINK_RENDERER_CORE_LAYOUT_LAYOUT_DOCUMENT_H_

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/core/layout/selector_index.h"
#include "blink/renderer/core/layout/style_cascade.h"

namespace blink {

// The layout of one page: the engine's document with our container, its
// geometry in document coordinates, painting and hit testing.
class LayoutDocument {
 public:
  explicit LayoutDocument(PageContainerClient* client = nullptr);
  LayoutDocument(const LayoutDocument&) = delete;
  LayoutDocument& operator=(const LayoutDocument&) = delete;
  ~LayoutDocument();

  // Replaces the document with one parsed from `html` (pages without a
  // document model of their own, and tests).
  void LoadHtml(const std::string& html, const std::string& base_url = "");

  // Adds an author style sheet (a <style> or a linked sheet's text).
  void AddStyleSheet(const std::string& css, const std::string& base_url,
                     const std::string& media = "");
  // Forgets the author style sheets (before adding them again in order).
  void ClearStyleSheets();
  // The sheets of the shadow trees whose <style> texts have `key`
  // (shared by every tree with the same texts), already rewritten for
  // their :host and ::slotted rules. Kept once added.
  bool HasScopedStyleSheet(const std::string& key) const {
    return scoped_.count(key) != 0;
  }
  void AddScopedStyleSheet(const std::string& key, const std::string& css,
                           const std::string& base_url);
  size_t scoped_style_sheet_count() const { return scoped_.size(); }
  void ClearScopedStyleSheets() { scoped_.clear(); }
  // Styles `el` and its subtree afresh, for changed classes, ids,
  // attributes or style sheets. Layout must follow.
  void Restyle(const litehtml::element::ptr& el);
  // The same for each of `elements` (those inside another once, with it),
  // the sheets applied to all of them before any is styled.
  void RestyleSubtrees(const std::vector<litehtml::element::ptr>& elements);
  // After only custom properties `names` of `el`'s own declarations
  // changed: styles `el` alone again, then the elements of its subtree
  // that read them (each with its subtree). Returns whether any of them
  // reads one for layout (false: only painting changed).
  bool RestyleForCustomProperties(const litehtml::element::ptr& el,
                                  const std::vector<std::string>& names);

  // Building the layout tree from a document model, node by node (the
  // mirror of its elements and text). Starts an empty document whose
  // root stands for the model's root element.
  void CreateEmpty(const std::string& base_url = "");
  // The document model's elements are linked to ours: the author sheets
  // then cascade by our own rules, matched against the model's elements.
  // Until the next document.
  void UseAuthorCascade() { use_cascade_ = true; }
  // A new element of ours for `tag` (lower case), not yet in the tree.
  // An `inert` one keeps the tag's name for selectors but none of the
  // engine's behaviour for it (a <style> whose sheet the model reads).
  litehtml::element::ptr CreateElement(const std::string& tag,
                                       const litehtml::string_map& attributes,
                                       bool inert = false);
  // The engine's elements for one text node: a word or a run of spaces
  // each, as lines break only between them.
  litehtml::elements_vector CreateText(const std::string& text);
  // Inserts `children` into `parent` before `before` (at the end when
  // null) and styles them. Refuses (false) below kMaxDepth: deeper
  // content is not laid out, as the engine's layout is recursive.
  bool InsertChildren(const litehtml::element::ptr& parent,
                      const litehtml::element::ptr& before,
                      const litehtml::elements_vector& children);
  void RemoveChild(const litehtml::element::ptr& parent,
                   const litehtml::element::ptr& child);
  // Replaces the children of `parent` by `children` (in that order),
  // without styling them. Text pieces take their parent's style, unless
  // `style_text` is false (the parent is styled with its subtree next).
  void SetChildren(const litehtml::element::ptr& parent,
                   const litehtml::elements_vector& children,
                   bool style_text = true);
  // After the children of `el` changed, or its display did: the engine
  // builds a table's grid once, so the table around `el` (or `el`
  // itself) is set up again.
  void InitAfterChange(const litehtml::element::ptr& el);
  // Styles afresh the elements whose matching depends on a pseudo-class
  // that changed (after set_pseudo_class). Returns whether any did.
  bool UpdatePseudoClassStyles();
  // After the children of `parents` changed: styles afresh the elements
  // whose author rules match differently now (the parents and their
  // ancestors for :has() and :empty, the children for :last-child and
  // sibling combinators). Gives those restyled.
  std::vector<litehtml::element::ptr> RestyleForChangedChildren(
      const std::vector<litehtml::element::ptr>& parents);
  // Sets (or, with null `value`, removes) an attribute; a class, id or
  // style change restyles the element's subtree.
  void SetAttribute(const litehtml::element::ptr& el, const std::string& name,
                    const char* value);
  static int Depth(const litehtml::element& el);
  static constexpr int kMaxDepth = 512;

  // Scrolls by (dx, dy) the innermost scroll container under the viewport
  // point that can still move that way, then the document. Returns
  // whether anything moved; `scrolled` (when given) is set to the
  // container that did, null for the document.
  bool ScrollAt(int x, int y, int dx, int dy,
                litehtml::element::ptr* scrolled = nullptr);
  // The same from the element `from` outwards.
  bool ScrollFrom(const litehtml::element::ptr& from, int dx, int dy,
                  litehtml::element::ptr* scrolled = nullptr);

  void SetViewportSize(int width, int height);
  // What media queries are answered from, now.
  MediaValues media_values() const;
  void SetPrefersDarkColorScheme(bool dark) { prefers_dark_ = dark; }
  void SetPrefersReducedMotion(bool reduce) { prefers_reduced_motion_ = reduce; }
  int viewport_width() const { return container_.viewport_width(); }
  int viewport_height() const { return container_.viewport_height(); }

  // Lays the whole document out at the viewport's width.
  void Layout();
  int document_width() const;
  int document_height() const;

  // The document's own scroll offset, clamped to its extents.
  bool SetScroll(int x, int y);
  int scroll_x() const { return scroll_x_; }
  int scroll_y() const { return scroll_y_; }

  // Paints the part of the viewport inside `clip` (viewport coordinates)
  // onto `cr`, whose origin is the viewport's top left corner. The canvas
  // under the page is white, or left as it is (an iframe's document shows
  // its parent through).
  void Paint(cairo_t* cr, const litehtml::position& clip,
             bool paint_canvas = true);

  // The innermost element at the viewport point, or null outside every
  // element. Text hits give their element.
  litehtml::element::ptr HitTest(int x, int y) const;

  // The border box of `el` in document coordinates (scroll offsets of
  // the boxes around it taken into account; fixed boxes move with the
  // document's scroll offset). Without `scrolled`, where layout put it:
  // as if nothing around it were scrolled.
  litehtml::position BorderBox(const litehtml::element& el,
                               bool scrolled = true) const;
  // The border boxes of the line fragments of an inline `el`, or its
  // border box, in document coordinates.
  std::vector<litehtml::position> Fragments(const litehtml::element& el) const;

  litehtml::document* document() const { return document_.get(); }
  const std::shared_ptr<litehtml::document>& shared_document() const {
    return document_;
  }
  litehtml::element::ptr root() const;
  PageContainer* container() { return &container_; }
  const PageContainer* container() const { return &container_; }
  litehtml::context* context() { return &context_; }

 private:
  // Clears the used styles of `el`'s subtree (into `subtree`, parents
  // first) and applies every sheet to it.
  void ApplyStyleSheets(const litehtml::element::ptr& el,
                        std::vector<litehtml::element::ptr>* subtree);

  PageContainer container_;
  litehtml::context context_;
  std::shared_ptr<litehtml::document> document_;
  litehtml::css author_css_;
  struct Scoped {
    litehtml::css css;
    ScopedSheet scoped;
  };
  std::map<std::string, std::unique_ptr<Scoped>> scoped_;
  // Made when styling first needs them, after the sheets change.
  std::unique_ptr<SelectorIndex> master_index_;
  std::unique_ptr<SelectorIndex> author_index_;
  int scroll_x_ = 0;
  int scroll_y_ = 0;
  // Some sheet added since the last clearing has @font-face rules.
  bool web_font_rules_ = false;
  // A document built from a document model is styled by our cascade of
  // its author sheets (made when styling first needs it).
  bool use_cascade_ = false;
  struct AuthorSheet {
    std::string css;
    std::string base_url;
    std::string media;
  };
  std::vector<AuthorSheet> author_sheets_;
  std::unique_ptr<StyleCascade> cascade_;
  bool prefers_dark_ = false;
  bool prefers_reduced_motion_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_LAYOUT_DOCUMENT_H_
