/*
 * Keeps a tree of litehtml boxes in step with a DOM document, shadow trees and slots flattened,
 * and maps both ways between text offsets and painted positions. Each mirrored element carries a
 * Slot that remembers what its box was last given, so Update compares the live DOM with that
 * memory and touches only what differs. Update first brings sheets and focus flags up to date,
 * then walks the marked elements collecting boxes to restyle, and only afterwards restyles them
 * and sets changed shapes up again. Slots carry the number of the build that made them, so those
 * of a former build or of another mirror count as absent. The selection and hit-testing methods
 * read the text runs stored by the last Update, so they depend on it having run since the DOM
 * changed.
 */
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/layout/layout_mirror.h"

#include <glib.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <unordered_set>
#include <utility>

#include "blink/renderer/core/css/cssom/css_style_sheet.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/html/forms/validity_state.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/html/canvas/html_canvas_element.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/inline_svg.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/paint_effects.h"
#include "blink/renderer/core/layout/selectable_text.h"
#include "blink/renderer/core/layout/var_dependencies.h"

namespace blink {

namespace {

// How many shadow-tree sheets a layout keeps before starting afresh.
constexpr size_t kMaxScopedSheets = 256;

// Every build of every mirror gets its own number, so a slot made for
// another document's layout is never taken for one of ours.
uint64_t NextBuildId() {
  // Atomic, so mirrors building at the same moment on different threads still get different
  // numbers.
  static std::atomic<uint64_t> next{1};
  return next++;
}

// Elements whose children are not laid out: their content is data (a
// script, a sheet, a template), or what is painted is the control's value.
bool LaysOutChildren(const Element& element) {
  // The element itself still gets a box, attributes and styles; Update just stops before mirroring
  // its children.
  return !(element.HasTagName("script") || element.HasTagName("style") ||
           element.HasTagName("template") || element.HasTagName("textarea") ||
           element.HasTagName("iframe") || element.HasTagName("noscript") ||
           element.HasTagName("canvas") || IsSvgRoot(element));
}

// An <svg> subtree has no boxes: a change in it repaints the svg, and its
// dirty marks are cleared here so that the next change marks the svg again.
void ClearSubtreeMarks(Element& root) {
  // The root's own mark is left alone here, as Update has cleared it by the time it calls this.
  for (Node* n = root.firstChild(); n; n = n->NextInPreOrder(&root))
    n->ClearNeedsStyleRecalc();
}

// Elements mirrored without the engine's behaviour for their tag.
bool IsInert(const Element& element) {
  return element.HasTagName("script") || element.HasTagName("style");
}

// The bits kept in Slot::pseudo_classes. They are separate from the DOM's state flags because some
// come from form state instead. A new bit needs both a row in kPseudoClasses and a line in
// PseudoClassesOf: without the row its change would be recorded but not passed to the box.
enum PseudoClass : unsigned {
  kHover = 1 << 0,
  kActive = 1 << 1,
  kFocus = 1 << 2,
  kFocusWithin = 1 << 3,
  kFocusVisible = 1 << 4,
  kChecked = 1 << 5,
  kDisabled = 1 << 6,
  kIndeterminate = 1 << 7,
  kValid = 1 << 8,
  kInvalid = 1 << 9,
  kUserInvalid = 1 << 10,
  kFullscreen = 1 << 11,
};

constexpr std::pair<PseudoClass, const char*> kPseudoClasses[] = {
    {kHover, "hover"},           {kActive, "active"},
    {kFocus, "focus"},           {kFocusWithin, "focus-within"},
    {kFocusVisible, "focus-visible"}, {kChecked, "checked"},
    {kDisabled, "disabled"}, {kIndeterminate, "indeterminate"},
    {kValid, "valid"}, {kInvalid, "invalid"}, {kUserInvalid, "user-invalid"},
    {kFullscreen, "fullscreen"},
};

// Works the whole set out afresh from the element's live state; SyncPseudoClasses finds what
// flipped by comparing it with the set last given to the box.
unsigned PseudoClassesOf(const Element& element) {
  unsigned flags = element.state_flags();
  unsigned out = 0;
  if (flags & kStateHover) out |= kHover;
  if (flags & kStateActive) out |= kActive;
  if (flags & kStateFocus) out |= kFocus;
  if (flags & kStateFocusWithin) out |= kFocusWithin;
  if (flags & kStateFocusVisible) out |= kFocusVisible;
  if (flags & kStateFullscreen) out |= kFullscreen;
  if (element.IsChecked()) out |= kChecked;
  if (element.IsDisabledFormControl()) out |= kDisabled;
  if (MatchesValidityPseudo(element, ValidityPseudo::kValid)) out |= kValid;
  if (MatchesValidityPseudo(element, ValidityPseudo::kInvalid)) out |= kInvalid;
  if (MatchesValidityPseudo(element, ValidityPseudo::kUserInvalid))
    out |= kUserInvalid;
  // For inputs only a checkbox can be indeterminate here, whatever its flag says for other types.
  // ControlIndeterminate applies the same rule for the painter, so the two must change together.
  if (element.HasTagName("input")) {
    const auto& input = static_cast<const HTMLInputElement&>(element);
    if (input.indeterminate() && input.type() == "checkbox")
      out |= kIndeterminate;
  } else if (element.HasTagName("progress") &&
             !element.FastHasAttribute("value")) {
    // A progress element without a value attribute has no known progress, which is what the
    // pseudo-class stands for.
    out |= kIndeterminate;
  }
  return out;
}

// Elements of the layout tree, to tell the outermost of them.
class ElementSet {
 public:
  // The pointers are kept for comparison only and do not keep the elements alive.
  explicit ElementSet(const std::vector<litehtml::element::ptr>& elements) {
    for (const auto& el : elements) set_.insert(el.get());
  }
  // Starts at the parent, so an element in the set does not count as its own ancestor and the
  // outermost ones are still handled.
  bool HasAncestorOf(const litehtml::element& el) const {
    for (auto p = el.parent(); p; p = p->parent()) {
      if (set_.count(p.get())) return true;
    }
    return false;
  }

 private:
  std::unordered_set<const litehtml::element*> set_;
};

// Counts the root as attached to itself and gives false for a null box. Boxes collected during an
// update may have left the tree before they are used, which is why callers ask first.
bool IsAttached(const litehtml::element::ptr& box,
                const litehtml::element::ptr& root) {
  for (auto e = box; e; e = e->parent()) {
    if (e == root) return true;
  }
  return false;
}

// The attributes the element's box gets: its own, but an image shows the
// source chosen from its srcset or <picture>, at the size its density gives.
std::vector<std::pair<std::string, std::string>> MirroredAttributes(
    const Element& element) {
  // A copy: the changes made to it below for images reach the box but not the DOM element's own
  // attributes.
  std::vector<std::pair<std::string, std::string>> out;
  for (const Attribute& a : element.attributes_vector())
    out.emplace_back(a.QualifiedName(), a.value);
  if (!element.HasTagName("img")) return out;
  const auto& image = static_cast<const HTMLImageElement&>(element);
  if (image.currentSrc().empty()) {
    // Not chosen yet: layout must not fetch the fallback meanwhile.
    if (image.ChoosesAmongCandidates()) {
      // With src gone the box has no image to ask for. Once a source is chosen, the list differs
      // from the stored one and SyncAttributes hands it over.
      out.erase(std::remove_if(out.begin(), out.end(),
                               [](const auto& a) { return a.first == "src"; }),
                out.end());
    }
    return out;
  }
  // Overwrites in place when the name exists, so the order stays the same and the index-by-index
  // comparison in SyncAttributes still lines up.
  auto set = [&out](const std::string& name, const std::string& value) {
    for (auto& [n, v] : out) {
      if (n == name) {
        v = value;
        return;
      }
    }
    out.emplace_back(name, value);
  };
  set("src", image.currentSrc());
  // A width or height from the page, even just one of them, keeps both natural sizes out. At
  // density 1, or before the image's width is known, the box is left to size itself.
  if (image.current_density() != 1 && image.naturalWidth() &&
      !element.FastHasAttribute("width") && !element.FastHasAttribute("height")) {
    set("width", std::to_string(image.naturalWidth()));
    set("height", std::to_string(image.naturalHeight()));
  }
  return out;
}

}  // namespace

// The layout slot of an element: its litehtml element, what was last given
// to it, and the live state of a form control for the painter.
class LayoutMirror::Slot final : public LayoutBoxBase,
                                 public FormControlState,
                                 public ReplacedContent {
 public:
  // The parameter has the member's name and is moved from in the initializer list, so the body
  // must say this->box: the plain name would be the emptied parameter.
  Slot(uint64_t build, Element& element, litehtml::element::ptr box)
      : build_id(build), element_(&element), box(std::move(box)) {
    if (LayoutBox* layout_box = LayoutBox::From(this->box.get())) {
      layout_box->set_dom_element(&element);
      layout_box->set_control_state(this);
      canvas_ = dynamic_cast<HTMLCanvasElement*>(&element);
      if (canvas_) layout_box->set_replaced_content(this);
    }
  }

  ~Slot() override {
    // The box may outlive the element a little (its parent lets go of it
    // at the next update): it no longer stands for anything.
    if (LayoutBox* layout_box = LayoutBox::From(box.get())) {
      // Undoes the raw pointers set in the constructor. The box is shared, so anything still
      // holding it would otherwise reach a destroyed slot or element.
      layout_box->set_dom_element(nullptr);
      layout_box->set_control_state(nullptr);
      layout_box->set_replaced_content(nullptr);
    }
  }

  // ReplacedContent (for a canvas):
  cairo_surface_t* ReplacedSurface() override {
    // canvas_ is not null here, because the slot is registered as replaced content only when the
    // cast to a canvas succeeded.
    return canvas_->ExistingBitmap();
  }
  int NaturalWidth() const override {
    return static_cast<int>(canvas_->width());
  }
  int NaturalHeight() const override {
    return static_cast<int>(canvas_->height());
  }

  // FormControlState:
  std::string ControlValue() const override {
    if (element_->HasTagName("input")) {
      auto* input = static_cast<HTMLInputElement*>(element_);
      // A file input shows names, never the made-up path of value.
      if (FileList* files = input->files()) {
        // One file gives its name, three give "3 files", and an empty list gives an empty string.
        // Inputs with no file list at all fall through to their value.
        if (files->length() == 1)
          return files->item(0)->name();
        return files->length() ? std::to_string(files->length()) + " files"
                               : std::string();
      }
      return input->value();
    }
    if (element_->HasTagName("textarea"))
      return static_cast<HTMLTextAreaElement*>(element_)->value();
    // Other elements, such as a select, have no text value here; a select is described by
    // ControlSelectedIndex.
    return std::string();
  }
  bool ControlChecked() const override { return element_->IsChecked(); }
  bool ControlFocused() const override { return element_->IsFocused(); }
  // Both selection ends are 0 for elements that are neither an input nor a textarea, which reads
  // as an empty selection.
  size_t ControlSelectionStart() const override {
    if (auto* control = TextControl()) return control->SelectionStartOffset();
    return 0;
  }
  size_t ControlSelectionEnd() const override {
    if (auto* control = TextControl()) return control->SelectionEndOffset();
    return 0;
  }
  bool ControlDisabled() const override {
    return element_->IsDisabledFormControl();
  }
  bool ControlIndeterminate() const override {
    if (!element_->HasTagName("input")) return false;
    auto* input = static_cast<HTMLInputElement*>(element_);
    return input->indeterminate() && input->type() == "checkbox";
  }
  bool ControlHovered() const override {
    return element_->state_flags() & kStateHover;
  }
  // Needs hover as well as active, so a button held down looks released while the pointer is
  // dragged off it.
  bool ControlPressed() const override {
    return (element_->state_flags() & kStateActive) &&
           (element_->state_flags() & kStateHover);
  }
  // Null when the document has no client, the client has no spell checker, or the element is not a
  // text control.
  const std::vector<std::pair<size_t, size_t>>* ControlSpellingMarkers()
      const override {
    DocumentClient* client = element_->GetDocument().client();
    SpellChecker* spelling = client ? client->GetSpellChecker() : nullptr;
    return spelling && TextControl() ? spelling->MarkersOfControl(*element_) : nullptr;
  }
  int ControlSelectedIndex() const override {
    if (element_->HasTagName("select"))
      return static_cast<HTMLSelectElement*>(element_)->selectedIndex();
    return -1;
  }

  // Compared by SlotOf with the mirror's current build number.
  const uint64_t build_id;
  // A plain pointer, as the element owns this slot through SetLayoutBox and so is there for as
  // long as the slot is attached to it.
  Element* const element_;
  HTMLCanvasElement* canvas_ = nullptr;
  const litehtml::element::ptr box;
  // Made since the last update: everything about it is still to be done.
  bool fresh = true;
  // The attributes as last given to the box, after the changes made for images; the baseline for
  // the next comparison.
  std::vector<std::pair<std::string, std::string>> attributes;
  // The PseudoClass bits last passed to the box.
  unsigned pseudo_classes = 0;
  // The pieces made for each text child, to be kept while its text stays.
  struct TextRun {
    // The first of the adjacent text nodes joined into this run. The others are found again by
    // following nextSibling, and data holds the texts of all of them.
    const Node* node;
    std::string data;
    litehtml::elements_vector pieces;
  };
  // In the order of the flat tree, which the reuse in SyncChildren relies on.
  std::vector<TextRun> runs;
  // The children as last given to the box.
  litehtml::elements_vector children;

 private:
  // Takes in every input whatever its type, so a checkbox passes too.
  HTMLFormControlElement* TextControl() const {
    if (element_->HasTagName("input") || element_->HasTagName("textarea"))
      return static_cast<HTMLFormControlElement*>(element_);
    return nullptr;
  }
};

// Builds nothing yet: the boxes are made by the first Update after SetDocument.
LayoutMirror::LayoutMirror(LayoutDocument& layout, Client* client)
    : layout_(layout), client_(client) {}

// The elements own the slots and may outlive this mirror, so the slots are taken off them here.
LayoutMirror::~LayoutMirror() {
  ReleaseSlots();
}

// Slots are released before the pointer changes, as ReleaseSlots walks document_ to find them. The
// new tree is not built until the next Update.
void LayoutMirror::SetDocument(Document* document) {
  if (document == document_.get()) return;
  ReleaseSlots();
  document_ = document;
  needs_rebuild_ = true;
}

// Null when the element has no layout box, when its box object is of another kind, or when the
// slot came from another build. A stale slot is thus treated like a missing one and replaced.
LayoutMirror::Slot* LayoutMirror::SlotOf(const Element& element) const {
  auto* slot = dynamic_cast<Slot*>(element.layout_box());
  return slot && slot->build_id == build_id_ ? slot : nullptr;
}

// Makes the box outside the tree; SyncChildren puts it in place and lists it for styling. The slot
// stays fresh until Update visits it.
LayoutMirror::Slot* LayoutMirror::CreateSlot(Element& element) {
  std::vector<std::pair<std::string, std::string>> mirrored =
      MirroredAttributes(element);
  litehtml::string_map attributes(mirrored.begin(), mirrored.end());
  // An <svg> made outside the SVG namespace (createElement("svg")) is no
  // picture: a plain box, as in browsers.
  const bool html_svg = element.localName() == "svg" && !IsSvgRoot(element);
  litehtml::element::ptr box = layout_.CreateElement(
      html_svg ? "span" : element.localName(), attributes, IsInert(element));
  // Created as a span to avoid the engine's treatment of the tag, then renamed so that selectors
  // for svg still match it.
  if (html_svg && box) box->set_tagName("svg");
  auto slot = std::make_unique<Slot>(build_id_, element, box);
  Slot* raw = slot.get();
  raw->attributes = std::move(mirrored);
  // The element takes ownership here; the raw pointer stays valid until its layout box is next
  // replaced.
  element.SetLayoutBox(std::move(slot));
  // Done before the box is first styled, so that rules of its shadow tree can match at once.
  SyncScope(element, *raw);
  return raw;
}

// Goes through shadow trees as well, and removes only slots of the current build, leaving those
// that another mirror put on the same elements.
void LayoutMirror::ReleaseSlots() {
  if (!document_) return;
  Node::ForEachShadowIncludingInclusiveDescendant(*document_, [&](Node& n) {
    if (n.IsElementNode() && SlotOf(static_cast<Element&>(n)))
      static_cast<Element&>(n).SetLayoutBox(nullptr);
  });
  root_element_ = nullptr;
}

// The order matters. Old slots go while build_id_ still has their number, since SlotOf would not
// recognise them afterwards, and the author cascade is turned on after CreateEmpty because it
// lasts only until the next document.
void LayoutMirror::Rebuild() {
  ReleaseSlots();
  build_id_ = NextBuildId();
  layout_.CreateEmpty(document_->url().spec());
  layout_.UseAuthorCascade();
  root_element_ = document_->documentElement();
  needs_rebuild_ = false;
  // The new engine document has to be given the author sheets, which Update does right after this.
  sheets_dirty_ = true;
  // A document without a root element leaves nothing to mirror. Once one is added, Update sees
  // that it differs from root_element_ and rebuilds.
  if (!root_element_) return;
  // The engine's root element stands for the model's.
  litehtml::element::ptr root = layout_.root();
  root->set_tagName(root_element_->localName().c_str());
  auto slot = std::make_unique<Slot>(build_id_, *root_element_, root);
  // This slot starts with no recorded attributes, unlike one from CreateSlot, so Update's first
  // visit finds them all new and passes them on.
  root_element_->SetLayoutBox(std::move(slot));
}

// Null for an element that is disconnected, belongs to another document or has no current slot. An
// element can also have a slot whose box is out of the tree, for example when it stopped being
// shown, and that gives null too.
litehtml::element::ptr LayoutMirror::BoxOf(const Element& element) const {
  if (!element.isConnected() || &element.GetDocument() != document_.get())
    return nullptr;
  Slot* slot = SlotOf(element);
  if (!slot || !IsAttached(slot->box, layout_.root())) return nullptr;
  return slot->box;
}

// Null also when the box's slot is gone, since the destructor of Slot clears the link.
Element* LayoutMirror::ElementOf(const litehtml::element* el) {
  LayoutBox* box = LayoutBox::From(el);
  return box ? box->dom_element() : nullptr;
}

// Returns whether anything differed. The two optional results sort the change for Update: into one
// that only affects painting, or one that only touches custom properties. They are left as they
// were when nothing changed.
bool LayoutMirror::SyncAttributes(Element& element, Slot& slot,
                                  bool* paint_only,
                                  std::vector<std::string>* custom_only) {
  std::vector<std::pair<std::string, std::string>> now =
      MirroredAttributes(element);
  if (now == slot.attributes) return false;
  if (custom_only) {
    // Only custom properties of the style attribute changed (or came with
    // a style attribute of their own): `custom_only` gets their names.
    custom_only->clear();
    // Splits off the style attribute, so the remaining attributes can be compared as a whole. A
    // missing style leaves the string empty, which lets a newly added style attribute take the
    // custom property path too.
    auto without_style = [](const auto& attributes, std::string* style) {
      std::vector<std::pair<std::string, std::string>> rest;
      for (const auto& a : attributes) {
        if (a.first == "style") *style = a.second;
        else rest.push_back(a);
      }
      return rest;
    };
    std::string style_before, style_now;
    if (without_style(slot.attributes, &style_before) !=
            without_style(now, &style_now) ||
        !DifferOnlyInCustomProperties(style_before, style_now, custom_only)) {
      // Update reads an empty list as "not just custom properties", so names gathered before the
      // comparison failed must not stay.
      custom_only->clear();
    }
  }
  if (paint_only) {
    *paint_only = now.size() == slot.attributes.size();
    // Compares by position, so every difference has to be between two style attributes at the same
    // index. Adding or removing a style attribute changes the count and is not paint-only, even if
    // it just sets a colour.
    for (size_t i = 0; i < now.size() && *paint_only; ++i) {
      if (now[i] == slot.attributes[i]) continue;
      *paint_only = now[i].first == "style" &&
                    slot.attributes[i].first == "style" &&
                    StylesDifferOnlyInPaint(slot.attributes[i].second,
                                            now[i].second);
    }
  }
  LayoutBox* box = LayoutBox::From(slot.box.get());
  // Must run before slot.attributes is overwritten. With class and id stored and only class
  // present now, id is removed here and class is set again below.
  for (const auto& [name, value] : slot.attributes) {
    bool kept = std::any_of(now.begin(), now.end(),
                            [&](const auto& a) { return a.first == name; });
    if (!kept && box) box->RemoveAttribute(name);
  }
  for (const auto& [name, value] : now) slot.box->set_attr(name.c_str(), value.c_str());
  slot.attributes = std::move(now);
  return true;
}

// Only tells the box about the flags. Styles follow when Update calls UpdatePseudoClassStyles, or
// with the first styling of a fresh element.
bool LayoutMirror::SyncPseudoClasses(Element& element, Slot& slot) {
  unsigned now = PseudoClassesOf(element);
  if (now == slot.pseudo_classes) return false;
  // Passes on just the bits that flipped: going from hover (1) to hover and active (3) sets
  // "active" alone.
  for (const auto& [flag, name] : kPseudoClasses) {
    if ((now & flag) != (slot.pseudo_classes & flag))
      slot.box->set_pseudo_class(name, (now & flag) != 0);
  }
  slot.pseudo_classes = now;
  return true;
}

Element* LayoutMirror::FirstSlotNamed(ShadowRoot& root,
                                      const std::string& name) {
  // The map is filled once per shadow root and emptied at the start of each Update, as it holds
  // plain pointers into a tree that may change in between.
  auto it = slots_.find(&root);
  if (it == slots_.end()) {
    // Creates the entry even if the tree turns out to have no slots, so such a tree is not
    // searched again during this update.
    std::map<std::string, Element*>& named = slots_[&root];
    for (Node* n = root.firstChild(); n; n = n->NextInPreOrder(&root)) {
      if (!n->IsElementNode() || !static_cast<Element*>(n)->HasTagName("slot"))
        continue;
      const std::string* slot_name =
          static_cast<Element*>(n)->FastGetAttribute("name");
      // emplace keeps the entry already there, so the first slot in tree order wins over later
      // ones of the same name. A slot without a name is filed under the empty string.
      named.emplace(slot_name ? *slot_name : std::string(),
                    static_cast<Element*>(n));
    }
    it = slots_.find(&root);
  }
  auto found = it->second.find(name);
  return found == it->second.end() ? nullptr : found->second;
}

// Appends what the node shows in the flat tree: itself, unless it is a slot element inside a
// shadow tree. The depth counts slots passed through, and past kMaxDepth the node is appended as
// it is, which ends the recursion.
void LayoutMirror::AppendFlat(Node& node, std::vector<Node*>* out, int depth) {
  auto* element = node.IsElementNode() ? static_cast<Element*>(&node) : nullptr;
  ShadowRoot* root = element ? element->ContainingShadowRoot() : nullptr;
  if (!element || !element->HasTagName("slot") || !root || !root->host() ||
      depth > LayoutDocument::kMaxDepth) {
    out->push_back(&node);
    return;
  }
  // A slot has no box of its own: what it shows stands in its place.
  element->ClearNeedsStyleRecalc();
  const std::string* own_name = element->FastGetAttribute("name");
  const std::string name = own_name ? *own_name : std::string();
  // Remembered to tell afterwards whether any assigned node was appended.
  size_t before = out->size();
  // With two slots of the same name, the host's children go to the first and the second shows its
  // fallback.
  if (FirstSlotNamed(*root, name) == element) {
    for (Node* child = root->host()->firstChild(); child;
         child = child->nextSibling()) {
      // Stays empty for text and for elements without a slot attribute, so both go to the unnamed
      // slot. Comments and other nodes are passed over.
      std::string assigned_to;
      if (child->IsElementNode()) {
        const std::string* attr =
            static_cast<Element*>(child)->FastGetAttribute("slot");
        if (attr) assigned_to = *attr;
      } else if (!child->IsTextNode()) {
        continue;
      }
      // Recursive because the host's child may itself be a slot of an outer shadow tree, whose
      // contents then stand here.
      if (assigned_to == name) AppendFlat(*child, out, depth + 1);
    }
  }
  // Text made of spaces counts as assigned too, so a host with only a line break inside does not
  // get the fallback of its unnamed slot.
  if (out->size() > before) return;
  // Nothing assigned: the slot's fallback content.
  for (Node* child = element->firstChild(); child; child = child->nextSibling())
    AppendFlat(*child, out, depth + 1);
}

// For a host the shadow tree stands in place of its own children, which appear only where a slot
// takes them in.
void LayoutMirror::FlatChildren(Element& element, std::vector<Node*>* out) {
  ContainerNode* source = &element;
  if (ShadowRoot* root = element.shadowRoot()) {
    // The shadow root is not an element and never gets onto Update's stack, so its mark is cleared
    // here.
    root->ClearNeedsStyleRecalc();
    source = root;
  }
  for (Node* child = source->firstChild(); child; child = child->nextSibling())
    AppendFlat(*child, out, 0);
}

// Gives the key under which the layout keeps the sheets of this tree, adding them when the key is
// new. Each tree's text is gathered once per update.
std::string LayoutMirror::ShadowKeyOf(ShadowRoot& root) {
  auto known = shadow_keys_.find(&root);
  if (known != shadow_keys_.end()) return known->second;
  std::string text = AdoptedStyleSheets::ShadowTreeText(root);
  // Trees with the same sheets share them (every instance of a component).
  char key[48];
  // Hash and byte count in hexadecimal: a text of 255 bytes gives a key ending in "-ff". With
  // 64-bit sizes that is at most 33 characters and the terminator, so 48 suffice.
  snprintf(key, sizeof(key), "%zx-%zx", std::hash<std::string>()(text),
           text.size());
  // A tree without sheets still gets a key, so its elements have a scope, but no sheet is added
  // for it.
  if (!text.empty() && !layout_.HasScopedStyleSheet(key)) {
    // Their values in the engine's forms, as the document's sheets have
    // them.
    layout_.AddScopedStyleSheet(key,
                                RewriteShadowSelectors(
                                    RewriteStyleSheetValues(text), key),
                                document_->url().spec());
  }
  shadow_keys_[&root] = key;
  return key;
}

// Gives the box the key of the shadow tree the element is in, and marker classes for the :host and
// ::slotted rules of other trees. Returns whether either changed, in which case its styles must be
// worked out again.
bool LayoutMirror::SyncScope(Element& element, Slot& slot) {
  LayoutBox* box = LayoutBox::From(slot.box.get());
  if (!box) return false;
  ShadowRoot* scope = element.ContainingShadowRoot();
  std::string key = scope ? ShadowKeyOf(*scope) : std::string();
  std::vector<std::string> classes;
  if (ShadowRoot* own = element.shadowRoot())
    classes.push_back(HostClass(ShadowKeyOf(*own)));
  // Looks at the direct parent only, so deeper descendants of a host get no slotted class.
  if (Node* parent = element.parentNode(); parent && parent->IsElementNode()) {
    if (ShadowRoot* around = static_cast<Element*>(parent)->shadowRoot())
      classes.push_back(SlottedClass(ShadowKeyOf(*around)));
  }
  // The classes are always added in the same order, host before slotted, so comparing the lists is
  // enough.
  if (key == box->scope_key() && classes == box->extra_classes()) return false;
  box->set_scope_key(key);
  box->set_extra_classes(std::move(classes));
  return true;
}

// Makes the box's children match the flat tree and returns whether the list changed. Boxes that
// are new or came from another parent are added to restyle, not styled here, since the tree is
// still being rearranged.
bool LayoutMirror::SyncChildren(Element& element, Slot& slot, bool style_text,
                                std::vector<litehtml::element::ptr>* restyle) {
  litehtml::elements_vector wanted;
  std::vector<Slot::TextRun> runs;
  size_t next_run = 0;
  std::vector<Node*> flat;
  FlatChildren(element, &flat);
  for (size_t at = 0; at < flat.size(); ++at) {
    Node* child = flat[at];
    if (child->IsElementNode()) {
      auto& child_element = static_cast<Element&>(*child);
      Slot* child_slot = SlotOf(child_element);
      if (!child_slot) {
        child_slot = CreateSlot(child_element);
        restyle->push_back(child_slot->box);
      } else if (child_slot->box->parent() != slot.box) {
        // Moved here: what it inherits and matches may differ.
        restyle->push_back(child_slot->box);
      }
      wanted.push_back(child_slot->box);
    } else if (child->IsTextNode()) {
      // Adjacent text nodes read as one text, as a parse of the document
      // would give (a word split between them stays one word).
      Slot::TextRun run{child, static_cast<Text*>(child)->data(), {}};
      // Takes in the following text nodes, so "wo" next to "rd" becomes one run "word". The run is
      // remembered under its first node.
      while (at + 1 < flat.size() && flat[at + 1]->IsTextNode()) {
        child = flat[++at];
        run.data += static_cast<Text*>(child)->data();
      }
      // Text keeps its order: look on from the last run taken.
      for (size_t i = next_run; i < slot.runs.size(); ++i) {
        // Both the first node and the joined text must match, so an edit in any of the joined
        // nodes gives new pieces.
        if (slot.runs[i].node == run.node && slot.runs[i].data == run.data) {
          run.pieces = std::move(slot.runs[i].pieces);
          // Each search goes on after the last match. If runs A, B, C become A, C, both are
          // reused; if A, B become B, A, then B is reused and A is made anew.
          next_run = i + 1;
          break;
        }
      }
      if (run.pieces.empty()) run.pieces = layout_.CreateText(run.data);
      wanted.insert(wanted.end(), run.pieces.begin(), run.pieces.end());
      runs.push_back(std::move(run));
    }
  }
  // Has to be stored even if the children turn out equal below: the reused pieces were moved out
  // of the old runs, which are now empty.
  slot.runs = std::move(runs);
  // Compares pointers, so reused boxes and pieces in the same order count as no change and the
  // engine's tree is left alone.
  if (wanted == slot.children) return false;
  layout_.SetChildren(slot.box, wanted, style_text);
  slot.children = std::move(wanted);
  return true;
}

// Returns whether anything changed. When it did, paint_only_ tells whether the change is known to
// affect painting alone.
bool LayoutMirror::Update() {
  restyled_count_ = 0;
  paint_only_ = false;
  if (!document_) return false;
  bool changed = false;
  // Sheets of shadow trees are kept by their texts: a page that keeps
  // writing new ones would have them all kept and tried at each styling.
  if (layout_.scoped_style_sheet_count() > kMaxScopedSheets) {
    // The rebuild makes every slot anew, and in doing so adds again the sheets that are still in
    // use.
    layout_.ClearScopedStyleSheets();
    needs_rebuild_ = true;
  }
  // Changes that move boxes, besides those listed for restyling below.
  bool moved = false;
  // Also covers a root element that was replaced, added or removed since the last build.
  if (needs_rebuild_ || document_->documentElement() != root_element_) {
    Rebuild();
    changed = true;
    moved = true;
  }
  if (!root_element_) return changed;

  std::vector<litehtml::element::ptr> restyle;
  // Styled afresh without moving anything (only their paint changed).
  std::vector<litehtml::element::ptr> repaint;
  if (sheets_dirty_) {
    sheets_dirty_ = false;
    // All sheets are given again, as their order decides between rules of equal weight. The root
    // is then listed, which restyles the whole page.
    layout_.ClearStyleSheets();
    if (client_) {
      for (const Client::Sheet& sheet : client_->CollectStyleSheets(*document_))
        layout_.AddStyleSheet(sheet.text, sheet.base_url, sheet.media);
    }
    restyle.push_back(layout_.root());
    changed = true;
  }

  // :focus-within marks the focused element and its ancestors.
  Element* focused = document_->FocusedElement();
  // An element taken out of the document no longer gives its former ancestors the state.
  if (focused && !focused->isConnected()) focused = nullptr;
  // Clears the old chain before setting the new one, so shared ancestors end up set: moving
  // between two fields of a form clears the form and then sets it again. It comes before the walk,
  // which reads these flags.
  if (focused != focus_within_.get()) {
    for (Element* e = focus_within_.get(); e; e = e->parentElement())
      e->SetStateFlag(kStateFocusWithin, false);
    focus_within_ = focused;
    for (Element* e = focused; e; e = e->parentElement())
      e->SetStateFlag(kStateFocusWithin, true);
  }

  // Boxes whose setup (a table's grid, for one) has to be done again at the end.
  std::vector<litehtml::element::ptr> structure_changed;
  std::vector<litehtml::element::ptr> children_changed;
  // Elements whose style attribute changed only in custom properties.
  std::vector<std::pair<litehtml::element::ptr, std::vector<std::string>>>
      custom_changed;
  bool pseudo_changed = false;
  struct Item {
    Element* element;
    int depth;
    // Inside a host that changed: its flat tree (shadow tree and slotted
    // children) is gone through whole, since the model's marks follow the
    // tree of nodes, not the tree laid out.
    bool whole;
  };
  // Both maps are keyed by shadow roots and describe the trees as they are now. Keys left over
  // would also keep sheets dropped above from being added again.
  slots_.clear();
  shadow_keys_.clear();
  // An explicit stack, so that deep documents do not use up the call stack.
  std::vector<Item> stack{{root_element_, 0, false}};
  while (!stack.empty()) {
    auto [element, depth, whole] = stack.back();
    stack.pop_back();
    Slot* slot = SlotOf(*element);
    if (!slot) continue;
    // Copied because slot->fresh is reset further down while the children still depend on it.
    const bool fresh = slot->fresh;
    const bool self = element->NeedsStyleRecalc() || fresh;
    // Must be read before the marks are cleared on the next line.
    const bool below = element->ChildNeedsStyleRecalc() || fresh || whole;
    element->ClearNeedsStyleRecalc();
    // SyncScope stands before the test of fresh on purpose: its effect is wanted for fresh
    // elements too, which just need no entry, being styled with what they were added to. The same
    // goes for the two calls below.
    if ((self || whole) && SyncScope(*element, *slot) && !fresh) {
      restyle.push_back(slot->box);
      changed = true;
    }
    if (self) {
      changed = true;
      // A fresh element is styled with its new subtree (its text too).
      bool paint_only = false;
      std::vector<std::string> custom;
      if (SyncAttributes(*element, *slot, &paint_only, &custom) && !fresh) {
        if (!custom.empty())
          custom_changed.emplace_back(slot->box, std::move(custom));
        else
          (paint_only ? repaint : restyle).push_back(slot->box);
      }
      if (SyncPseudoClasses(*element, *slot) && !fresh)
        pseudo_changed = true;
    }
    slot->fresh = false;
    // The root is pushed without looking at its marks, so an untouched document ends here.
    if (!below && !self) continue;
    if (below && IsSvgRoot(*element)) {
      ClearSubtreeMarks(*element);
      changed = true;
      moved = true;
    }
    // An element at depth 511 still has its box, but its children get none.
    if (!LaysOutChildren(*element) ||
        depth + 1 >= LayoutDocument::kMaxDepth) {
      continue;
    }
    if (SyncChildren(*element, *slot, !fresh, &restyle)) {
      structure_changed.push_back(slot->box);
      // A fresh element was styled with its children just now.
      if (!fresh) children_changed.push_back(slot->box);
      changed = true;
    }
    // Passed down to all descendants of a host, slotted children included.
    const bool children_whole = whole || element->shadowRoot();
    // Gathered anew, as SyncChildren keeps its own list to itself; by now each element in it has a
    // slot.
    std::vector<Node*> flat;
    FlatChildren(*element, &flat);
    // Pushed in reverse so that they are popped in document order.
    for (auto it = flat.rbegin(); it != flat.rend(); ++it) {
      if (!(*it)->IsElementNode()) continue;
      auto* child_element = static_cast<Element*>(*it);
      Slot* child_slot = SlotOf(*child_element);
      // Children without marks are left out together with their subtrees, which is what keeps
      // small updates cheap.
      if (child_slot &&
          (children_whole || child_slot->fresh ||
           child_element->NeedsStyleRecalc() ||
           child_element->ChildNeedsStyleRecalc())) {
        stack.push_back({child_element, depth + 1, children_whole});
      }
    }
  }

  // Style the outermost of the elements to style (each takes its
  // subtree), then set up what changed shape.
  ElementSet marked(restyle);
  // Skips boxes inside another listed one, which are styled with it, and boxes that left the tree
  // during the walk.
  for (const auto& el : restyle) {
    if (marked.HasAncestorOf(*el) || !IsAttached(el, layout_.root())) continue;
    layout_.Restyle(el);
    ++restyled_count_;
    // Its display may have changed, which its parent's setup depends on.
    structure_changed.push_back(el->parent() ? el->parent() : el);
  }
  // Comes after the restyling above, and covers existing elements whose match depends on their
  // siblings or children, for instance by :last-child.
  for (const auto& el : layout_.RestyleForChangedChildren(children_changed)) {
    ++restyled_count_;
    structure_changed.push_back(el->parent() ? el->parent() : el);
  }
  ElementSet restyled(restyle);
  bool custom_paint_only = false;
  for (const auto& [el, names] : custom_changed) {
    if (marked.HasAncestorOf(*el) || !IsAttached(el, layout_.root())) continue;
    // True means that a changed property is read for layout, so the setup is redone. Otherwise the
    // change counts towards a paint-only update.
    if (layout_.RestyleForCustomProperties(el, names))
      structure_changed.push_back(el->parent() ? el->parent() : el);
    else
      custom_paint_only = true;
    ++restyled_count_;
  }
  // Errs on the side of layout: a changed pseudo-class alone rules paint-only out, even if no
  // style turns out to depend on it.
  paint_only_ = (!repaint.empty() || custom_paint_only) && !moved &&
                restyle.empty() && !pseudo_changed && structure_changed.empty();
  for (const auto& el : repaint) {
    if (restyled.HasAncestorOf(*el) || !IsAttached(el, layout_.root())) continue;
    layout_.Restyle(el);
  }
  // Called once for all elements, after their flags were passed to the boxes during the walk.
  if (pseudo_changed && layout_.UpdatePseudoClassStyles()) changed = true;
  // Setting an element up sets its subtree up: the outermost do.
  ElementSet to_init(structure_changed);
  std::unordered_set<const litehtml::element*> initialized;
  for (const auto& el : structure_changed) {
    // The same box is often listed many times: three restyled rows add their common parent three
    // times, and it is set up once.
    if (!initialized.insert(el.get()).second || to_init.HasAncestorOf(*el) ||
        !IsAttached(el, layout_.root())) {
      continue;
    }
    layout_.InitAfterChange(el);
  }
  return changed;
}

// Moves the selection marks to the pieces the document's selection covers now. Pieces are held
// weakly, so those dropped by an update since the last call are simply skipped.
void LayoutMirror::MarkSelection() {
  for (const auto& weak : selected_pieces_) {
    if (auto piece = weak.lock())
      if (auto* selectable = dynamic_cast<SelectablePiece*>(piece.get()))
        selectable->ClearSelected();
  }
  selected_pieces_.clear();
  DOMSelection* selection = document_ ? document_->GetSelection() : nullptr;
  Range* range = selection ? selection->range() : nullptr;
  // A range rooted elsewhere, such as in a shadow tree, marks nothing.
  if (!range || range->collapsed() || &range->Root() != document_.get())
    return;
  Node& root = range->Root();
  Node* node = range->startContainer();
  // In an element the start offset counts children: offset 2 starts at the third child. With the
  // offset after the last child, the walk starts at the next node beyond the whole element.
  if (!node->IsCharacterDataNode()) {
    Node* child = node->firstChild();
    for (unsigned i = 0; child && i < range->startOffset(); ++i)
      child = child->nextSibling();
    node = child ? child : node->NextInPreOrderSkippingChildren(&root);
  }
  for (; node; node = node->NextInPreOrder(&root)) {
    if (!range->intersectsNode(node)) {
      // A node outside the range lies either before its start, and is passed over, or at or after
      // its end, and then nothing later can be inside.
      if (CompareBoundaryPoints({node, 0}, range->End()) >= 0)
        break;
      continue;
    }
    if (!node->IsTextNode())
      continue;
    auto& text = static_cast<Text&>(*node);
    // Only the first and last text are cut. Selecting from offset 3 in "Hello" to offset 2 in
    // "world" gives 3 to 5 and 0 to 2; texts in between are taken whole.
    unsigned from = &text == range->startContainer() ? range->startOffset() : 0;
    unsigned to =
        &text == range->endContainer() ? range->endOffset() : text.length();
    ForEachPieceOf(text, from, to,
                   [&](const litehtml::element::ptr& piece, size_t begin,
                       size_t end) {
                     if (auto* selectable =
                             dynamic_cast<SelectablePiece*>(piece.get())) {
                       selectable->SetSelected(begin, end);
                       selected_pieces_.push_back(piece);
                     }
                   });
  }
}

// Calls visit for each piece that the range touches, with byte offsets within that piece. from and
// to are UTF-16 offsets in the text node, whereas pieces and runs are measured in UTF-8 bytes.
void LayoutMirror::ForEachPieceOf(
    const Text& text, unsigned from, unsigned to,
    const std::function<void(const litehtml::element::ptr&, size_t, size_t)>&
        visit) const {
  Element* parent = text.parentElement();
  Slot* slot = parent ? SlotOf(*parent) : nullptr;
  if (!slot)
    return;
  // The run the text is part of, and where the text starts in it.
  for (const Slot::TextRun& run : slot->runs) {
    size_t start = 0;
    const Node* n = run.node;
    // Adds up the texts before this one and gives up at the run's end. In a run of "foo" and "bar"
    // the second text starts at 3, so its offsets 1 to 3 become 4 to 6 in the run.
    while (n && n != &text && n->IsTextNode() && start < run.data.size()) {
      start += static_cast<const Text*>(n)->data().size();
      n = n->nextSibling();
    }
    if (n != &text)
      continue;
    size_t begin = start + Utf8OffsetOfUtf16(text.data(), from);
    size_t end = start + Utf8OffsetOfUtf16(text.data(), to);
    size_t at = 0;
    for (const auto& piece : run.pieces) {
      std::string piece_text;
      piece->get_text(piece_text);
      size_t piece_end = at + piece_text.size();
      // With pieces "foo", a space and "bar", the range 2 to 5 visits them with 2 to 3, 0 to 1 and
      // 0 to 1. A collapsed range visits nothing at a piece boundary, but inside a piece it visits
      // that piece with equal offsets.
      if (piece_end > begin && at < end)
        visit(piece, std::max(begin, at) - at, std::min(end, piece_end) - at);
      at = piece_end;
    }
    return;
  }
}

std::vector<litehtml::position> LayoutMirror::TextRects(const Text& text,
                                                        unsigned from,
                                                        unsigned to) const {
  std::vector<litehtml::position> out;
  ForEachPieceOf(text, from, to,
                 [&](const litehtml::element::ptr& piece, size_t begin,
                     size_t end) {
                   std::string piece_text;
                   piece->get_text(piece_text);
                   litehtml::position box = layout_.BorderBox(*piece);
                   // Pieces without height take no room on a line and give no rectangle.
                   if (box.height <= 0)
                     return;
                   litehtml::uint_ptr font = piece->get_font();
                   // The ends of a piece use 0 and the width of its box instead of measuring, so
                   // neighbouring pieces meet exactly and can be joined below.
                   auto width_of = [&](size_t bytes) {
                     if (bytes == 0) return 0;
                     if (bytes >= piece_text.size()) return box.width;
                     return layout_.container()->text_width(
                         piece_text.substr(0, bytes).c_str(), font);
                   };
                   int left = width_of(begin);
                   box.x += left;
                   // For a box at x 100 with 20 pixels before begin and 35 before end, this gives
                   // x 120 and width 15. width_of reads box.width by reference, so it must not be
                   // called again after this line.
                   box.width = width_of(end) - left;
                   // Pieces side by side on a line make one rectangle.
                   if (!out.empty() && out.back().y == box.y &&
                       out.back().height == box.height &&
                       out.back().x + out.back().width == box.x) {
                     out.back().width += box.width;
                   } else {
                     out.push_back(box);
                   }
                 });
  return out;
}

// Finds the text position nearest to the point among the element's own text pieces. Returns false,
// with node and offset untouched, if there is no slot or no piece with any height.
bool LayoutMirror::TextPositionIn(const Element& element, int x, int y,
                                  Node** node, unsigned* offset) const {
  Slot* slot = SlotOf(element);
  if (!slot)
    return false;
  // The nearest piece: on the point's line first, then by distance.
  const Slot::TextRun* best_run = nullptr;
  size_t best_start = 0;
  litehtml::element::ptr best;
  litehtml::position best_box;
  long best_distance = -1;
  for (const Slot::TextRun& run : slot->runs) {
    size_t at = 0;
    for (const auto& piece : run.pieces) {
      std::string text;
      piece->get_text(text);
      litehtml::position box = layout_.BorderBox(*piece);
      // Zero inside the box. The bottom edge is already outside, so a point exactly on it is 1
      // away.
      long dy = y < box.y ? box.y - y : (y >= box.y + box.height ? y - box.y - box.height + 1 : 0);
      long dx = x < box.x ? box.x - x : (x >= box.x + box.width ? x - box.x - box.width + 1 : 0);
      // The weight puts lines first: a piece 300 pixels aside on the same line (300) beats one
      // directly above that is 1 pixel away (100000).
      long distance = dy * 100000 + dx;
      // A tie keeps the earlier piece, as only a smaller distance replaces it.
      if (box.height > 0 && (best_distance < 0 || distance < best_distance)) {
        best_distance = distance;
        best = piece;
        best_box = box;
        best_run = &run;
        best_start = at;
      }
      at += text.size();
    }
  }
  if (!best)
    return false;
  std::string text;
  best->get_text(text);
  // The character boundary nearest to x.
  size_t byte = 0;
  int previous = 0;
  litehtml::uint_ptr font = best->get_font();
  // Measures ever longer beginnings of the text instead of single characters, and stops at the
  // first character whose middle lies right of x. With the box at 10 and widths 8 and 16, x 13
  // gives the start and x 14 the boundary after the first character. Beyond the last middle it is
  // the end of the piece.
  for (const char* c = text.c_str(); *c;) {
    const char* next = g_utf8_next_char(c);
    size_t length = static_cast<size_t>(next - text.c_str());
    int width = layout_.container()->text_width(text.substr(0, length).c_str(),
                                                font);
    if (x < best_box.x + (previous + width) / 2)
      break;
    byte = length;
    previous = width;
    c = next;
  }
  // Back to the text node the byte is in.
  size_t in_run = best_start + byte;
  for (const Node* n = best_run->node; n && n->IsTextNode();
       n = n->nextSibling()) {
    const std::string& data = static_cast<const Text*>(n)->data();
    // A byte exactly between two nodes belongs to the end of the first: with "foo" and "bar", 3
    // gives offset 3 in "foo" and 5 gives offset 2 in "bar". The offset returned is in UTF-16
    // units, as the DOM counts.
    if (in_run <= data.size()) {
      *node = const_cast<Node*>(n);
      *offset = static_cast<unsigned>(
          Utf16Length(std::string_view(data).substr(0, in_run)));
      return true;
    }
    in_run -= data.size();
  }
  // Reached when the text nodes no longer hold as many bytes as the stored run did.
  return false;
}

}  // namespace blink

