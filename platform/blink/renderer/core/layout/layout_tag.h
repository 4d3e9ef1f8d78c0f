#ifndef BLINK_RENDERER_CORE_LAYOUT_LAYOUT_TAG_H_
#define BLINK_RENDERER_CORE_LAYOUT_LAYOUT_TAG_H_

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/style_cascade.h"
#include "blink/renderer/core/layout/style_read_cache.h"
#include "blink/renderer/core/layout/var_dependencies.h"
#include "blink/renderer/core/layout/paint_effects.h"
#include "blink/renderer/core/layout/text_breaking.h"
#include "blink/renderer/core/layout/text_wrap.h"

namespace blink {

class Element;

// The live state of a form control, as the document model keeps it. The
// painter reads it; without one, controls show their attributes.
class FormControlState {
 public:
  virtual ~FormControlState() = default;
  // UTF-8; selection offsets are byte offsets into it (start == end is
  // the caret).
  virtual std::string ControlValue() const = 0;
  virtual bool ControlChecked() const = 0;
  virtual bool ControlFocused() const = 0;
  virtual size_t ControlSelectionStart() const = 0;
  virtual size_t ControlSelectionEnd() const = 0;
  // For a select: the chosen option, -1 for none.
  virtual int ControlSelectedIndex() const = 0;
  virtual bool ControlDisabled() const { return false; }
  virtual bool ControlIndeterminate() const { return false; }
  virtual bool ControlHovered() const { return false; }
  virtual bool ControlPressed() const { return false; }
  // A select whose list is open.
  virtual bool ControlOpen() const { return false; }
  // A text control's misspelled words: byte ranges of the value; null
  // for none.
  virtual const std::vector<std::pair<size_t, size_t>>* ControlSpellingMarkers()
      const {
    return nullptr;
  }
};

// The pixels a replaced element of the model shows (a canvas's bitmap).
class ReplacedContent {
 public:
  virtual ~ReplacedContent() = default;
  // Not owned; null while there are none to show.
  virtual cairo_surface_t* ReplacedSurface() = 0;
  // The element's natural size in CSS pixels (with or without pixels).
  virtual int NaturalWidth() const = 0;
  virtual int NaturalHeight() const = 0;
};

enum class ControlKind {
  kNone,
  kTextField,  // input of a text type (text, search, email, password...)
  kPassword,
  kCheckbox,
  kRadio,
  kInputButton,  // input type=button/submit/reset
  kTextArea,
  kSelect,
  kNumber,  // a text field with step buttons
  kRange,
  kColor,
  kButton,  // <button>: its children are its label
  kProgress,
  kMeter,
  kListBox,  // a select showing its options (multiple, or size > 1)
  kFile,     // input type=file: a button and what was chosen
};

// Whether controls of `kind` are text fields of one line.
inline bool IsSingleLineTextKind(ControlKind kind) {
  return kind == ControlKind::kTextField || kind == ControlKind::kPassword ||
         kind == ControlKind::kNumber;
}

// Margins that collapse into one: the largest positive one plus the most
// negative one.
struct CollapsedMargin {
  int positive = 0;
  int negative = 0;
  void Add(int margin) {
    if (margin > 0) positive = std::max(positive, margin);
    else negative = std::min(negative, margin);
  }
  void Add(const CollapsedMargin& other) {
    positive = std::max(positive, other.positive);
    negative = std::min(negative, other.negative);
  }
  int value() const { return positive + negative; }
};

// What our element subclass adds to every litehtml element it stands for:
// the link to its DOM element, flex and grid layout, scrolling of overflow
// containers and the painting of form controls.
class LayoutBox {
 public:
  // The LayoutBox of `el` when it is one of ours (every tag element is;
  // text and generated content are not).
  static LayoutBox* From(const litehtml::element* el);

  virtual ~LayoutBox() = default;
  virtual litehtml::element* AsElement() = 0;
  bool breaks_words() const { return break_words_; }
  uint8_t text_breaking() const { return text_breaking_; }
  TextGrouping* text_grouping() { return &text_grouping_; }

  Element* dom_element() const { return dom_element_; }
  void set_dom_element(Element* element) { dom_element_ = element; }

  // The custom properties the element's declarations read, since it was
  // last styled.
  const VarDependencies& var_dependencies() const { return var_dependencies_; }
  // While one lives, styling an element leaves its children as they are
  // (a change that only the element itself takes).
  class StyleAloneScope {
   public:
    StyleAloneScope();
    StyleAloneScope(const StyleAloneScope&) = delete;
    StyleAloneScope& operator=(const StyleAloneScope&) = delete;
    ~StyleAloneScope();
    static bool active();

   private:
    bool previous_;
  };

  bool is_flex_container() const { return flex_; }
  // The computed font-weight (100..1000), and whether the font size is
  // still the initial medium one (set so, or inherited from such).
  int font_weight() const { return font_weight_; }
  bool medium_font_size() const { return medium_font_size_; }

  // After layout: the margins above and below the border box once those
  // of its first and last children that adjoin them have collapsed into
  // them, and whether its top and bottom margins adjoin each other (an
  // empty box the margins collapse through; its margin then is all in
  // collapsed_margin_top()).
  const CollapsedMargin& collapsed_margin_top() const { return margin_top_; }
  const CollapsedMargin& collapsed_margin_bottom() const {
    return margin_bottom_;
  }
  bool collapses_through() const { return collapses_through_; }
  // The box's own vertical margins, as its style gives them, before any
  // collapsing.
  int own_margin_top() const { return own_margin_top_; }
  int own_margin_bottom() const { return own_margin_bottom_; }
  // Which style scope the element is in: "" for the document, the key of
  // its shadow root's sheets inside a shadow tree. Sheets of one scope
  // match only its elements (but for their :host and ::slotted rules).
  const std::string& scope_key() const { return scope_key_; }
  void set_scope_key(const std::string& key) { scope_key_ = key; }
  // Classes selectors match besides the element's own: those its shadow
  // root's :host rules and the ::slotted rules of the tree it is slotted
  // into were rewritten to.
  void set_extra_classes(std::vector<std::string> classes) {
    extra_classes_ = std::move(classes);
  }
  const std::vector<std::string>& extra_classes() const {
    return extra_classes_;
  }
  bool is_grid_container() const { return grid_; }
  // Whether its backgrounds are layers the engine does not paint itself.
  bool has_background_layers() const { return background_layers_; }
  // position: sticky boxes are laid out where they stand and shifted by
  // the scroll offset of their nearest scroll container (or of the
  // document) as far as their containing block lets them.
  bool is_sticky() const { return sticky_; }
  virtual void StickyOffset(int* dx, int* dy) = 0;
  ControlKind control_kind() const { return control_kind_; }
  // Whether the desktop's theme draws the control (appearance is not none
  // and the page left its background and border as they were), or the
  // page's CSS does.
  bool native_look() const { return native_look_; }
  void set_control_state(FormControlState* state) { control_state_ = state; }
  FormControlState* control_state() const { return control_state_; }
  void set_replaced_content(ReplacedContent* content) {
    replaced_content_ = content;
  }
  ReplacedContent* replaced_content() const { return replaced_content_; }

  // Scrolling: only boxes with overflow auto/scroll scroll. Offsets are
  // clamped to the extents of the last layout.
  bool IsScrollContainer() const;
  int scroll_left() const { return scroll_left_; }
  int scroll_top() const { return scroll_top_; }
  // Returns whether the offset changed.
  bool SetScroll(int left, int top);
  int scroll_width() const { return scroll_width_; }
  int scroll_height() const { return scroll_height_; }
  int MaxScrollLeft() const;
  int MaxScrollTop() const;
  // The padding box's size (scroll bars overlay the content).
  int client_width() const;
  int client_height() const;

  // Forgets the selectors matched so far, so the next styling matches the
  // element afresh (after its class, id or attributes changed). The
  // presentational attributes (an image's width, a cell's align...) are
  // read again, below the style sheets.
  virtual void ClearUsedStyles() = 0;
  // Whether a selector this element matched, or came close to matching
  // but for a pseudo-class, matches differently now (after :hover,
  // :focus, :active... changed somewhere).
  virtual bool PseudoClassMatchChanged() = 0;
  virtual void RemoveAttribute(const std::string& name) = 0;
  // The flex container above sets the height it gives the item (the item
  // lays its content out again only when it is a flex container itself).
  virtual void SetForcedHeight(int height) = 0;
  // A width < 0 lets the item's own width apply; kContentWidth lays it
  // out as if its width were auto (to find its content's smallest size).
  virtual void SetForcedWidth(int width) = 0;
  // Forgets where the last layout put the box (it moved, or its display
  // changed).
  virtual void ResetPlacement() = 0;
  // For a text control: the byte offset into its value nearest to the
  // point (x, y), given from the top left corner of its content box, as
  // the control paints its value now.
  virtual size_t TextOffsetAt(int x, int y) = 0;
  // For a textarea: the offset the caret at `offset` moves to on the
  // line above (or below) as the value wraps now, keeping its x; the
  // start (end) from the first (last) line. Other controls keep it.
  virtual size_t OffsetOnAdjacentLine(size_t offset, bool down) = 0;
  static constexpr int kContentWidth = -2;
  // Lays the box out as an item of its flex or grid container (as
  // SetForcedWidth(width), render at 0,0 `available` wide): the same
  // request again in the same pass takes no work. `measure_only` asks
  // for the width and the box's own geometry, and may leave what is
  // inside it as another request had it: a request without it must come
  // last.
  virtual int LayOutAsItem(int width, int available, bool measure_only) = 0;
  // Resolves the lengths of the box litehtml cannot hold again, once its
  // containing block is laid out (percentages of its insets).
  virtual void ResolveInsets() = 0;

  // Values animations give the element's properties, over its cascade
  // and style attribute (core/animation). Returns whether the set of
  // animated properties changed: the element is then styled afresh;
  // otherwise ReapplyAnimatedStyle() puts the new values in place.
  bool SetAnimatedStyle(std::vector<std::pair<std::string, std::string>> values);
  const std::vector<std::pair<std::string, std::string>>& animated_style() const {
    return animated_style_;
  }
  void ReapplyAnimatedStyle();
  // The value the cascade gives `property` ("" when none), under any
  // animation of it.
  std::string CascadedValue(const std::string& property) const;
  // For the subclass's styling: before the engine reads `style`, and
  // after.
  void ApplyAnimatedStyle(litehtml::style& style);
  void NoteStyled(const litehtml::style& style);

  // Opacity, transforms, filters, clipping and blending (null without
  // any), and whether the box paints as a stacking context of its own.
  // Read after each styling (paint_effects.cc).
  const PaintEffects* paint_effects() const { return effects_.get(); }
  bool is_stacking_context() const { return stacking_context_; }
  // The z-index the box is painted at: 0 where z-index does not apply.
  int layer_z() const { return layer_z_; }
  // Whether some box below is positioned or a stacking context (kept once
  // set: a stale mark only costs a longer walk).
  bool has_layers_below() const { return has_layers_below_; }
  void ReadPaintStyle();
  // Forgets the style reads remembered for this element and for what its
  // subtree inherits from it (its declarations changed; the rest of the
  // document keeps its answers). style_read_cache.cc.
  void ForgetStyleReads();
  // Changes whenever what was read of the element's style may not hold
  // (with the cache's epoch, style_read_cache.h).
  uint64_t read_serial() const { return read_serial_; }

 protected:
  friend class StyleSharing;
  uint64_t read_serial_ = StyleReadCache::NewElementSerial();
  // The class of elements styled alike it is in (style_sharing.h).
  uint64_t style_group_ = 0;
  std::vector<std::pair<std::string, std::string>> animated_style_;
  std::vector<std::pair<std::string, std::string>> animation_base_;
  // The style holds the cascade alone (no animated value yet).
  bool cascade_fresh_ = true;
  bool has_animation_style_ = false;
  // The style ApplyAnimatedStyle() writes into (the element's own).
  litehtml::style* animated_into_ = nullptr;
  std::unique_ptr<PaintEffects> effects_;
  bool stacking_context_ = false;
  int layer_z_ = 0;
  bool has_layers_below_ = false;
  Element* dom_element_ = nullptr;
  FormControlState* control_state_ = nullptr;
  ReplacedContent* replaced_content_ = nullptr;
  ControlKind control_kind_ = ControlKind::kNone;
  bool native_look_ = false;
  bool flex_ = false;
  int font_weight_ = 400;
  CollapsedMargin margin_top_;
  CollapsedMargin margin_bottom_;
  bool collapses_through_ = false;
  int own_margin_top_ = 0;
  int own_margin_bottom_ = 0;
  bool medium_font_size_ = true;
  // An <iframe>: a replaced box whose content is another document.
  bool embedded_ = false;
  std::string scope_key_;
  std::vector<std::string> extra_classes_;
  bool grid_ = false;
  bool background_layers_ = false;
  bool sticky_ = false;
  // line-clamp: the lines shown (0: all), and once laid out with more, the
  // top and bottom of the last one shown (in the content box).
  int line_clamp_ = 0;
  // overflow-wrap or word-break let words wider than the line break.
  bool break_words_ = false;
  // TextBreakingBits of its style, and its text as last regrouped.
  uint8_t text_breaking_ = 0;
  TextGrouping text_grouping_;
  // direction: rtl (lines start at the right, runs ordered right to left).
  bool rtl_ = false;
  // dir=auto: the direction comes from its text.
  bool dir_auto_ = false;
  // unicode-bidi: plaintext (its direction comes from its text too).
  bool plaintext_ = false;
  // text-wrap: balance or pretty, and while those lay its lines out, how
  // much narrower.
  TextWrapStyle text_wrap_style_ = TextWrapStyle::kAuto;
  int wrap_inset_ = 0;
  int clamp_last_top_ = -1;
  int clamp_bottom_ = -1;
  litehtml::css_offsets sticky_offsets_;
  int forced_height_ = -1;
  int forced_width_ = -1;
  int scroll_left_ = 0;
  int scroll_top_ = 0;
  int scroll_width_ = 0;
  int scroll_height_ = 0;
  litehtml::overflow overflow_ = litehtml::overflow_visible;
  // The author cascade that styled the element last, and its selectors
  // whose match may change with state.
  uint64_t cascade_serial_ = 0;
  std::vector<StyleCascade::DynamicCheck> cascade_checks_;
  VarDependencies var_dependencies_;
};

// The text of a <style> element the engine parsed from a string (the
// engine keeps the sheets it parses to itself).
const std::string* StyleTextOf(const litehtml::element& el);

// Our element for the tag `tag_name` (lower case), a subclass of the
// litehtml class that tag would get.
std::shared_ptr<litehtml::element> CreateLayoutTag(
    const std::string& tag_name, const std::shared_ptr<litehtml::document>& doc);

// A style sheet of one scope, while it styles a subtree: its rules match
// the elements of that scope only, and its :host and ::slotted rules
// (rewritten to the classes below) those outside it.
struct ScopedSheet {
  const litehtml::css* sheet;
  std::string key;
  class Scope {
   public:
    explicit Scope(const ScopedSheet* sheet);
    ~Scope();

   private:
    const ScopedSheet* saved_;
  };
  static const ScopedSheet* Current();
};
// The class a host of a shadow root whose sheets have `key` carries, and
// the one its slotted children carry.
std::string HostClass(const std::string& key);
std::string SlottedClass(const std::string& key);
// `css` with :host, :host(...) and ::slotted(...) written as selectors of
// those classes.
std::string RewriteShadowSelectors(const std::string& css,
                                   const std::string& key);

// The tag name given to the anonymous boxes that wrap text directly
// inside a flex or grid container.
inline constexpr char kAnonymousFlexItemTag[] = "-kestrune-anonymous";

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_LAYOUT_TAG_H_
