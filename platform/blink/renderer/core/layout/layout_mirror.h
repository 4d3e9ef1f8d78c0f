#ifndef BLINK_RENDERER_CORE_LAYOUT_LAYOUT_MIRROR_H_
#define BLINK_RENDERER_CORE_LAYOUT_LAYOUT_MIRROR_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/layout/layout_document.h"

namespace blink {

class ContainerNode;
class Document;
class Element;
class Node;
class Text;
class ShadowRoot;

// Keeps a LayoutDocument in step with a document of the model: one of our
// litehtml elements per element (held by the element's layout slot) and
// the words and spaces of each text node, created, moved, removed and
// restyled from the model's dirty marks when Update() runs. Only what
// changed is styled again: new and moved subtrees, elements whose
// attributes changed, and elements whose pseudo-class matches changed
// (:hover, :focus, :active, :checked, :disabled...).
class LayoutMirror {
 public:
  // What the mirror needs of the world: the author style sheets of the
  // document, in document order.
  class Client {
   public:
    struct Sheet {
      std::string text;
      std::string base_url;
      std::string media;
    };
    virtual ~Client() = default;
    virtual std::vector<Sheet> CollectStyleSheets(Document& document) = 0;
  };

  LayoutMirror(LayoutDocument& layout, Client* client);
  LayoutMirror(const LayoutMirror&) = delete;
  LayoutMirror& operator=(const LayoutMirror&) = delete;
  // Gives back the layout slots of the document's elements.
  ~LayoutMirror();

  // Mirrors `document` from now on (null: none); built at the next Update.
  void SetDocument(Document* document);
  Document* document() const { return document_.get(); }
  // The style sheets changed (read again at the next Update).
  void StyleSheetsChanged() { sheets_dirty_ = true; }
  // Brings the layout tree up to date. Returns whether anything changed.
  bool Update();

  // The litehtml element of `element` (null when it is not laid out:
  // not in the document, or nested too deep).
  litehtml::element::ptr BoxOf(const Element& element) const;
  // The model's element for a litehtml element of ours, or null.
  static Element* ElementOf(const litehtml::element* el);

  // How many subtrees the last Update styled afresh (an element with all
  // below it counts once).
  size_t restyled_subtrees() const { return restyled_count_; }
  // Whether all the last Update changed was what paints, not where boxes
  // go (opacity, transforms, filters... in style attributes): the layout
  // stands as it is.
  bool paint_only_update() const { return paint_only_; }

  // Marks the words and spaces the document's selection covers, for
  // painting (after Update).
  void MarkSelection();
  // The boxes (document coordinates) of code units [from, to) of `text`,
  // one per line it spans.
  std::vector<litehtml::position> TextRects(const Text& text, unsigned from,
                                            unsigned to) const;
  // The text position nearest to a point (document coordinates) in the
  // text of `element`: false when it holds no laid out text.
  bool TextPositionIn(const Element& element, int x, int y, Node** node,
                      unsigned* offset) const;

 private:
  class Slot;
  Slot* SlotOf(const Element& element) const;
  // Calls `visit` with each word or space piece of code units [from, to)
  // of `text` and the bytes of the piece's text they cover.
  void ForEachPieceOf(
      const Text& text, unsigned from, unsigned to,
      const std::function<void(const litehtml::element::ptr&, size_t, size_t)>&
          visit) const;
  Slot* CreateSlot(Element& element);
  void Rebuild();
  void ReleaseSlots();
  // `paint_only` (when given) tells whether only declarations that do not
  // move boxes changed.
  bool SyncAttributes(Element& element, Slot& slot,
                      bool* paint_only = nullptr,
                      std::vector<std::string>* custom_only = nullptr);
  bool SyncPseudoClasses(Element& element, Slot& slot);
  // `style_text`: whether new text is styled here (false when the
  // element is styled with its subtree anyway).
  bool SyncChildren(Element& element, Slot& slot, bool style_text,
                    std::vector<litehtml::element::ptr>* restyle);
  // The children `element` is laid out with: its shadow tree's when it
  // hosts one, with each <slot> there replaced by the host's children
  // assigned to it (or by its own when none are).
  void FlatChildren(Element& element, std::vector<Node*>* out);
  void AppendFlat(Node& node, std::vector<Node*>* out, int depth);
  Element* FirstSlotNamed(ShadowRoot& root, const std::string& name);
  // The key of the sheets of `root` (its <style> texts), added to the
  // layout when new.
  std::string ShadowKeyOf(ShadowRoot& root);
  // The scope and the :host and ::slotted classes of `element`'s box.
  bool SyncScope(Element& element, Slot& slot);

  LayoutDocument& layout_;
  Client* client_;
  // Held, so that its tree outlives the slots made for it.
  scoped_refptr<Document> document_;
  // Which build of the layout tree a slot belongs to: slots of an earlier
  // one (another document, a replaced root) are made afresh.
  uint64_t build_id_ = 0;
  Element* root_element_ = nullptr;
  bool needs_rebuild_ = true;
  bool sheets_dirty_ = true;
  size_t restyled_count_ = 0;
  bool paint_only_ = false;
  // Per Update: the first slot of each name in each shadow tree.
  std::map<const ShadowRoot*, std::map<std::string, Element*>> slots_;
  std::map<const ShadowRoot*, std::string> shadow_keys_;
  // The element whose ancestors match :focus-within.
  scoped_refptr<Element> focus_within_;
  // The pieces MarkSelection marked last.
  std::vector<std::weak_ptr<litehtml::element>> selected_pieces_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_LAYOUT_MIRROR_H_
