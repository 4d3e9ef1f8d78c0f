#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/own_declarations.h"
#include "blink/renderer/core/layout/style_sharing.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_space.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_text.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include "blink/renderer/core/layout/bidi_reorder.h"
#include "blink/renderer/core/layout/box_decorations.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/custom_properties.h"
#include "blink/renderer/core/layout/definite_height.h"
#include "blink/renderer/core/layout/paragraph_bidi.h"
#include "blink/renderer/core/layout/pdf_links.h"
#include "blink/renderer/core/layout/pdf_structure.h"
#include "blink/renderer/core/layout/text_wrap.h"
#include "blink/renderer/core/layout/flex_layout.h"
#include "blink/renderer/core/layout/file_input_painter.h"
#include "blink/renderer/core/layout/float_placement.h"
#include "blink/renderer/core/layout/datalist_indicator.h"
#include "blink/renderer/core/layout/form_control_painter.h"
#include "blink/renderer/core/layout/inline_svg.h"
#include "blink/renderer/core/layout/item_layout_cache.h"
#include "blink/renderer/core/layout/grid_layout.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/core/layout/property_names.h"
#include "blink/renderer/core/layout/selector_index.h"
#include "blink/renderer/core/layout/style_read_cache.h"
#include "blink/renderer/core/layout/style_values.h"
#include "blink/renderer/core/layout/substitution_cache.h"

namespace blink {

namespace {

constexpr int kScrollbarThickness = 6;

const litehtml::web_color kAccent(0x35, 0x84, 0xe4);
const litehtml::web_color kSelection(0x99, 0xc1, 0xf1);

bool IsFlexDisplay(const char* display) {
  return display && (!std::strcmp(display, "flex") ||
                     !std::strcmp(display, "inline-flex"));
}

bool IsGridDisplay(const char* display) {
  return display && (!std::strcmp(display, "grid") ||
                     !std::strcmp(display, "inline-grid"));
}

// Flex and grid containers lay their children out themselves.
bool LaysOutItems(const char* display) {
  return IsFlexDisplay(display) || IsGridDisplay(display);
}

ControlKind ControlKindFor(const litehtml::element& el) {
  const char* tag = el.get_tagName();
  if (!tag) return ControlKind::kNone;
  if (!std::strcmp(tag, "textarea")) return ControlKind::kTextArea;
  if (!std::strcmp(tag, "select")) {
    if (el.get_attr("multiple") || std::atoi(el.get_attr("size", "0")) > 1)
      return ControlKind::kListBox;
    return ControlKind::kSelect;
  }
  if (!std::strcmp(tag, "button")) return ControlKind::kButton;
  if (!std::strcmp(tag, "progress")) return ControlKind::kProgress;
  if (!std::strcmp(tag, "meter")) return ControlKind::kMeter;
  if (std::strcmp(tag, "input")) return ControlKind::kNone;
  std::string type = el.get_attr("type", "text");
  for (char& c : type) c = static_cast<char>(g_ascii_tolower(c));
  if (type == "checkbox") return ControlKind::kCheckbox;
  if (type == "radio") return ControlKind::kRadio;
  if (type == "button" || type == "submit" || type == "reset")
    return ControlKind::kInputButton;
  if (type == "password") return ControlKind::kPassword;
  if (type == "number") return ControlKind::kNumber;
  if (type == "range") return ControlKind::kRange;
  if (type == "color") return ControlKind::kColor;
  if (type == "file") return ControlKind::kFile;
  if (type == "hidden" || type == "image") return ControlKind::kNone;
  return ControlKind::kTextField;
}

std::string InputButtonLabel(const litehtml::element& el) {
  if (const char* value = el.get_attr("value")) return value;
  std::string type = el.get_attr("type", "");
  for (char& c : type) c = static_cast<char>(g_ascii_tolower(c));
  if (type == "submit") return "Submit";
  if (type == "reset") return "Reset";
  return std::string();
}

// The options of a select, in order, with optgroups looked into.
void CollectOptions(const litehtml::element& el,
                    std::vector<litehtml::element::ptr>* out) {
  for (size_t i = 0; i < el.get_children_count(); ++i) {
    litehtml::element::ptr child = el.get_child(static_cast<int>(i));
    const char* tag = child->get_tagName();
    if (tag && !std::strcmp(tag, "option")) {
      out->push_back(child);
    } else if (tag && !std::strcmp(tag, "optgroup")) {
      CollectOptions(*child, out);
    }
  }
}

std::string TextOf(const litehtml::element::ptr& el) {
  litehtml::tstring text;
  el->get_text(text);
  // Collapse white space as option labels show it.
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

size_t Utf8Chars(const std::string& s, size_t bytes) {
  bytes = std::min(bytes, s.size());
  return static_cast<size_t>(g_utf8_strlen(s.data(), static_cast<gssize>(bytes)));
}

// What is painted for `value`: bullets for a password. Offsets follow.
std::string Shown(ControlKind kind, const std::string& value, size_t* start,
                  size_t* end) {
  if (kind != ControlKind::kPassword) return value;
  static const char kBullet[] = "\u2022";
  size_t n = Utf8Chars(value, value.size());
  std::string out;
  for (size_t i = 0; i < n; ++i) out += kBullet;
  *start = Utf8Chars(value, *start) * (sizeof(kBullet) - 1);
  *end = Utf8Chars(value, *end) * (sizeof(kBullet) - 1);
  return out;
}

// The computed weight of `value` over the parent's `inherited` weight.
int ComputedFontWeight(const char* value, int inherited) {
  if (!value || !*value || !std::strcmp(value, "inherit")) return inherited;
  if (!std::strcmp(value, "normal") || !std::strcmp(value, "initial"))
    return 400;
  if (!std::strcmp(value, "bold")) return 700;
  if (!std::strcmp(value, "bolder")) {
    if (inherited < 350) return 400;
    if (inherited < 550) return 700;
    return std::max(inherited, 900);
  }
  if (!std::strcmp(value, "lighter")) {
    if (inherited < 100) return inherited;
    if (inherited < 550) return 100;
    if (inherited < 750) return 400;
    return 700;
  }
  char* end = nullptr;
  double weight = std::strtod(value, &end);
  if (end == value || *end || weight < 1 || weight > 1000) return inherited;
  return static_cast<int>(weight);
}

// The weight the engine gives the font of `value`: it takes every number
// it lists among its keywords (100 to 700) for normal.
int EngineFontWeight(const char* value) {
  if (!value) return 400;
  if (!std::strcmp(value, "bold")) return 700;
  if (!std::strcmp(value, "bolder")) return 600;
  if (!std::strcmp(value, "lighter")) return 300;
  int weight = std::atoi(value);
  return weight < 800 ? 400 : weight;
}

bool IsMonospaceOnly(const char* family) {
  if (!family) return false;
  std::string f = family;
  f.erase(std::remove_if(f.begin(), f.end(),
                         [](char c) { return c == ' ' || c == '"' || c == '\''; }),
          f.end());
  return g_ascii_strcasecmp(f.c_str(), "monospace") == 0;
}

// Whether a ::before or ::after box has content to show.
bool GeneratesBox(const litehtml::element& pseudo) {
  const char* content = pseudo.get_style_property("content", false, nullptr);
  if (!content) return false;
  std::string c = content;
  c.erase(0, c.find_first_not_of(" \t\n"));
  c.erase(c.find_last_not_of(" \t\n") + 1);
  return !c.empty() && c != "none" && c != "normal";
}

// aspect-ratio: auto | <ratio> | auto && <ratio>, with <ratio> as
// <number> [/ <number>]. False for auto alone and invalid values;
// `prefer_natural` says a replaced box keeps its own ratio.
bool ParseAspectRatio(const char* value, double* ratio, bool* prefer_natural) {
  if (!value) return false;
  std::string v = value;
  *prefer_natural = false;
  size_t at = v.find("auto");
  if (at != std::string::npos) {
    *prefer_natural = true;
    v.erase(at, 4);
  }
  double w = 0, h = 1;
  char* end = nullptr;
  w = std::strtod(v.c_str(), &end);
  if (end == v.c_str()) return false;
  std::string rest = end;
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    const char* p = rest.c_str() + slash + 1;
    h = std::strtod(p, &end);
    if (end == p) return false;
    rest = end;
  } else {
    rest.clear();
  }
  if (rest.find_first_not_of(" \t") != std::string::npos) return false;
  // A ratio with a zero or negative side is degenerate: no ratio.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w / h)) return false;
  *ratio = w / h;
  return true;
}

}  // namespace

bool LayoutBox::IsScrollContainer() const {
  return overflow_ == litehtml::overflow_auto ||
         overflow_ == litehtml::overflow_scroll;
}

int LayoutBox::client_width() const {
  auto* self = const_cast<LayoutBox*>(this)->AsElement();
  return self->get_position().width + self->padding_left() +
         self->padding_right();
}

int LayoutBox::client_height() const {
  auto* self = const_cast<LayoutBox*>(this)->AsElement();
  return self->get_position().height + self->padding_top() +
         self->padding_bottom();
}

int LayoutBox::MaxScrollLeft() const {
  return std::max(0, scroll_width_ - client_width());
}

int LayoutBox::MaxScrollTop() const {
  return std::max(0, scroll_height_ - client_height());
}

bool LayoutBox::SetScroll(int left, int top) {
  // overflow: hidden boxes do not scroll for the user, but scripts may
  // move them.
  if (overflow_ == litehtml::overflow_visible) left = top = 0;
  left = std::clamp(left, 0, MaxScrollLeft());
  top = std::clamp(top, 0, MaxScrollTop());
  bool changed = left != scroll_left_ || top != scroll_top_;
  scroll_left_ = left;
  scroll_top_ = top;
  return changed;
}

// <canvas>: a replaced element of its bitmap's size, laid out and
// painted like an image (CSS sizes scale the bitmap).
class CanvasBox : public litehtml::html_tag {
 public:
  explicit CanvasBox(const std::shared_ptr<litehtml::document>& doc)
      : litehtml::html_tag(doc) {}

  bool is_replaced() const override { return true; }
  int line_height() const override { return height(); }

  void get_content_size(litehtml::size& sz, int max_width) override {
    NaturalSize(&sz.width, &sz.height);
  }

  int render(int x, int y, int max_width, bool second_pass) override {
    calc_outlines(max_width);
    m_pos.move_to(x, y);
    int iw = 0, ih = 0;
    NaturalSize(&iw, &ih);
    const int pb_w = m_padding.width() + m_borders.width();
    const int pb_h = m_padding.height() + m_borders.height();
    const bool border_box = m_box_sizing == litehtml::box_sizing_border_box;
    const bool has_w = !m_css_width.is_predefined();
    int h = 0;
    const bool has_h = !m_css_height.is_predefined() && get_predefined_height(h);
    int w = has_w ? m_css_width.calc_percent(max_width) : iw;
    if (has_w && border_box) w -= pb_w;
    if (has_h && border_box) h -= pb_h;
    if (has_w && !has_h) h = iw ? static_cast<int>(std::lround(double(w) * ih / iw)) : ih;
    if (!has_w && has_h) w = ih ? static_cast<int>(std::lround(double(h) * iw / ih)) : iw;
    if (!has_w && !has_h) h = ih;
    if (!m_css_max_width.is_predefined()) {
      int mw = m_css_max_width.calc_percent(max_width) - (border_box ? pb_w : 0);
      if (w > mw) {
        if (!has_h && w > 0) h = static_cast<int>(std::lround(double(h) * mw / w));
        w = mw;
      }
    }
    if (!m_css_max_height.is_predefined()) {
      int mh = 0;
      if (m_css_max_height.units() != litehtml::css_units_percentage) {
        mh = m_css_max_height.calc_percent(0) - (border_box ? pb_h : 0);
        if (h > mh) {
          if (!has_w && h > 0) w = static_cast<int>(std::lround(double(w) * mh / h));
          h = mh;
        }
      }
    }
    m_pos.width = std::max(0, w);
    m_pos.height = std::max(0, h);
    return m_pos.width + content_margins_left() + content_margins_right();
  }

  void draw(litehtml::uint_ptr hdc, int x, int y,
            const litehtml::position* clip) override {
    litehtml::position pos = m_pos;
    pos.x += x;
    pos.y += y;
    litehtml::position border = pos;
    border += m_padding;
    border += m_borders;
    if (clip && !border.does_intersect(clip)) return;
    auto* container = static_cast<PageContainer*>(get_document()->container());
    if (const litehtml::background* bg = get_background()) {
      litehtml::background_paint paint;
      init_background_paint(pos, paint, bg);
      container->draw_background(hdc, paint);
    }
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    LayoutBox* box = LayoutBox::From(this);
    ReplacedContent* content = box ? box->replaced_content() : nullptr;
    cairo_surface_t* surface = content ? content->ReplacedSurface() : nullptr;
    if (cr && surface && pos.width > 0 && pos.height > 0) {
      cairo_surface_flush(surface);
      cairo_save(cr);
      container->ApplyClips(cr);
      cairo_rectangle(cr, pos.x, pos.y, pos.width, pos.height);
      cairo_clip(cr);
      const double sw = cairo_image_surface_get_width(surface);
      const double sh = cairo_image_surface_get_height(surface);
      double fx, fy, fw, fh;
      ObjectFitRect(*this, pos, sw, sh, &fx, &fy, &fw, &fh);
      cairo_translate(cr, fx, fy);
      cairo_scale(cr, fw / sw, fh / sh);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    litehtml::borders borders = m_css_borders;
    borders.radius = m_css_borders.radius.calc_percents(border.width, border.height);
    container->draw_borders(hdc, borders, border, false);
  }

 private:
  void NaturalSize(int* w, int* h) {
    LayoutBox* box = LayoutBox::From(this);
    if (ReplacedContent* content = box ? box->replaced_content() : nullptr) {
      *w = content->NaturalWidth();
      *h = content->NaturalHeight();
      return;
    }
    // A page without a document model: the attributes.
    *w = std::max(0, std::atoi(get_attr("width", "300")));
    *h = std::max(0, std::atoi(get_attr("height", "150")));
  }
};

template <class Base>
class LayoutTag final : public Base, public LayoutBox {
 public:
  LayoutTag(const std::shared_ptr<litehtml::document>& doc, bool embedded)
      : LayoutTag(doc) {
    embedded_ = embedded;
  }
  explicit LayoutTag(const std::shared_ptr<litehtml::document>& doc)
      : Base(doc) {
    // The engine takes a display of inline text for "not styled yet" and
    // does not style such children along with their parent.
    this->m_display = litehtml::display_inline;
  }

  litehtml::element* AsElement() override { return this; }

  void ClearUsedStyles() override {
    StyleReadCache::Invalidate();
    StyleSharing::Forget(*this);
    this->var_dependencies_.Clear();
    this->m_used_styles.clear();
    this->m_style.clear();
    cascade_fresh_ = true;
    // Selectors match the parsed class list, which the engine fills only
    // when the element is created.
    this->m_class_values.clear();
    const char* classes = this->get_attr("class");
    litehtml::split_string(classes ? classes : "", this->m_class_values,
                           " \t\r\n\f");
    for (const std::string& extra : extra_classes_)
      this->m_class_values.push_back(extra);
    // The engine matches classes only of elements with the attribute.
    if (!extra_classes_.empty() && !classes) this->m_attrs["class"] = "";
    // The engine reads them into the style once, when the element is
    // parsed; its own reading goes on into the children, kept out here.
    litehtml::elements_vector children;
    children.swap(this->m_children);
    Base::parse_attributes();
    children.swap(this->m_children);
    if (embedded_) {
      // An iframe's size and border, from its attributes or by default,
      // below the page's style sheets.
      const char* width = this->get_attr("width");
      const char* height = this->get_attr("height");
      this->m_style.add_property("width", width ? width : "300px", nullptr,
                                 false, this);
      this->m_style.add_property("height", height ? height : "150px", nullptr,
                                 false, this);
      std::string frameborder = this->get_attr("frameborder", "");
      if (frameborder != "0" && g_ascii_strcasecmp(frameborder.c_str(), "no"))
        this->m_style.add_property("border", "2px inset #767676", nullptr,
                                   false, this);
    }
  }

  bool PseudoClassMatchChanged() override {
    if (cascade_serial_) {
      const StyleCascade* cascade = StyleCascade::Current();
      if (!cascade || cascade->serial() != cascade_serial_) return true;
      if (dom_element_ &&
          cascade->DynamicMatchChanged(*dom_element_, cascade_checks_))
        return true;
    }
    for (const auto& used : this->m_used_styles) {
      if (!used->m_selector->is_media_valid()) continue;
      bool matches = this->select(*used->m_selector, true) !=
                     litehtml::select_no_match;
      if (matches != used->m_used) return true;
    }
    return false;
  }

  void apply_stylesheet(const litehtml::css& stylesheet) override {
    // Declarations change all along: nothing read stays.
    StyleReadCache::Pause pause;
    // Anonymous boxes are no elements of the page: no selector matches
    // them (the text inside takes no styles of its own either).
    const char* tag = this->get_tagName();
    if (tag && !std::strcmp(tag, kAnonymousFlexItemTag)) return;
    if (const StyleCascade* cascade = StyleCascade::Current();
        cascade && &cascade->marker() == &stylesheet) {
      ApplyCascade(*cascade);
      return;
    }
    if (const ScopedSheet* scoped = ScopedSheet::Current();
        scoped && scoped->sheet == &stylesheet) {
      ApplyScoped(*scoped);
      return;
    }
    const SelectorIndex* index = SelectorIndex::Current();
    if (!index || &index->sheet() != &stylesheet) {
      Base::apply_stylesheet(stylesheet);
      return;
    }
    if constexpr (std::is_same_v<Base, litehtml::el_anchor>) {
      // What the engine's anchor does before styling.
      if (this->get_attr("href")) this->m_pseudo_classes.push_back("link");
    }
    ApplyIndexed(*index);
  }

  void add_style(const litehtml::tstring& style,
                 const litehtml::tstring& baseurl) override {
    // Reads made before the change, or while it is made (the var()s'
    // lookups below), are stale once it is done.
    struct Forget {
      LayoutTag* tag;
      ~Forget() { tag->ForgetStyleReads(); }
    } forget{this};
    if (style.find("var(") == std::string::npos) {
      Base::add_style(style, baseurl);
      return;
    }
    // The custom properties of every rule the element matches are set
    // before any rule's other declarations: the cascade's winners.
    const litehtml::style& own = this->m_style;
    CustomPropertyLookup cascaded = [&own](const std::string& name) {
      return own.get_property(name.c_str());
    };
    const SubstitutionCache::Result substituted =
        SubstitutionCache::Substitute(style, baseurl, CustomLookup(), cascaded);
    this->var_dependencies_.Add(*substituted.dependencies);
    if (substituted.parsed)
      this->m_style.combine(*substituted.parsed);
    else
      Base::add_style(*substituted.text, baseurl);
  }

  // The engine's lookup (the element's own declaration, else for what
  // inherits, or says "inherit", the parent's), remembered while styles
  // stay as they are.
  const litehtml::tchar_t* get_style_property(
      const litehtml::tchar_t* name, bool inherited,
      const litehtml::tchar_t* def) const override {
    const uint32_t id =
        StyleReadCache::active() && name ? InternPropertyName(name) : 0;
    if (!id) return Base::get_style_property(name, inherited, def);
    const char* value =
        own_declarations_.Find(this->m_style, read_serial_, id);
    if ((value && !g_ascii_strcasecmp(value, "inherit")) ||
        (!value && inherited)) {
      // The walk up the ancestors is what is worth remembering.
      const uint32_t key = id << 1 | (inherited ? 1u : 0u);
      if (!StyleReadCache::Find(read_serial_, key, &value)) {
        auto parent = this->parent();
        value = parent ? parent->get_style_property(name, inherited, nullptr)
                       : nullptr;
        StyleReadCache::Store(read_serial_, key, value);
      }
    }
    return value ? value : def;
  }

  CustomPropertyLookup CustomLookup() const {
    return [this](const std::string& name) {
      return this->get_style_property(name.c_str(), true, nullptr);
    };
  }

  // The engine reads the style attribute itself: it gets it with its
  // var()s substituted, and the attribute is given back afterwards.
  bool SubstituteStyleAttribute(std::string* saved) {
    auto it = this->m_attrs.find("style");
    if (it == this->m_attrs.end() || it->second.find("var(") == std::string::npos)
      return false;
    *saved = it->second;
    this->var_dependencies_.Add(*saved);
    it->second = SubstituteCustomProperties(*saved, CustomLookup());
    return true;
  }
  void RestoreStyleAttribute(const std::string& saved) {
    this->m_attrs["style"] = saved;
  }

  void set_attr(const litehtml::tchar_t* name,
                const litehtml::tchar_t* value) override {
    StyleReadCache::Invalidate();
    if (name && value && !std::strcmp(name, "style")) {
      Base::set_attr(name, RewriteDeclarationValues(value).c_str());
      return;
    }
    Base::set_attr(name, value);
  }

  void RemoveAttribute(const std::string& name) override {
    StyleReadCache::Invalidate();
    this->m_attrs.erase(name);
  }

  void SetForcedWidth(int width) override { forced_width_ = width; }

  size_t OffsetOnAdjacentLine(size_t offset, bool down) override {
    std::string value = ControlValue();
    offset = std::min(offset, value.size());
    if (control_kind_ != ControlKind::kTextArea) return offset;
    litehtml::font_metrics fm;
    litehtml::uint_ptr font = this->get_font(&fm);
    PangoLayout* layout =
        Container()->CreateTextLayout(value, font, this->m_pos.width);
    PangoRectangle caret;
    pango_layout_index_to_pos(layout, static_cast<int>(offset), &caret);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    // The middle of the line above or below, at the caret's x.
    const int y = down ? caret.y + caret.height + caret.height / 2
                       : caret.y - caret.height / 2;
    size_t result;
    if (y < 0) {
      result = 0;  // Up on the first line: its start.
    } else if (y >= height) {
      result = value.size();  // Down on the last line: its end.
    } else {
      int index = 0, trailing = 0;
      pango_layout_xy_to_index(layout, caret.x, y, &index, &trailing);
      result = std::min<size_t>(std::max(index, 0), value.size());
      for (; trailing > 0 && result < value.size(); --trailing)
        result = g_utf8_next_char(value.c_str() + result) - value.c_str();
    }
    g_object_unref(layout);
    return std::min(result, value.size());
  }

  size_t TextOffsetAt(int x, int y) override {
    std::string value = ControlValue();
    litehtml::font_metrics fm;
    litehtml::uint_ptr font = this->get_font(&fm);
    if (control_kind_ == ControlKind::kTextArea) {
      PangoLayout* layout =
          Container()->CreateTextLayout(value, font, this->m_pos.width);
      int index = 0, trailing = 0;
      pango_layout_xy_to_index(layout, (x + scroll_left_) * PANGO_SCALE,
                               (y + scroll_top_) * PANGO_SCALE, &index,
                               &trailing);
      g_object_unref(layout);
      size_t offset = std::min<size_t>(std::max(index, 0), value.size());
      // Past the middle of a character: after it.
      for (; trailing > 0 && offset < value.size(); --trailing)
        offset = g_utf8_next_char(value.c_str() + offset) - value.c_str();
      return std::min(offset, value.size());
    }
    if (!IsSingleLineTextKind(control_kind_)) return 0;
    size_t start, end;
    Selection(value, &start, &end);
    std::string shown = Shown(control_kind_, value, &start, &end);
    PageContainer* container = Container();
    // Where the painter put the text: shifted left to keep the caret in
    // view.
    bool focused = control_state_ && control_state_->ControlFocused();
    int caret_x = container->TextWidth(shown.substr(0, end), font);
    int shift =
        focused ? std::max(0, caret_x - TextFieldWidth(this->m_pos) + 1) : 0;
    size_t shown_offset = container->OffsetAtX(shown, font, x + shift);
    if (control_kind_ != ControlKind::kPassword) return shown_offset;
    // A bullet per character: the same number of characters of the value.
    size_t chars = Utf8Chars(shown, shown_offset);
    const char* p = value.c_str();
    for (size_t i = 0; i < chars && *p; ++i) p = g_utf8_next_char(p);
    return static_cast<size_t>(p - value.c_str());
  }

  void ResetPlacement() override {
    this->m_pos = litehtml::position();
    this->m_box = nullptr;
  }

  void SetForcedHeight(int height) override {
    litehtml::position& pos = this->m_pos;
    int pb = this->m_padding.height() + this->m_borders.height();
    if ((flex_ || grid_) && last_x_ == 0 && last_y_ == 0 &&
        pos.height == std::max(0, height - pb) && item_state_valid_ &&
        item_state_.pos.height == pos.height && LaidOutAtItsWidth() &&
        !DefiniteHeightIsRead(*this)) {
      // Its boxes as its last layout at this width left them, with the
      // height it has, read by none of them: laid out already.
    } else if (flex_ || grid_) {
      // Its items need the height to lay out (stretch, grow in columns).
      forced_height_ = height;
      const int width = this->width() - this->m_margins.width();
      if (last_x_ == 0 && last_y_ == 0) {
        // As an item: the stretched layout of the same request is known.
        LayOutAsItem(width, last_max_width_, false);
      } else {
        SetForcedWidth(width);
        render(last_x_, last_y_, last_max_width_, false);
        SetForcedWidth(-1);
      }
      forced_height_ = -1;
      pos.height = std::max(0, height - pb);
    } else {
      pos.height = std::max(0, height - pb);
    }
    if (overflow_ != litehtml::overflow_visible) UpdateScrollExtents();
  }

  // Letter and word spacing and font features live in the font the
  // element's text is measured and drawn in.
  void ApplyTextProperties(PageContainer& container) {
    auto length = [this](const char* name) {
      const char* value = this->get_style_property(name, true, "normal");
      if (!value || !std::strcmp(value, "normal")) return 0;
      return this->get_document()->cvt_units(value, this->m_font_size);
    };
    std::string features;
    if (const char* settings =
            this->get_style_property("font-feature-settings", true, "normal");
        settings && std::strcmp(settings, "normal")) {
      // Pango reads the CSS syntax, with or without quotes.
      for (const char* c = settings; *c; ++c)
        if (*c != '"' && *c != '\'') features += *c;
    }
    if (const char* numeric =
            this->get_style_property("font-variant-numeric", true, "normal")) {
      static const std::pair<const char*, const char*> kNumeric[] = {
          {"tabular-nums", "tnum"},     {"proportional-nums", "pnum"},
          {"lining-nums", "lnum"},      {"oldstyle-nums", "onum"},
          {"slashed-zero", "zero"},     {"diagonal-fractions", "frac"},
          {"ordinal", "ordn"}};
      for (const auto& [keyword, tag] : kNumeric) {
        if (!std::strstr(numeric, keyword)) continue;
        if (!features.empty()) features += ',';
        features += tag;
      }
    }
    litehtml::uint_ptr font = container.SpacedFont(
        this->m_font, length("letter-spacing"), length("word-spacing"),
        features);
    if (font == this->m_font) return;
    this->m_font = font;
    // The engine styled the text inside with the font before.
    for (const auto& child : this->m_children)
      if (!LayoutBox::From(child.get())) child->parse_styles(false);
  }

  void init_font() override {
    Base::init_font();
    LayoutBox* parent = LayoutBox::From(this->parent().get());
    const char* own_size = this->get_style_property("font-size", false, nullptr);
    medium_font_size_ = own_size ? !std::strcmp(own_size, "medium")
                                 : !parent || parent->medium_font_size();
    const int inherited = parent ? parent->font_weight() : 400;
    const char* own_weight =
        this->get_style_property("font-weight", false, nullptr);
    font_weight_ = own_weight ? ComputedFontWeight(own_weight, inherited)
                              : inherited;
    // What the engine made the font of.
    const char* weight = this->get_style_property("font-weight", true, "normal");
    const char* family = this->get_style_property("font-family", true, "inherit");
    int size = this->m_font_size;
    if (own_size && NeedsLengthResolution(own_size)) {
      // em and % of the parent's font; a bad value leaves it inherited.
      LengthBases bases = LengthBasesOf(*this, true);
      bases.percent = bases.font_size;
      std::optional<double> px = ResolveLength(own_size, bases);
      size = static_cast<int>(std::lround(std::max(0.0, px ? *px : bases.font_size)));
      medium_font_size_ = false;
    }
    // Browsers size the generic monospace family 13px by default.
    if (medium_font_size_ && IsMonospaceOnly(family)) size = 13;
    if (size == this->m_font_size && font_weight_ == EngineFontWeight(weight))
      return;
    this->m_font_size = size;
    // A number the engine does not take for a keyword of its own, so that
    // it reaches the font as it is.
    const std::string exact = std::to_string(font_weight_) + " ";
    this->m_font = this->get_document()->get_font(
        family, size, exact.c_str(),
        this->get_style_property("font-style", true, "normal"),
        this->get_style_property("text-decoration", true, "none"),
        &this->m_font_metrics);
  }

  // The engine's parsing of the element's declarations, or its result
  // for an element alike parsed before (style_sharing.h). Only kinds the
  // engine parses by their declarations alone, without a style attribute
  // or animated values of their own, share.
  void ParseBaseStyles(bool is_reparse, bool substituted) {
    constexpr bool kShares = std::is_same_v<Base, litehtml::html_tag> ||
                             std::is_same_v<Base, litehtml::el_div> ||
                             std::is_same_v<Base, litehtml::el_para> ||
                             std::is_same_v<Base, litehtml::el_anchor> ||
                             std::is_same_v<Base, litehtml::el_body>;
    StyleSharing* sharing = StyleSharing::Current();
    if (!kShares || !sharing || !is_reparse || substituted || embedded_ ||
        !animated_style_.empty() || this->get_attr("style")) {
      Base::parse_styles(is_reparse);
      StyleSharing::Forget(*this);
      return;
    }
    if (sharing->Take(*this, *this, typeid(*this))) return;
    Base::parse_styles(is_reparse);
    sharing->Keep(*this, *this, typeid(*this));
  }

  void parse_styles(bool is_reparse) override {
    const litehtml::style_display old_display = this->m_display;
    // A ::before or ::after rule without content makes no box.
    auto& kids = this->m_children;
    kids.erase(std::remove_if(kids.begin(), kids.end(),
                              [](const litehtml::element::ptr& child) {
                                const char* tag = child->get_tagName();
                                return tag && (!std::strcmp(tag, "::before") ||
                                               !std::strcmp(tag, "::after")) &&
                                       !GeneratesBox(*child);
                              }),
               kids.end());
    std::string style_attribute;
    const bool substituted = SubstituteStyleAttribute(&style_attribute);
    // The engine adds the style attribute's declarations first thing.
    if (!animated_style_.empty() || this->get_attr("style"))
      this->ForgetStyleReads();
    ApplyAnimatedStyle(this->m_style);
    ParseBaseStyles(is_reparse, substituted);
    NoteStyled(this->m_style);
    if (substituted) RestoreStyleAttribute(style_attribute);
    // The engine keeps the metrics a font had when first made; a web font
    // that arrived since changed them.
    if (auto* container = dynamic_cast<PageContainer*>(
            this->get_document()->container())) {
      litehtml::font_metrics fm;
      if (container->GetFontMetrics(this->m_font, &fm) &&
          (fm.ascent != this->m_font_metrics.ascent ||
           fm.descent != this->m_font_metrics.descent ||
           fm.x_height != this->m_font_metrics.x_height)) {
        bool normal_line = this->m_line_height == this->m_font_metrics.height;
        this->m_font_metrics = fm;
        if (normal_line) this->m_line_height = fm.height;
      }
      ApplyTextProperties(*container);
    }
    // The boxes ::before and ::after made when the sheets were applied,
    // after their parent was styled.
    for (auto& child : kids) {
      const char* tag = child->get_tagName();
      if (tag && (!std::strcmp(tag, "::before") || !std::strcmp(tag, "::after"))) {
        child->parse_styles(is_reparse);
        // Its words, made from its content then: unstyled, they would
        // measure nothing and paint nowhere.
        for (size_t i = 0; i < child->get_children_count(); ++i)
          child->get_child(static_cast<int>(i))->parse_styles(is_reparse);
      }
    }
    // The body's overflow is the viewport's when the root's is visible:
    // it must not clip what the initial containing block holds.
    if (this->is_body()) {
      auto root = this->parent();
      if (root && root->get_overflow() == litehtml::overflow_visible)
        this->m_overflow = litehtml::overflow_visible;
    }
    const char* display = this->get_style_property("display", false, "");
    flex_ = IsFlexDisplay(display);
    grid_ = IsGridDisplay(display);
    if (display && (!std::strcmp(display, "flex") ||
                    !std::strcmp(display, "grid"))) {
      this->m_display = litehtml::display_block;
    } else if (display && (!std::strcmp(display, "inline-flex") ||
                           !std::strcmp(display, "inline-grid"))) {
      this->m_display = litehtml::display_inline_block;
    }
    line_clamp_ = ReadLineClamp(display);
    break_words_ = BreaksWords();
    ReadTextBreakingStyle();
    ReadDirection();
    if (ReadBidiIsolation(*this) != BidiIsolation::kNone)
      Container()->NoteBidiIsolation();
    text_wrap_style_ = ReadTextWrapStyle(*this);
    if (ReadTextWrapNowrap(*this)) {
      if (this->m_white_space == litehtml::white_space_normal)
        this->m_white_space = litehtml::white_space_nowrap;
      else if (this->m_white_space == litehtml::white_space_pre_wrap)
        this->m_white_space = litehtml::white_space_pre;
    }
    // Items of a flex or grid container are blocks, whatever their display.
    if (auto parent = this->parent()) {
      if (LaysOutItems(parent->get_style_property("display", false, "")) &&
          this->m_el_position != litehtml::element_position_absolute &&
          this->m_el_position != litehtml::element_position_fixed) {
        if (this->m_display == litehtml::display_inline ||
            this->m_display == litehtml::display_inline_block ||
            this->m_display == litehtml::display_inline_text) {
          this->m_display = litehtml::display_block;
        } else if (this->m_display == litehtml::display_inline_table) {
          this->m_display = litehtml::display_table;
        }
      }
    }
    const char* position = this->get_style_property("position", false, "");
    sticky_ = position && !std::strcmp(position, "sticky");
    if (sticky_) {
      // Positioned for painting order and as a containing block; its
      // offsets shift it only when scrolling asks for it.
      this->m_el_position = litehtml::element_position_relative;
      sticky_offsets_ = this->m_css_offsets;
      this->m_css_offsets = litehtml::css_offsets();
    }
    CollectPendingLengths();
    overflow_ = this->m_overflow;
    ReadDecorations();
    control_kind_ = ControlKindFor(*this);
    native_look_ = control_kind_ != ControlKind::kNone && ComputeNativeLook();
    // The engine places inline boxes by their lines and leaves their own
    // position and line box as they were: one laid out as a block before
    // must not keep that block's place for what it contains.
    if (this->m_display != old_display) ResetPlacement();
    if (!flex_ && !grid_) UnwrapTextRuns();
    ReadPaintStyle();
  }

  ItemLayoutKey ItemKey(int width, int available) {
    ItemLayoutKey key;
    key.width = width;
    key.available = std::max(available, width);
    key.forced_height = forced_height_;
    if (auto parent = this->parent()) {
      const litehtml::css_length& pw = parent->get_css_width();
      key.parent_width_auto = pw.is_predefined();
      key.parent_width = pw.val();
      key.parent_width_units = pw.units();
    }
    key.pass = Container()->layout_pass();
    return key;
  }

  // Whether the box's last layout as an item, which its boxes are in, is
  // the one its border-box width now asks for (its own width, when that
  // came out as wide, is the same request).
  bool LaidOutAtItsWidth() {
    const int width = this->width() - this->m_margins.width();
    ItemLayoutKey key = ItemKey(width, last_max_width_);
    if (item_state_.key.width < 0 && item_state_.pos.width == this->m_pos.width) {
      key.width = item_state_.key.width;
      key.available = item_state_.key.available;
    }
    return item_state_.key == key;
  }

  int LayOutAsItem(int width, int available, bool measure_only) override {
    const ItemLayoutKey key = ItemKey(width, available);
    // The subtree is as the same request left it: only the box's own
    // geometry may have been moved, stretched or measured since.
    if (item_state_valid_ && item_state_.key == key) {
      RestoreItemGeometry(item_state_);
      return item_state_.wanted;
    }
    if (measure_only) {
      if (const ItemLayoutResult* known = item_cache_.Find(key)) {
        // Inside, the box stays as its last layout left it: a request
        // like that one finds it so.
        RestoreItemGeometry(*known);
        return known->wanted;
      }
    }
    SetForcedWidth(width);
    int wanted = render(0, 0, key.available, false);
    SetForcedWidth(-1);
    // A layout cut short by the pass's budget is no answer.
    if (Container()->layout_budget_spent()) return wanted;
    ItemLayoutResult& r = item_state_;
    r.key = key;
    r.wanted = wanted;
    r.pos = this->m_pos;
    r.margins = this->m_margins;
    r.padding = this->m_padding;
    r.borders = this->m_borders;
    r.collapsed_top = margin_top_;
    r.collapsed_bottom = margin_bottom_;
    r.collapses_through = collapses_through_;
    r.own_margin_top = own_margin_top_;
    r.own_margin_bottom = own_margin_bottom_;
    r.scroll_width = scroll_width_;
    r.scroll_height = scroll_height_;
    item_state_valid_ = true;
    if (!item_cache_.Find(key)) item_cache_.Store(r);
    return wanted;
  }

  // Lengths the engine cannot hold (math functions, ch and ex): noted
  // when the box is styled, resolved when it is laid out, against the
  // width it is given (or the box its insets are relative to).
  struct PendingLength {
    litehtml::css_length* target;
    std::string value;
    enum Against { kWidth, kHeight, kInsetX, kInsetY } base;
    // What a value that cannot be resolved leaves.
    enum Fallback { kAuto, kZero, kNone } fallback;
  };

  void CollectPendingLengths() {
    pending_lengths_.clear();
    using P = PendingLength;
    const struct {
      const char* name;
      litehtml::css_length* target;
      P::Against base;
      P::Fallback fallback;
    } lengths[] = {
        {"width", &this->m_css_width, P::kWidth, P::kAuto},
        {"height", &this->m_css_height, P::kHeight, P::kAuto},
        {"min-width", &this->m_css_min_width, P::kWidth, P::kZero},
        {"min-height", &this->m_css_min_height, P::kHeight, P::kZero},
        {"max-width", &this->m_css_max_width, P::kWidth, P::kNone},
        {"max-height", &this->m_css_max_height, P::kHeight, P::kNone},
        {"margin-left", &this->m_css_margins.left, P::kWidth, P::kZero},
        {"margin-right", &this->m_css_margins.right, P::kWidth, P::kZero},
        {"margin-top", &this->m_css_margins.top, P::kWidth, P::kZero},
        {"margin-bottom", &this->m_css_margins.bottom, P::kWidth, P::kZero},
        {"padding-left", &this->m_css_padding.left, P::kWidth, P::kZero},
        {"padding-right", &this->m_css_padding.right, P::kWidth, P::kZero},
        {"padding-top", &this->m_css_padding.top, P::kWidth, P::kZero},
        {"padding-bottom", &this->m_css_padding.bottom, P::kWidth, P::kZero},
        {"left", &this->m_css_offsets.left, P::kInsetX, P::kAuto},
        {"right", &this->m_css_offsets.right, P::kInsetX, P::kAuto},
        {"top", &this->m_css_offsets.top, P::kInsetY, P::kAuto},
        {"bottom", &this->m_css_offsets.bottom, P::kInsetY, P::kAuto},
        {"text-indent", &this->m_css_text_indent, P::kWidth, P::kZero},
    };
    for (const auto& l : lengths) {
      const char* v = this->get_style_property(l.name, false, nullptr);
      if (v && NeedsLengthResolution(v))
        pending_lengths_.push_back({l.target, v, l.base, l.fallback});
    }
    const char* lh = this->get_style_property("line-height", true, nullptr);
    if (lh && NeedsLengthResolution(lh)) {
      // Numbers scale the font size; percentages and em are of it too.
      LengthBases bases = LengthBasesOf(*this);
      bases.percent = bases.font_size;
      if (std::optional<double> px = ResolveLength(lh, bases, bases.font_size)) {
        this->m_line_height = static_cast<int>(std::lround(std::max(0.0, *px)));
        this->m_lh_predefined = false;
      }
    }
    // Until laid out, without percentages: a set width is no auto one.
    if (!pending_lengths_.empty()) ResolvePendingLengths(-1);
  }

  void ResolvePendingLengths(int available_width) {
    LengthBases bases = LengthBasesOf(*this);
    const bool out_of_flow =
        this->m_el_position == litehtml::element_position_absolute ||
        this->m_el_position == litehtml::element_position_fixed;
    int inset_w = available_width, inset_h = -1;
    if (this->m_el_position == litehtml::element_position_fixed) {
      inset_w = static_cast<int>(bases.viewport_width);
      inset_h = static_cast<int>(bases.viewport_height);
    } else if (out_of_flow) {
      // The padding box of the nearest positioned ancestor, laid out by now.
      for (auto p = this->parent(); p; p = p->parent()) {
        if (p->is_positioned() || !p->parent()) {
          inset_w = p->get_position().width + p->padding_left() + p->padding_right();
          inset_h = p->get_position().height + p->padding_top() + p->padding_bottom();
          break;
        }
      }
    }
    for (const PendingLength& l : pending_lengths_) {
      switch (l.base) {
        case PendingLength::kWidth: bases.percent = available_width; break;
        case PendingLength::kHeight: bases.percent = -1; break;
        case PendingLength::kInsetX: bases.percent = inset_w; break;
        case PendingLength::kInsetY: bases.percent = inset_h; break;
      }
      if (l.base == PendingLength::kHeight) {
        // Percentages of a height need the parent's to be set.
        auto parent = this->parent();
        int h = 0;
        if (parent && !parent->get_css_height().is_predefined() &&
            parent->get_css_height().units() != litehtml::css_units_percentage &&
            ResolveCssLength(*parent, parent->get_style_property("height", false, ""),
                             -1, &h)) {
          bases.percent = h;
        }
      }
      std::optional<double> px = ResolveLength(l.value, bases);
      if (px) {
        l.target->set_value(static_cast<float>(*px), litehtml::css_units_px);
      } else if (l.fallback == PendingLength::kZero) {
        l.target->set_value(0, litehtml::css_units_px);
      } else if (available_width < 0 && l.fallback == PendingLength::kAuto &&
                 l.base == PendingLength::kWidth) {
        // Percentages wait for the layout; meanwhile it is no auto width.
        l.target->set_value(0, litehtml::css_units_px);
      } else {
        l.target->predef(0);  // auto, or none
      }
    }
  }

  void ResolveInsets() override {
    if (!pending_lengths_.empty()) ResolvePendingLengths(last_max_width_);
  }

  void RestoreItemGeometry(const ItemLayoutResult& r) {
    last_x_ = 0;
    last_y_ = 0;
    last_max_width_ = r.key.available;
    this->m_pos = r.pos;
    this->m_margins = r.margins;
    this->m_padding = r.padding;
    this->m_borders = r.borders;
    margin_top_ = r.collapsed_top;
    margin_bottom_ = r.collapsed_bottom;
    collapses_through_ = r.collapses_through;
    own_margin_top_ = r.own_margin_top;
    own_margin_bottom_ = r.own_margin_bottom;
    scroll_width_ = r.scroll_width;
    scroll_height_ = r.scroll_height;
  }

  // The content-box width an intrinsic keyword (min-content,
  // max-content, fit-content) of a width property stands for, found by
  // laying the box out with an auto width in the room the keyword gives.
  int IntrinsicWidth(const char* keyword, int x, int y, int max_width,
                     bool second_pass) {
    constexpr int kUnbounded = 1 << 20;
    auto measure = [&](int room) {
      const int saved = forced_width_;
      forced_width_ = kContentWidth;
      int wanted = render(x, y, room, second_pass);
      forced_width_ = saved;
      return std::max(0, wanted - this->content_margins_width());
    };
    if (!std::strcmp(keyword, "min-content")) return measure(0);
    const int most = measure(kUnbounded);
    if (!std::strcmp(keyword, "max-content")) return most;
    // fit-content: the room there is, within the two.
    const int room = max_width - this->content_margins_width();
    return std::min(most, std::max(measure(0), room));
  }

  static bool IsIntrinsicKeyword(const char* v) {
    return v && (!std::strcmp(v, "min-content") || !std::strcmp(v, "max-content") ||
                 !std::strcmp(v, "fit-content"));
  }

  int render(int x, int y, int max_width, bool second_pass) override {
    if (forced_width_ == -1 && !in_intrinsic_sizing_) {
      const char* width = this->get_style_property("width", false, nullptr);
      const char* min_width = this->get_style_property("min-width", false, nullptr);
      const char* max_width_value = this->get_style_property("max-width", false, nullptr);
      if (IsIntrinsicKeyword(width) || IsIntrinsicKeyword(min_width) ||
          IsIntrinsicKeyword(max_width_value)) {
        in_intrinsic_sizing_ = true;
        const bool border_box =
            this->m_box_sizing == litehtml::box_sizing_border_box;
        auto set = [&](litehtml::css_length& length, const char* keyword) {
          int content = IntrinsicWidth(keyword, x, y, max_width, second_pass);
          if (border_box) content += this->m_padding.width() + this->m_borders.width();
          length.set_value(static_cast<float>(content), litehtml::css_units_px);
        };
        const litehtml::css_length saved[] = {this->m_css_width,
                                              this->m_css_min_width,
                                              this->m_css_max_width};
        if (IsIntrinsicKeyword(width)) set(this->m_css_width, width);
        if (IsIntrinsicKeyword(min_width)) {
          set(this->m_css_min_width, min_width);
          if (this->m_css_width.is_predefined() &&
              this->m_display == litehtml::display_block &&
              this->m_float == litehtml::float_none && !this->is_positioned()) {
            // The engine applies min-width after laying the content out at
            // the width the block fills: a wider minimum is its width.
            const int fill = max_width - this->content_margins_width() +
                             (border_box ? this->m_padding.width() +
                                               this->m_borders.width()
                                         : 0);
            this->m_css_width.set_value(
                std::max(this->m_css_min_width.val(), static_cast<float>(fill)),
                litehtml::css_units_px);
          }
        }
        if (IsIntrinsicKeyword(max_width_value))
          set(this->m_css_max_width, max_width_value);
        int ret = render(x, y, max_width, second_pass);
        this->m_css_width = saved[0];
        this->m_css_min_width = saved[1];
        this->m_css_max_width = saved[2];
        in_intrinsic_sizing_ = false;
        return ret;
      }
    }
    // Any other layout leaves the subtree as no cached request had it.
    item_state_valid_ = false;
    // Over the pass's budget the box keeps what it had.
    size_t depth = 1;
    for (auto p = this->parent(); p; p = p->parent()) ++depth;
    if (!Container()->ChargeLayout(depth))
      return this->m_pos.width + this->content_margins_width();
    last_x_ = x;
    last_y_ = y;
    last_max_width_ = max_width;
    if (!pending_lengths_.empty()) ResolvePendingLengths(max_width);
    litehtml::css_length saved_width = this->m_css_width;
    if (forced_width_ == kContentWidth) {
      this->m_css_width.predef(0);  // auto
    } else if (forced_width_ >= 0) {
      int pb = this->m_padding.width() + this->m_borders.width();
      if (this->m_box_sizing != litehtml::box_sizing_border_box) {
        // Paddings and borders are known from the first layout.
        this->m_css_width.set_value(
            static_cast<float>(std::max(0, forced_width_ - pb)),
            litehtml::css_units_px);
      } else {
        this->m_css_width.set_value(static_cast<float>(forced_width_),
                                    litehtml::css_units_px);
      }
    }
    double ratio = 0;
    const bool has_ratio = AspectRatio(&ratio);
    int fixed_height = -1;
    if (has_ratio && forced_height_ < 0 && forced_width_ < 0 &&
        this->m_css_width.is_predefined() &&
        !this->m_css_height.is_predefined() &&
        this->m_css_height.units() != litehtml::css_units_percentage &&
        ResolveCssLength(*this, this->get_style_property("height", false, ""),
                         -1, &fixed_height)) {
      // A set height and a ratio give the width (both of the same box,
      // content or border, as box-sizing says).
      this->m_css_width.set_value(
          static_cast<float>(std::lround(fixed_height * ratio)),
          litehtml::css_units_px);
    }
    const bool own_layout = flex_ || grid_;
    // Its text may have changed since it was styled.
    if (dir_auto_) ReadDirection();
    if (!own_layout && (Container()->saw_text_breaking() ||
                        Container()->saw_hyphens_or_tabs()))
      RegroupOwnText();
    int ret = own_layout ? RenderFlex(x, y, max_width, second_pass)
                         : Base::render(x, y, max_width, second_pass);
    if (!own_layout && text_wrap_style_ != TextWrapStyle::kAuto)
      WrapLines(x, y, max_width, second_pass);
    this->m_css_width = saved_width;
    ret = SizeForTable(x, y, max_width, second_pass, ret);
    CollapseMargins(max_width);
    if (has_ratio && forced_height_ < 0 && this->m_css_height.is_predefined())
      ApplyAspectRatio(ratio);
    if (control_kind_ != ControlKind::kNone) ret = SizeControl(ret);
    int pb_h = this->m_padding.height() + this->m_borders.height();
    if (forced_height_ >= 0 && !own_layout) {
      this->m_pos.height = std::max(0, forced_height_ - pb_h);
    } else if (!own_layout && this->m_box_sizing == litehtml::box_sizing_border_box &&
               !this->m_css_height.is_predefined() &&
               this->m_css_height.units() != litehtml::css_units_percentage) {
      // The engine applies border-box sizing to widths only.
      int height = 0;
      if (ResolveCssLength(*this, this->get_style_property("height", false, ""),
                           -1, &height)) {
        this->m_pos.height = std::max(0, height - pb_h);
      }
    }
    // Words wider than the box, cut to fit, take their lines again.
    if (break_words_ && !own_layout && BreakOverwideWords(this->m_pos.width))
      ret = Base::render(x, y, max_width, second_pass);
    const bool finish = Container()->saw_hyphens_or_tabs();
    const bool reorder = rtl_ || Container()->saw_right_to_left_text() ||
                         Container()->saw_bidi_isolation();
    if (!own_layout && (finish || reorder)) {
      // Paragraphs: the lines between block-level children.
      std::vector<litehtml::elements_vector> paragraph;
      for (size_t i = 0; i <= this->m_boxes.size(); ++i) {
        const bool line = i < this->m_boxes.size() &&
                          this->m_boxes[i]->get_type() == litehtml::box_line;
        if (!line) {
          if (reorder && !paragraph.empty())
            ReorderParagraph(*this, paragraph, rtl_, plaintext_);
          paragraph.clear();
          continue;
        }
        paragraph.emplace_back();
        this->m_boxes[i]->get_elements(paragraph.back());
        if (finish) FinishLine(paragraph.back(), this->m_boxes[i]->left(), *Container());
      }
    }
    if (line_clamp_ > 0 && !own_layout) ClampLines();
    if (overflow_ != litehtml::overflow_visible ||
        control_kind_ == ControlKind::kTextArea) {
      UpdateScrollExtents();
    }
    return ret;
  }

  // Lines of text-wrap: balance or pretty: laid out again narrower, as
  // the style asks, in a box as wide as before.
  void WrapLines(int x, int y, int max_width, bool second_pass) {
    for (const auto& box : this->m_boxes) {
      // Lines around block-level children are no one paragraph.
      if (box->get_type() != litehtml::box_line) return;
    }
    const litehtml::position natural = this->m_pos;
    auto lay_out = [&](int inset) {
      wrap_inset_ = inset;
      if (inset > 0) Base::render(x, y, max_width, second_pass);
      wrap_inset_ = 0;
      WrappedLines out;
      litehtml::elements_vector items;
      for (const auto& box : this->m_boxes) {
        if (box->get_type() != litehtml::box_line) continue;
        items.clear();
        box->get_elements(items);
        int words = 0;
        for (const auto& item : items) words += item->is_white_space() ? 0 : 1;
        if (!words) continue;
        ++out.lines;
        out.last_line_words = words;
      }
      return out;
    };
    const int inset = TextWrapInset(text_wrap_style_, natural.width, lay_out);
    wrap_inset_ = inset;
    Base::render(x, y, max_width, second_pass);
    wrap_inset_ = 0;
    this->m_pos.width = natural.width;
  }

  int place_element(const litehtml::element::ptr& el, int max_width) override {
    return PlaceKeepingEarlierBlocks(
        el, this->m_boxes, max_width, this->m_line_height, this->m_font_metrics,
        this->m_text_align, [&] { return Base::place_element(el, max_width); });
  }

  void get_line_left_right(int y, int def_right, int& ln_left,
                           int& ln_right) override {
    Base::get_line_left_right(y, def_right, ln_left, ln_right);
    if (wrap_inset_ <= 0) return;
    // Narrower on the side the alignment leaves free.
    switch (this->m_text_align) {
      case litehtml::text_align_center:
        ln_left += wrap_inset_ / 2;
        ln_right -= wrap_inset_ - wrap_inset_ / 2;
        break;
      case litehtml::text_align_right:
        ln_left += wrap_inset_;
        break;
      default:
        ln_right -= wrap_inset_;
        break;
    }
  }

  void ReadTextBreakingStyle() {
    text_breaking_ = ReadTextBreaking(*this);
    if (!text_breaking_) return;
    Container()->NoteTextBreaking();
  }

  void RegroupOwnText() {
    RegroupText(
        this,
        [](const litehtml::element& el) {
          LayoutBox* box = LayoutBox::From(&el);
          return box ? box->text_breaking() : ReadTextBreaking(el);
        },
        [](const litehtml::element& el) -> TextGrouping* {
          LayoutBox* box = LayoutBox::From(&el);
          return box ? box->text_grouping() : nullptr;
        });
  }

  // A right-to-left box starts its lines at the right unless its
  // alignment says otherwise ("start" and "end" follow the direction).
  void ReadDirection() {
    const char* direction = this->get_style_property("direction", true, nullptr);
    rtl_ = direction && !std::strcmp(direction, "rtl");
    const char* dir = this->get_attr("dir");
    plaintext_ = ReadBidiIsolation(*this) == BidiIsolation::kPlaintext;
    dir_auto_ = (dir && !g_ascii_strcasecmp(dir, "auto")) || plaintext_;
    if (dir_auto_) rtl_ = FirstStrongIsRightToLeft(*this);
    const char* align = this->get_style_property("text-align", true, nullptr);
    const bool start = !align || !std::strcmp(align, "start");
    const bool end = align && !std::strcmp(align, "end");
    if (start)
      this->m_text_align = rtl_ ? litehtml::text_align_right : litehtml::text_align_left;
    else if (end)
      this->m_text_align = rtl_ ? litehtml::text_align_left : litehtml::text_align_right;
  }

  bool BreaksWords() {
    auto is = [&](const char* name, std::initializer_list<const char*> values) {
      const char* v = this->get_style_property(name, true, nullptr);
      if (!v) return false;
      for (const char* value : values)
        if (!std::strcmp(v, value)) return true;
      return false;
    };
    return is("overflow-wrap", {"anywhere", "break-word"}) ||
           is("word-wrap", {"anywhere", "break-word"}) ||
           is("word-break", {"break-all", "break-word"});
  }

  // Cuts the words of the box's lines (its own text and that of inline
  // boxes in it that also break words) that are wider than `width` into
  // pieces that fit; true when it cut any.
  bool BreakOverwideWords(int width) {
    if (width <= 0) return false;
    PageContainer* container = Container();
    bool cut = false;
    std::function<void(litehtml::html_tag*)> visit = [&](litehtml::html_tag* tag) {
      litehtml::elements_vector& kids = tag->children();
      for (size_t i = 0; i < kids.size(); ++i) {
        litehtml::element::ptr child = kids[i];
        // Any word, the page's own (ours) too: mends cutting only those the
        // engine made itself.
        if (!dynamic_cast<litehtml::el_text*>(child.get()) ||
            child->is_space()) {
          LayoutBox* box = LayoutBox::From(child.get());
          auto* inner = dynamic_cast<litehtml::html_tag*>(child.get());
          if (box && inner && box->breaks_words() &&
              child->get_display() == litehtml::display_inline)
            visit(inner);
          continue;
        }
        std::string text;
        child->get_text(text);
        litehtml::uint_ptr font = child->get_font();
        if (container->text_width(text.c_str(), font) <= width) continue;
        std::vector<std::string> pieces =
            container->SplitToWidth(text, font, width);
        if (pieces.size() < 2) continue;
        litehtml::elements_vector made;
        for (const std::string& piece : pieces) {
          auto el = std::make_shared<litehtml::el_text>(piece.c_str(),
                                                        this->get_document());
          el->parent(kids[i]->parent());
          made.push_back(el);
        }
        kids.erase(kids.begin() + static_cast<ptrdiff_t>(i));
        kids.insert(kids.begin() + static_cast<ptrdiff_t>(i), made.begin(),
                    made.end());
        for (const auto& el : made) el->parse_styles(false);
        i += made.size() - 1;
        cut = true;
      }
    };
    visit(this);
    return cut;
  }

  // The lines `line-clamp` (or the legacy -webkit-line-clamp of a vertical
  // -webkit-box, which lays out as a block) lets show; 0 for all.
  int ReadLineClamp(const char* display) {
    const char* value = this->get_style_property("line-clamp", false, nullptr);
    bool legacy_box = display && (!std::strcmp(display, "-webkit-box") ||
                                  !std::strcmp(display, "-webkit-inline-box"));
    if (legacy_box) {
      const char* orient =
          this->get_style_property("-webkit-box-orient", false, "");
      if (orient && !std::strcmp(orient, "vertical")) {
        this->m_display = display[8] == 'b' ? litehtml::display_block
                                            : litehtml::display_inline_block;
        if (!value)
          value = this->get_style_property("-webkit-line-clamp", false, nullptr);
      }
    }
    if (!value) return 0;
    char* end = nullptr;
    long lines = std::strtol(value, &end, 10);
    if (end == value || *end || lines <= 0) return 0;
    return static_cast<int>(std::min(lines, 100000L));
  }

  // Past the clamped line count the box ends after the last line shown
  // (when its height is its content's) and paints nothing below it.
  void ClampLines() {
    clamp_last_top_ = clamp_bottom_ = -1;
    int lines = 0;
    for (const auto& box : this->m_boxes) {
      if (box->get_type() != litehtml::box_line) continue;
      if (++lines == line_clamp_) {
        clamp_last_top_ = box->top();
        clamp_bottom_ = box->bottom();
      } else if (lines > line_clamp_) {
        break;
      }
    }
    if (lines <= line_clamp_) {
      clamp_last_top_ = clamp_bottom_ = -1;
      return;
    }
    if (this->m_css_height.is_predefined() && forced_height_ < 0)
      this->m_pos.height = std::min(this->m_pos.height, clamp_bottom_);
  }

  // Flex and grid containers and their items are formatting contexts of
  // their own: floats inside an item stay out of its siblings' lines.
  bool is_floats_holder() const override {
    if (flex_ || grid_) return true;
    if (auto parent = this->parent()) {
      if (const LayoutBox* box = LayoutBox::From(parent.get())) {
        if (box->is_flex_container() || box->is_grid_container()) return true;
      }
    }
    return Base::is_floats_holder();
  }

  // A box placed between a top and a bottom inset with an auto height
  // takes the height the insets leave; the engine sets it after laying
  // the box out, so a flex or grid box lays its items out again at it
  // (columns grow into it, rows stretch).
  void FitPositionedToInsets() {
    for (const auto& el : this->m_positioned) {
      LayoutBox* box = LayoutBox::From(el.get());
      if (!box || el->get_css_top().is_predefined() ||
          el->get_css_bottom().is_predefined() ||
          !el->get_css_height().is_predefined()) {
        continue;
      }
      litehtml::position& pos = el->get_position();
      const litehtml::position placed = pos;
      box->SetForcedHeight(placed.height + el->get_paddings().height() +
                           el->get_borders().height());
      pos.x = placed.x;
      pos.y = placed.y;
    }
  }

  void render_positioned(litehtml::render_type rt) override {
    // Percentages in the insets of what is positioned against this box
    // need its size, known only now.
    for (const auto& el : this->m_positioned) {
      if (LayoutBox* box = LayoutBox::From(el.get())) box->ResolveInsets();
    }
    Base::render_positioned(rt);
    FitPositionedToInsets();
    // The engine lays absolutely positioned children out against the
    // padding box each time; a grid then gives them their areas.
    if (place_out_of_flow_ && rt != litehtml::render_fixed_only)
      place_out_of_flow_();
  }

  void StickyOffset(int* dx, int* dy) override {
    *dx = *dy = 0;
    auto parent = this->parent();
    if (!sticky_ || !parent) return;
    // Everything in document coordinates as laid out (unscrolled).
    litehtml::position self = this->get_placement();
    self += this->m_padding;
    self += this->m_borders;
    litehtml::position block = parent->get_placement();
    litehtml::position port;
    litehtml::element::ptr scroller = parent;
    for (; scroller; scroller = scroller->parent()) {
      if (scroller->get_overflow() != litehtml::overflow_visible &&
          LayoutBox::From(scroller.get()) && scroller->parent()) {
        break;
      }
    }
    if (scroller) {
      LayoutBox* box = LayoutBox::From(scroller.get());
      port = scroller->get_placement();
      port += scroller->get_paddings();
      port.x += box->scroll_left();
      port.y += box->scroll_top();
    } else {
      PageContainer* c = Container();
      port = litehtml::position(c->document_scroll_x(), c->document_scroll_y(),
                                c->viewport_width(), c->viewport_height());
    }
    auto inset = [&](litehtml::css_length l, int base, int* out) {
      if (l.is_predefined()) return false;
      *out = this->get_document()->cvt_units(l, this->get_font_size(), base);
      return true;
    };
    auto stick = [](int start, int end, int port_start, int port_end,
                    bool has_start, int inset_start, bool has_end,
                    int inset_end, int block_start, int block_end) {
      int d = 0;
      if (has_end && end > port_end - inset_end) {
        d = std::max(port_end - inset_end - end, std::min(0, block_start - start));
      }
      if (has_start && start + d < port_start + inset_start) {
        d = std::min(port_start + inset_start - start,
                     std::max(0, block_end - end));
      }
      return d;
    };
    int t = 0, b = 0, l = 0, r = 0;
    bool ht = inset(sticky_offsets_.top, port.height, &t);
    bool hb = inset(sticky_offsets_.bottom, port.height, &b);
    bool hl = inset(sticky_offsets_.left, port.width, &l);
    bool hr = inset(sticky_offsets_.right, port.width, &r);
    // The margin box stays inside the containing block.
    *dy = stick(self.y, self.bottom(), port.y, port.bottom(), ht, t, hb, b,
                block.y + this->m_margins.top,
                block.bottom() - this->m_margins.bottom);
    *dx = stick(self.x, self.right(), port.x, port.right(), hl, l, hr, r,
                block.x + this->m_margins.left,
                block.right() - this->m_margins.right);
  }

  void draw_stacking_context(litehtml::uint_ptr hdc, int x, int y,
                             const litehtml::position* clip,
                             bool with_positioned) override {
    int dx = 0, dy = 0;
    if (sticky_) StickyOffset(&dx, &dy);
    PaintStackingContents(this, hdc, x + dx, y + dy, clip, with_positioned);
  }

  void draw(litehtml::uint_ptr hdc, int x, int y,
            const litehtml::position* clip) override {
    PdfTagScope tag(*this, true, x, y, clip);
    if (sticky_) {
      int dx = 0, dy = 0;
      StickyOffset(&dx, &dy);
      x += dx;
      y += dy;
    }
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!box_shadows_.empty() && cr && this->is_replaced()) {
      // Replaced boxes paint their background themselves.
      litehtml::position border_box = BorderBoxAt(x, y);
      cairo_save(cr);
      Container()->ApplyClips(cr);
      PaintOuterShadows(cr, border_box, RadiusOf(border_box), box_shadows_);
      cairo_restore(cr);
    }
    if constexpr (std::is_same_v<Base, litehtml::el_image>) {
      Container()->SetContentImage(this->get_attr("src"));
      if (cr && HasObjectFit(*this)) DrawFittedImage(cr, x, y, clip);
      else Base::draw(hdc, x, y, clip);
      Container()->SetContentImage(nullptr);
    } else {
      Base::draw(hdc, x, y, clip);
    }
    if (outline_ && cr && this->is_visible()) PaintOutlines(cr, x, y);
    if (embedded_ && this->is_visible() && hdc) {
      litehtml::position content = this->m_pos;
      content.x += x;
      content.y += y;
      Container()->PaintEmbeddedContent(dom_element_,
                                         reinterpret_cast<cairo_t*>(hdc),
                                         content);
    }
    if (control_kind_ != ControlKind::kNone && this->is_visible())
      PaintControl(reinterpret_cast<cairo_t*>(hdc), x, y);
  }

  void draw_children(litehtml::uint_ptr hdc, int x, int y,
                     const litehtml::position* clip, litehtml::draw_flag flag,
                     int zindex) override {
    // A textarea and a select paint their value, not their children; a
    // progress and a meter their bar (the children are for pages that
    // know neither).
    if (control_kind_ == ControlKind::kTextArea ||
        control_kind_ == ControlKind::kSelect ||
        control_kind_ == ControlKind::kListBox ||
        control_kind_ == ControlKind::kProgress ||
        control_kind_ == ControlKind::kMeter) {
      return;
    }
    PdfTagScope tag(*this, false, x, y, clip, flag == litehtml::draw_inlines);
    PdfLinkScope link(*this, hdc, flag == litehtml::draw_inlines);
    PageContainer* container = Container();
    const std::vector<Shadow>* outer_text_shadows =
        text_shadow_set_ ? container->SetTextShadows(&text_shadows_) : nullptr;
    const bool clamped = clamp_bottom_ >= 0 && flag == litehtml::draw_inlines;
    if (clamped) {
      const int top = y + this->m_pos.y - scroll_top_;
      container->BeginLineClamp(top + clamp_last_top_, top + clamp_bottom_,
                                x + this->m_pos.x + this->m_pos.width);
    }
    DrawChildrenClipped(hdc, x, y, clip, flag, zindex);
    if (clamped) container->EndLineClamp(reinterpret_cast<cairo_t*>(hdc));
    if (text_shadow_set_) container->SetTextShadows(outer_text_shadows);
  }

  void DrawChildrenClipped(litehtml::uint_ptr hdc, int x, int y,
                           const litehtml::position* clip,
                           litehtml::draw_flag flag, int zindex) {
    if (overflow_ == litehtml::overflow_visible) {
      DrawChildrenInOrder(hdc, x, y, clip, flag, zindex);
      return;
    }
    PageContainer* container = Container();
    litehtml::position padding_box = this->m_pos;
    padding_box.x += x;
    padding_box.y += y;
    padding_box += this->m_padding;
    // Children are clipped to the padding box's rounded corners.
    litehtml::position border_box = BorderBoxAt(x, y);
    container->set_clip(padding_box,
                        InnerRadius(RadiusOf(border_box), this->m_borders.left,
                                    this->m_borders.top, this->m_borders.right,
                                    this->m_borders.bottom),
                        true, true);
    // The clip above stands for ours: the scrolled children must not be
    // clipped again at their shifted place.
    litehtml::overflow saved = this->m_overflow;
    this->m_overflow = litehtml::overflow_visible;
    const char* text_overflow =
        this->get_style_property("text-overflow", false, "clip");
    bool ellipsis = flag == litehtml::draw_inlines && text_overflow &&
                    !std::strcmp(text_overflow, "ellipsis");
    if (ellipsis)
      container->BeginEllipsis(this->m_pos.x + x + this->m_pos.width);
    DrawChildrenInOrder(hdc, x - scroll_left_, y - scroll_top_, clip, flag,
                        zindex);
    if (ellipsis) container->EndEllipsis();
    this->m_overflow = saved;
    container->del_clip();
    if (flag == litehtml::draw_inlines && IsScrollContainer())
      PaintScrollbars(reinterpret_cast<cairo_t*>(hdc), padding_box);
  }

  bool removeChild(const litehtml::element::ptr& el) override {
    if (Base::removeChild(el)) return true;
    // Text inside a flex container sits in an anonymous box of ours.
    for (auto& child : this->m_children) {
      const char* tag = child->get_tagName();
      if (tag && !std::strcmp(tag, kAnonymousFlexItemTag) &&
          child->removeChild(el)) {
        if (!child->get_children_count()) Base::removeChild(child);
        return true;
      }
    }
    return false;
  }

 private:
  PageContainer* Container() {
    return static_cast<PageContainer*>(this->get_document()->container());
  }

  // Tables keep the engine's walk over their cells.
  void DrawChildrenInOrder(litehtml::uint_ptr hdc, int x, int y,
                           const litehtml::position* clip,
                           litehtml::draw_flag flag, int zindex) {
    if (this->m_display == litehtml::display_table ||
        this->m_display == litehtml::display_inline_table) {
      Base::draw_children(hdc, x, y, clip, flag, zindex);
    } else {
      PaintChildren(this, this, this->m_children, hdc, x, y, clip, flag,
                    zindex);
    }
  }

  // A scoped sheet matches the elements of its scope with its own rules
  // and the others (hosts, slotted elements) with its :host and
  // ::slotted rules only.
  void ApplyScoped(const ScopedSheet& scoped) {
    const std::string host_class = HostClass(scoped.key);
    const std::string slotted_class = SlottedClass(scoped.key);
    const bool inside = scope_key_ == scoped.key;
    auto outer = [&](const litehtml::css_selector& selector) {
      for (const auto& attr : selector.m_right.m_attrs) {
        if (attr.attribute != "class") continue;
        if (attr.val == host_class || attr.val == slotted_class) return true;
        for (const auto& cls : attr.class_val) {
          if (cls == host_class || cls == slotted_class) return true;
        }
      }
      return false;
    };
    bool any = false;
    for (const auto& selector : scoped.sheet->selectors()) {
      if (outer(*selector) != inside) {
        any = true;
        break;
      }
    }
    if (any) {
      // No removal of the ::before and ::after boxes here: the default
      // sheet's styling made them anew, and another tree's sheet, styled
      // before this one, may have given them their content.
      // The style attribute's custom properties reach the var()s of the
      // rules (the engine reads the attribute only after every sheet).
      if (const char* attribute = this->get_attr("style");
          inside && attribute && std::strstr(attribute, "--")) {
        const std::string custom = CustomDeclarations(attribute);
        if (!custom.empty()) Base::add_style(custom, "");
      }
      for (const auto& selector : scoped.sheet->selectors()) {
        if (outer(*selector) != inside) ApplySelector(selector, nullptr);
      }
    }
    ApplyToChildren(*scoped.sheet);
  }

  // Matches `selector` against the element and takes its declarations
  // (`parsed` when the index parsed them already).
  void ApplySelector(const litehtml::css_selector::ptr& selector,
                     const litehtml::style* parsed) {
    int match = this->select(*selector, false);
    if (match == litehtml::select_no_match) return;
    auto used = std::make_unique<litehtml::used_selector>(selector, false);
    if (selector->is_media_valid() &&
        (!(match & litehtml::select_match_pseudo_class) ||
         this->select(*selector, true) != litehtml::select_no_match)) {
      if (match & litehtml::select_match_with_after) {
        if (auto after = this->get_element_after())
          after->add_style(selector->m_style, selector->m_baseurl);
      } else if (match & litehtml::select_match_with_before) {
        if (auto before = this->get_element_before())
          before->add_style(selector->m_style, selector->m_baseurl);
      } else {
        if (parsed) {
          this->m_style.combine(*parsed);
        } else {
          this->add_style(selector->m_style, selector->m_baseurl);
        }
        used->m_used = true;
      }
    }
    this->m_used_styles.push_back(std::move(used));
  }

  void ApplyToChildren(const litehtml::css& sheet) {
    if (StyleAloneScope::active()) return;
    for (auto& child : this->m_children) {
      if (child->get_display() != litehtml::display_inline_text)
        child->apply_stylesheet(sheet);
    }
  }

  // Styling by the author cascade: the declarations of the rules that
  // match, normal ones in cascade order, then the important ones in
  // theirs. The var()s read are noted in `deps` (the element's, for its
  // ::before and ::after too). `attribute_custom`: the custom properties of the
  // style attribute, over those of the rules and seen by their var()s.
  template <class Target>
  static void ApplyEntries(Target& target, litehtml::style* own,
                           std::vector<const StyleCascade::Entry*>& matched,
                           VarDependencies* deps,
                           const std::string& attribute_custom = {}) {
    auto add = [&](const std::string& text, const std::string& base_url) {
      // The element's own add_style() notes them itself.
      if (!own) deps->Add(text);
      target.add_style(text, base_url);
    };
    for (const StyleCascade::Entry* e : matched) {
      if (!e->rule->custom.empty()) add(e->rule->custom, e->rule->base_url);
    }
    if (!attribute_custom.empty()) add(attribute_custom, "");
    for (const StyleCascade::Entry* e : matched) {
      if (own && e->rule->normal) own->combine(*e->rule->normal);
      else if (!e->rule->normal_text.empty())
        add(e->rule->normal_text, e->rule->base_url);
    }
    StyleCascade::OrderForImportant(&matched);
    for (const StyleCascade::Entry* e : matched) {
      if (own && e->rule->important) own->combine(*e->rule->important);
      else if (!e->rule->important_text.empty())
        add(e->rule->important_text, e->rule->base_url);
    }
  }

  void ApplyCascade(const StyleCascade& cascade) {
    cascade_serial_ = cascade.serial();
    cascade_checks_.clear();
    // The document's sheets do not reach into shadow trees.
    if (!dom_element_ || !scope_key_.empty()) {
      ApplyToChildren(cascade.marker());
      return;
    }
    this->remove_before_after();
    // Reused by the children, once this element is done with them.
    thread_local std::vector<const StyleCascade::Entry*> matched, before,
        after;
    cascade.CollectAll(*dom_element_, &matched, &before, &after,
                       &cascade_checks_);
    // Custom properties of the style attribute reach the var()s of the
    // rules, here and below (the engine reads the attribute only after
    // the whole subtree took the sheets).
    std::string attribute_custom;
    if (const char* attribute = this->get_attr("style");
        attribute && std::strstr(attribute, "--"))
      attribute_custom = CustomDeclarations(attribute);
    ApplyEntries(*this, &this->m_style, matched, &this->var_dependencies_,
                 attribute_custom);
    if (!before.empty()) {
      if (auto box = this->get_element_before())
        ApplyEntries(*box, nullptr, before, &this->var_dependencies_);
    }
    if (!after.empty()) {
      if (auto box = this->get_element_after())
        ApplyEntries(*box, nullptr, after, &this->var_dependencies_);
    }
    ApplyToChildren(cascade.marker());
  }

  // The engine's styling of the element and its subtree by one sheet,
  // trying only the selectors the index gives for the element, in the
  // sheet's order, and merging their parsed declarations.
  void ApplyIndexed(const SelectorIndex& index) {
    // The document's sheets do not reach into shadow trees.
    if (!scope_key_.empty() && index.document_scope_only()) {
      ApplyToChildren(index.sheet());
      return;
    }
    this->remove_before_after();
    thread_local std::vector<size_t> candidates;
    index.CandidatesFor(this->m_tag, this->get_attr("id"),
                        this->m_class_values, &candidates);
    const litehtml::css_selector::vector& selectors = index.sheet().selectors();
    struct Match {
      size_t index;
      int match;
      bool applies;
    };
    thread_local std::vector<Match> matches;
    matches.clear();
    bool customs = false;
    for (size_t i : candidates) {
      const litehtml::css_selector::ptr& selector = selectors[i];
      int match = this->select(*selector, false);
      if (match == litehtml::select_no_match) continue;
      bool applies = selector->is_media_valid() &&
                     (!(match & litehtml::select_match_pseudo_class) ||
                      this->select(*selector, true) != litehtml::select_no_match);
      matches.push_back({i, match, applies});
      customs = customs || (applies && !index.CustomDeclarations(i).empty());
    }
    if (customs) {
      // Custom properties first, so that the var() of an earlier rule sees
      // what a later one defines.
      for (const Match& m : matches) {
        if (m.applies && !(m.match & (litehtml::select_match_with_after |
                                      litehtml::select_match_with_before))) {
          const std::string& custom = index.CustomDeclarations(m.index);
          if (!custom.empty())
            this->add_style(custom, selectors[m.index]->m_baseurl);
        }
      }
    }
    for (const Match& m : matches) {
      const litehtml::css_selector::ptr& selector = selectors[m.index];
      auto used = std::make_unique<litehtml::used_selector>(selector, false);
      if (m.applies) {
        if (m.match & litehtml::select_match_with_after) {
          if (auto after = this->get_element_after())
            after->add_style(selector->m_style, selector->m_baseurl);
        } else if (m.match & litehtml::select_match_with_before) {
          if (auto before = this->get_element_before())
            before->add_style(selector->m_style, selector->m_baseurl);
        } else {
          if (const litehtml::style* parsed = index.Declarations(m.index)) {
            this->m_style.combine(*parsed);
          } else {
            this->add_style(selector->m_style, selector->m_baseurl);
          }
          used->m_used = true;
        }
      }
      this->m_used_styles.push_back(std::move(used));
    }
    // `candidates` and `matches` are reused by the children.
    ApplyToChildren(index.sheet());
  }

  // Wraps each run of text directly inside a flex container in an
  // anonymous block, which is then one flex item.
  void WrapTextRuns() {
    auto& kids = this->m_children;
    litehtml::elements_vector out;
    std::shared_ptr<litehtml::element> anon;
    bool changed = false;
    for (auto& child : kids) {
      bool is_text = !LayoutBox::From(child.get()) &&
                     !std::strcmp(child->get_tagName(), "") &&
                     !child->is_comment();
      if (!is_text) {
        anon.reset();
        out.push_back(child);
        continue;
      }
      if (!anon) {
        // Runs of only white space make no item.
        const char* prev_tag = out.empty() ? nullptr : out.back()->get_tagName();
        if (prev_tag && !std::strcmp(prev_tag, kAnonymousFlexItemTag)) {
          anon = out.back();
        } else if (child->is_white_space()) {
          out.push_back(child);
          continue;
        } else {
          anon = CreateLayoutTag(kAnonymousFlexItemTag, this->get_document());
          anon->set_tagName(kAnonymousFlexItemTag);
          anon->add_style("display: block", "");
          anon->parent(this->shared_from_this());
          out.push_back(anon);
        }
      }
      anon->appendChild(child);
      changed = true;
    }
    if (!changed) return;
    StyleReadCache::Invalidate();
    kids.swap(out);
    for (auto& child : kids) {
      const char* tag = child->get_tagName();
      if (tag && !std::strcmp(tag, kAnonymousFlexItemTag)) {
        child->parse_styles(false);
        for (size_t i = 0; i < child->get_children_count(); ++i)
          child->get_child(static_cast<int>(i))->parse_styles(false);
      }
    }
  }

  // Gives back the text of anonymous items to a box that is no longer a
  // flex container.
  void UnwrapTextRuns() {
    auto& kids = this->m_children;
    auto is_anonymous = [](const litehtml::element::ptr& child) {
      const char* tag = child->get_tagName();
      return tag && !std::strcmp(tag, kAnonymousFlexItemTag);
    };
    if (std::none_of(kids.begin(), kids.end(), is_anonymous)) return;
    StyleReadCache::Invalidate();
    litehtml::elements_vector out;
    for (auto& child : kids) {
      if (!is_anonymous(child)) {
        out.push_back(child);
        continue;
      }
      for (size_t i = 0; i < child->get_children_count(); ++i) {
        litehtml::element::ptr text = child->get_child(static_cast<int>(i));
        text->parent(this->shared_from_this());
        text->parse_styles(false);
        out.push_back(text);
      }
    }
    kids.swap(out);
  }

  int RenderFlex(int x, int y, int max_width, bool second_pass) {
    WrapTextRuns();
    // The block layout of the box without its children gives its own
    // geometry: margins, paddings, borders, width and any set height.
    litehtml::elements_vector children;
    children.swap(this->m_children);
    int ret = Base::render(x, y, max_width, second_pass);
    children.swap(this->m_children);
    if (this->is_positioned()) {
      // The block layout above did not see the out-of-flow children: they
      // would never be laid out (and painted nowhere).
      for (const auto& child : this->m_children) {
        litehtml::element_position p = child->get_element_position();
        if ((p == litehtml::element_position_absolute ||
             p == litehtml::element_position_fixed) &&
            std::find(this->m_positioned.begin(), this->m_positioned.end(),
                      child) == this->m_positioned.end()) {
          this->m_positioned.push_back(child);
        }
      }
    }

    FlexContainerBox box;
    const bool auto_width = this->m_css_width.is_predefined();
    box.shrink_to_fit =
        auto_width && forced_width_ < 0 &&
        (this->m_display == litehtml::display_inline_block ||
         this->m_float != litehtml::float_none ||
         this->m_el_position == litehtml::element_position_absolute ||
         this->m_el_position == litehtml::element_position_fixed);
    box.content_width =
        box.shrink_to_fit
            ? std::max(0, max_width - this->content_margins_width())
            : this->m_pos.width;
    int pb_h = this->m_padding.height() + this->m_borders.height();
    int predefined = 0;
    if (forced_height_ >= 0) {
      box.content_height = std::max(0, forced_height_ - pb_h);
    } else if (this->get_predefined_height(predefined)) {
      // The engine applies border-box sizing to widths only.
      box.content_height =
          this->m_box_sizing == litehtml::box_sizing_border_box
              ? std::max(0, this->m_pos.height - pb_h)
              : this->m_pos.height;
    } else {
      box.min_height = this->m_pos.height;
      int max_h = 0;
      if (ResolveCssLength(*this,
                           this->get_style_property("max-height", false, ""),
                           -1, &max_h)) {
        box.max_height =
            this->m_box_sizing == litehtml::box_sizing_border_box
                ? std::max(0, max_h - pb_h)
                : max_h;
      }
    }
    FlexLayoutResult result =
        grid_ ? LayOutGridItems(*this, box) : LayOutFlexItems(*this, box);
    this->m_pos.width = result.content_width;
    this->m_pos.height = result.content_height;
    place_out_of_flow_ = std::move(result.place_out_of_flow);
    if (this->is_positioned()) this->render_positioned(litehtml::render_all);
    if (box.shrink_to_fit || auto_width) {
      return std::max(0, std::min(result.max_content_width,
                                  box.shrink_to_fit ? box.content_width
                                                    : result.max_content_width)) +
             this->content_margins_width();
    }
    return ret;
  }

  // What the engine's table layout leaves out: a table's min-width, and
  // the fixed layout, where the columns take the widths the cells of the
  // first row set (the rest share what is left), never their content's.
  int SizeForTable(int x, int y, int max_width, bool second_pass, int ret) {
    if (this->m_display == litehtml::display_table) {
      litehtml::css_length saved = this->m_css_width;
      // The engine sizes a table's border box by its width.
      const int min_width = this->m_css_min_width.is_predefined()
                                ? 0
                                : this->m_css_min_width.calc_percent(max_width);
      const int border_box = this->m_pos.width + this->m_padding.width() +
                             this->m_borders.width();
      if (border_box < min_width) {
        this->m_css_width.set_value(static_cast<float>(min_width),
                                    litehtml::css_units_px);
        ret = Base::render(x, y, max_width, second_pass);
      }
      ret = SpreadAutoColumns(x, y, max_width, second_pass, ret);
      this->m_css_width = saved;
      return ret;
    }
    if (this->m_display != litehtml::display_table_cell) return ret;
    for (auto p = this->parent(); p; p = p->parent()) {
      if (p->get_display() != litehtml::display_table &&
          p->get_display() != litehtml::display_inline_table) {
        continue;
      }
      const char* layout = p->get_style_property("table-layout", false, "");
      if (!layout || std::strcmp(layout, "fixed") ||
          p->get_css_width().is_predefined()) {
        return ret;
      }
      const int width = this->m_css_width.is_predefined()
                            ? 0
                            : this->m_css_width.calc_percent(max_width);
      return std::min(ret, width + this->content_margins_width());
    }
    return ret;
  }

  // A table wider than its columns' content gives the room left to its
  // auto columns in proportion to their widest content, where the engine
  // gives it all to the last one.
  int SpreadAutoColumns(int x, int y, int max_width, bool second_pass,
                        int ret) {
    litehtml::table_grid* grid = this->m_grid.get();
    if (!grid || this->m_css_width.is_predefined() || grid->cols_count() < 2)
      return ret;
    const char* layout = this->get_style_property("table-layout", false, "");
    if (layout && !std::strcmp(layout, "fixed")) return ret;
    const int cols = grid->cols_count();
    int room = 0, content = 0;
    for (int c = 0; c < cols; ++c) {
      const litehtml::table_column& column = grid->column(c);
      if (!column.css_width.is_predefined()) return ret;
      room += column.width;
      content += column.max_width;
    }
    if (content <= 0 || room <= content) return ret;
    std::vector<litehtml::css_length> saved;
    int given = 0;
    for (int c = 0; c < cols; ++c) {
      litehtml::table_column& column = grid->column(c);
      saved.push_back(column.css_width);
      int width = c + 1 < cols ? column.max_width + static_cast<int>(
                                     static_cast<long long>(room - content) *
                                     column.max_width / content)
                               : room - given;
      given += width;
      column.css_width.set_value(static_cast<float>(width),
                                 litehtml::css_units_px);
    }
    ret = Base::render(x, y, max_width, second_pass);
    for (int c = 0; c < cols; ++c) grid->column(c).css_width = saved[c];
    return ret;
  }

  // Whether the box's content lays out on its own: its children's margins
  // never collapse with its own.
  bool IsFormattingContextRoot() const {
    auto parent = this->parent();
    if (!parent || flex_ || grid_ || control_kind_ != ControlKind::kNone)
      return true;
    if (LayoutBox* p = LayoutBox::From(parent.get());
        p && (p->is_flex_container() || p->is_grid_container()))
      return true;
    if (this->m_float != litehtml::float_none ||
        this->m_el_position == litehtml::element_position_absolute ||
        this->m_el_position == litehtml::element_position_fixed ||
        this->m_overflow != litehtml::overflow_visible) {
      return true;
    }
    switch (this->m_display) {
      case litehtml::display_block:
      case litehtml::display_list_item:
        break;
      default:
        return true;
    }
    const char* display = this->get_style_property("display", false, "");
    return display && !std::strcmp(display, "flow-root");
  }

  int CssMargin(const litehtml::css_length& margin, int containing_width) {
    return margin.is_predefined() ? 0 : margin.calc_percent(containing_width);
  }

  // Places the block children anew with their margins collapsed, as the
  // engine collapses them only between boxes without paddings or borders
  // and never through empty ones; and records the box's own collapsed
  // margins for its parent. Boxes with inline content, floats or cleared
  // children keep the engine's placement.
  void CollapseMargins(int containing_width) {
    margin_top_ = CollapsedMargin();
    margin_bottom_ = CollapsedMargin();
    collapses_through_ = false;
    own_margin_top_ = CssMargin(this->m_css_margins.top, containing_width);
    own_margin_bottom_ =
        CssMargin(this->m_css_margins.bottom, containing_width);
    margin_top_.Add(own_margin_top_);
    margin_bottom_.Add(own_margin_bottom_);
    switch (this->m_display) {
      case litehtml::display_block:
      case litehtml::display_list_item:
      case litehtml::display_inline_block:
      case litehtml::display_table_cell:
      case litehtml::display_table_caption:
        break;
      default:
        return;
    }
    // A replaced box's size is its content's, whatever children it has.
    if (flex_ || grid_ || control_kind_ != ControlKind::kNone ||
        this->is_replaced())
      return;
    auto& kids = this->m_children;
    const bool collapsible_spaces =
        this->m_white_space != litehtml::white_space_pre &&
        this->m_white_space != litehtml::white_space_pre_wrap &&
        this->m_white_space != litehtml::white_space_pre_line;
    // Boxes that take no part in the flow of blocks.
    auto skipped = [&](const litehtml::element::ptr& child) {
      litehtml::element_position position = child->get_element_position();
      return child->get_display() == litehtml::display_none ||
             position == litehtml::element_position_absolute ||
             position == litehtml::element_position_fixed ||
             (collapsible_spaces && !LayoutBox::From(child.get()) &&
              child->is_white_space());
    };
    for (const auto& child : kids) {
      if (skipped(child)) continue;
      litehtml::style_display d = child->get_display();
      bool block = d == litehtml::display_block ||
                   d == litehtml::display_list_item ||
                   d == litehtml::display_table;
      if (!block || child->get_float() != litehtml::float_none ||
          child->get_clear() != litehtml::clear_none) {
        return;
      }
    }
    const bool root = IsFormattingContextRoot();
    const bool top_adjoins =
        !root && this->m_padding.top == 0 && this->m_borders.top == 0;
    const bool auto_height = this->m_css_height.is_predefined() &&
                             forced_height_ < 0 &&
                             (this->m_css_min_height.is_predefined() ||
                              this->m_css_min_height.val() == 0) &&
                             this->m_css_max_height.is_predefined();
    const bool bottom_adjoins = !root && auto_height &&
                                this->m_padding.bottom == 0 &&
                                this->m_borders.bottom == 0;
    CollapsedMargin escaped = margin_top_;
    CollapsedMargin pending;
    int cursor = 0;
    bool first = true;
    for (const auto& child : kids) {
      if (skipped(child)) continue;
      CollapsedMargin top, bottom;
      bool through = false;
      if (LayoutBox* box = LayoutBox::From(child.get())) {
        top = box->collapsed_margin_top();
        bottom = box->collapsed_margin_bottom();
        through = box->collapses_through();
      } else {
        top.Add(child->margin_top());
        bottom.Add(child->margin_bottom());
      }
      litehtml::position& pos = child->get_position();
      const int border_top = pos.y - child->padding_top() - child->border_top();
      const int border_height = pos.height + child->padding_top() +
                                child->padding_bottom() + child->border_top() +
                                child->border_bottom();
      int relative = 0;
      if (child->get_element_position() ==
          litehtml::element_position_relative) {
        litehtml::css_offsets offsets = child->get_css_offsets();
        if (!offsets.top.is_predefined()) {
          relative = offsets.top.calc_percent(this->m_pos.height);
        } else if (!offsets.bottom.is_predefined()) {
          relative = -offsets.bottom.calc_percent(this->m_pos.height);
        }
      }
      int target;
      if (through) {
        // Where its margins put it; they go on to the next box.
        target = (first && top_adjoins ? 0 : cursor) + pending.value();
        pending.Add(top);
        pending.Add(bottom);
      } else {
        pending.Add(top);
        if (first && top_adjoins) {
          escaped.Add(pending);
          target = 0;
        } else {
          target = cursor + pending.value();
        }
      }
      const int dy = target + relative - border_top;
      if (dy) {
        pos.y += dy;
        this->update_floats(dy, child);
      }
      if (through) continue;
      cursor = target + border_height;
      pending = bottom;
      first = false;
    }
    int content_height = cursor;
    if (first) {
      // No box inside that is not empty: the margins inside adjoin the top.
      if (top_adjoins) {
        escaped.Add(pending);
        if (bottom_adjoins && this->m_pos.height == 0 &&
            this->m_css_min_height.val() == 0) {
          collapses_through_ = true;
          escaped.Add(margin_bottom_);
          margin_bottom_ = CollapsedMargin();
        }
      } else {
        content_height += pending.value();
      }
    } else if (bottom_adjoins) {
      margin_bottom_.Add(pending);
    } else {
      content_height += pending.value();
    }
    if (top_adjoins) margin_top_ = escaped;
    if (auto_height) this->m_pos.height = std::max(0, content_height);
    // For the engine's placement, where a parent keeps it.
    this->m_margins.top = margin_top_.value();
    this->m_margins.bottom = margin_bottom_.value();
  }

  // The ratio of aspect-ratio that applies to this box, if any.
  bool AspectRatio(double* ratio) {
    bool prefer_natural = false;
    if (!ParseAspectRatio(this->get_style_property("aspect-ratio", false, nullptr),
                          ratio, &prefer_natural)) {
      return false;
    }
    if constexpr (std::is_same_v<Base, litehtml::el_image>) {
      // An image's own ratio comes first with `auto`, once it is known.
      litehtml::size natural;
      this->get_content_size(natural, 0);
      if (prefer_natural && natural.width > 0 && natural.height > 0) return false;
    }
    return true;
  }

  // An auto height from the width and the ratio: at least the content's
  // height (for boxes whose content shows), within min- and max-height.
  void ApplyAspectRatio(double ratio) {
    const int pb_w = this->m_padding.width() + this->m_borders.width();
    const int pb_h = this->m_padding.height() + this->m_borders.height();
    const bool border_box =
        this->m_box_sizing == litehtml::box_sizing_border_box;
    double width = this->m_pos.width + (border_box ? pb_w : 0);
    int height = static_cast<int>(std::lround(width / ratio)) -
                 (border_box ? pb_h : 0);
    if (this->m_overflow == litehtml::overflow_visible &&
        !std::is_same_v<Base, litehtml::el_image>) {
      height = std::max(height, this->m_pos.height);
    }
    int limit = 0;
    if (ResolveCssLength(*this, this->get_style_property("max-height", false, ""),
                         -1, &limit)) {
      height = std::min(height, border_box ? limit - pb_h : limit);
    }
    if (ResolveCssLength(*this, this->get_style_property("min-height", false, ""),
                         -1, &limit)) {
      height = std::max(height, border_box ? limit - pb_h : limit);
    }
    this->m_pos.height = std::max(0, height);
  }

  int SizeControl(int ret) {
    litehtml::font_metrics fm;
    litehtml::uint_ptr font = this->get_font(&fm);
    PageContainer* container = Container();
    bool auto_width = this->m_css_width.is_predefined();
    bool auto_height = this->m_css_height.is_predefined();
    int width = -1;
    switch (control_kind_) {
      case ControlKind::kInputButton:
        width = container->TextWidth(InputButtonLabel(*this), font);
        break;
      case ControlKind::kFile:
        width = FileInputWidth(container, font, this->get_attr("multiple"),
                               ControlValue());
        if (auto_height)
          this->m_pos.height = fm.height + 2 * (kFileButtonPaddingY + 1);
        break;
      case ControlKind::kSelect: {
        std::vector<litehtml::element::ptr> options;
        CollectOptions(*this, &options);
        width = 0;
        for (auto& option : options)
          width = std::max(width, container->TextWidth(TextOf(option), font));
        width += fm.height;  // room for the arrow
        break;
      }
      case ControlKind::kListBox: {
        std::vector<litehtml::element::ptr> options;
        CollectOptions(*this, &options);
        width = 0;
        for (auto& option : options)
          width = std::max(width, container->TextWidth(TextOf(option), font));
        width += 2 * kListBoxPadding;
        if (auto_height)
          this->m_pos.height = ListBoxRows() * (fm.height + kListBoxRowSpacing);
        break;
      }
      case ControlKind::kTextField:
      case ControlKind::kPassword:
      case ControlKind::kNumber: {
        // As many average characters as the size attribute says.
        int size = std::atoi(this->get_attr("size", "20"));
        if (size <= 0) size = 20;
        const double average =
            container->TextWidth("abcdefghijklmnopqrstuvwxyz", font) / 26.0;
        width = static_cast<int>(std::lround(size * average));
        if (control_kind_ == ControlKind::kNumber)
          width += StepButtonsWidth(control_kind_, this->m_pos);
        break;
      }
      default:
        break;
    }
    if (auto_width && width >= 0) {
      this->m_pos.width = width;
      ret = width + this->content_margins_width();
    }
    if (auto_height && (control_kind_ == ControlKind::kInputButton ||
                        control_kind_ == ControlKind::kSelect ||
                        IsSingleLineTextKind(control_kind_))) {
      this->m_pos.height = fm.height;
    }
    return ret;
  }

  static bool SameColor(const litehtml::web_color& a,
                        const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue &&
           a.alpha == b.alpha;
  }

  // See native_look(). The page restyles a control by changing the
  // background or border the user agent gives it, as browsers take it.
  bool ComputeNativeLook() {
    appearance_none_ = false;
    for (const char* name :
         {"appearance", "-webkit-appearance", "-moz-appearance"}) {
      const char* v = this->get_style_property(name, false, nullptr);
      if (v && !g_ascii_strcasecmp(v, "none")) appearance_none_ = true;
    }
    if (appearance_none_) return false;
    switch (control_kind_) {
      case ControlKind::kCheckbox:
      case ControlKind::kRadio:
      case ControlKind::kRange:
      case ControlKind::kProgress:
      case ControlKind::kMeter:
        return true;
      default:
        break;
    }
    const bool button_like = control_kind_ == ControlKind::kInputButton ||
                             control_kind_ == ControlKind::kButton ||
                             control_kind_ == ControlKind::kColor;
    const litehtml::web_color ua_background =
        button_like ? litehtml::web_color(0xef, 0xef, 0xef)
                    : litehtml::web_color(0xff, 0xff, 0xff);
    if (!this->m_bg.m_image.empty() ||
        !SameColor(this->m_bg.m_color, ua_background)) {
      return false;
    }
    const litehtml::web_color ua_border(0x76, 0x76, 0x76);
    for (const litehtml::css_border* side :
         {&this->m_css_borders.left, &this->m_css_borders.top,
          &this->m_css_borders.right, &this->m_css_borders.bottom}) {
      if (side->style != litehtml::border_style_solid ||
          !SameColor(side->color, ua_border) ||
          side->width.units() != litehtml::css_units_px ||
          side->width.val() != 1) {
        return false;
      }
    }
    return true;
  }

  bool ThemeDrawsBox() const {
    switch (control_kind_) {
      case ControlKind::kTextField:
      case ControlKind::kPassword:
      case ControlKind::kNumber:
      case ControlKind::kTextArea:
      case ControlKind::kSelect:
      case ControlKind::kListBox:
      case ControlKind::kInputButton:
      case ControlKind::kButton:
      case ControlKind::kColor:
      case ControlKind::kProgress:
      case ControlKind::kMeter:
        return true;
      default:
        return false;
    }
  }

  // The width a text field's text has (the step buttons take the rest).
  int TextFieldWidth(const litehtml::position& content) const {
    return std::max(0, content.width - TrailingControlWidth(content));
  }

  // What the step buttons or the datalist indicator take at the right.
  int TrailingControlWidth(const litehtml::position& content) const {
    return StepButtonsWidth(control_kind_, content) +
           (control_kind_ == ControlKind::kTextField
                ? DataListIndicatorWidth(dom_element_, content)
                : 0);
  }

  void UpdateScrollExtents() {
    litehtml::size extent;
    if (control_kind_ == ControlKind::kTextArea) {
      litehtml::font_metrics fm;
      litehtml::uint_ptr font = this->get_font(&fm);
      PangoLayout* layout = Container()->CreateTextLayout(
          ControlValue(), font, this->m_pos.width);
      pango_layout_get_pixel_size(layout, &extent.width, &extent.height);
      g_object_unref(layout);
      overflow_ = litehtml::overflow_auto;
    } else {
      for (auto& child : this->m_children) child->calc_document_size(extent, 0, 0);
    }
    scroll_width_ = std::max(client_width(), this->m_padding.left +
                                                 extent.width +
                                                 this->m_padding.right);
    scroll_height_ = std::max(client_height(), this->m_padding.top +
                                                   extent.height +
                                                   this->m_padding.bottom);
    SetScroll(scroll_left_, scroll_top_);
  }

  void PaintScrollbars(cairo_t* cr, const litehtml::position& box) {
    if (!cr) return;
    cairo_save(cr);
    Container()->ApplyClips(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    if (scroll_height_ > box.height && box.height > 0) {
      double len = std::max(16.0, box.height * double(box.height) / scroll_height_);
      double pos = (box.height - len) * scroll_top_ / std::max(1, MaxScrollTop());
      cairo_rectangle(cr, box.right() - kScrollbarThickness, box.y + pos,
                      kScrollbarThickness - 1, len);
      cairo_fill(cr);
    }
    if (scroll_width_ > box.width && box.width > 0) {
      double len = std::max(16.0, box.width * double(box.width) / scroll_width_);
      double pos = (box.width - len) * scroll_left_ / std::max(1, MaxScrollLeft());
      cairo_rectangle(cr, box.x + pos, box.bottom() - kScrollbarThickness, len,
                      kScrollbarThickness - 1);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }

  std::string ControlValue() {
    if (control_state_) return control_state_->ControlValue();
    if (control_kind_ == ControlKind::kTextArea) {
      litehtml::tstring text;
      for (auto& child : this->m_children) child->get_text(text);
      return text;
    }
    const char* value = this->get_attr("value");
    return value ? value : "";
  }

  bool ControlChecked() {
    if (control_state_) return control_state_->ControlChecked();
    return this->get_attr("checked") != nullptr;
  }

  // The rows a list box shows: its size, or 4 for a multiple select.
  int ListBoxRows() {
    const int size = std::atoi(this->get_attr("size", "0"));
    return size > 1 ? size : 4;
  }

  void PaintListBox(cairo_t* cr, const ControlPaintInfo& info) {
    std::vector<litehtml::element::ptr> options;
    CollectOptions(*this, &options);
    const int row = info.fm.height + kListBoxRowSpacing;
    const litehtml::position& c = info.content;
    cairo_save(cr);
    cairo_rectangle(cr, info.padding_box.x, info.padding_box.y,
                    info.padding_box.width, info.padding_box.height);
    cairo_clip(cr);
    for (size_t i = 0; i < options.size(); ++i) {
      const int y = c.y + static_cast<int>(i) * row;
      if (y >= c.bottom()) break;
      LayoutBox* option = LayoutBox::From(options[i].get());
      FormControlState* state = option ? option->control_state() : nullptr;
      ThemeState item;
      item.selected = state ? state->ControlChecked()
                            : options[i]->get_attr("selected") != nullptr;
      item.disabled = info.state.disabled ||
                      (state ? state->ControlDisabled()
                             : options[i]->get_attr("disabled") != nullptr);
      if (item.selected) {
        ControlTheme::Paint(cr, ThemePart::kMenuItem, info.padding_box.x, y,
                            info.padding_box.width, row, item);
      }
      litehtml::web_color color = info.color;
      if (item.selected || item.disabled) {
        ThemeColor t = ControlTheme::Foreground(ThemePart::kMenuItem, item);
        color = litehtml::web_color(static_cast<litehtml::byte>(t.r * 255),
                                    static_cast<litehtml::byte>(t.g * 255),
                                    static_cast<litehtml::byte>(t.b * 255));
      }
      info.container->DrawTextAt(cr, TextOf(options[i]), info.font, color,
                                 c.x + kListBoxPadding,
                                 y + kListBoxRowSpacing / 2 + info.fm.ascent);
    }
    cairo_restore(cr);
  }

  bool ControlDisabled() {
    if (control_state_) return control_state_->ControlDisabled();
    return this->get_attr("disabled") != nullptr;
  }

  // Whether the page lets focus show as an outline.
  bool OutlineShown() {
    for (const char* name : {"outline-style", "outline"}) {
      const char* v = this->get_style_property(name, false, nullptr);
      if (!v) continue;
      std::string value = v;
      if (value.find("none") != std::string::npos || value == "0" ||
          value == "0px") {
        return false;
      }
    }
    return true;
  }

  void PaintControl(cairo_t* cr, int x, int y) {
    if (!cr) return;
    PageContainer* container = Container();
    ControlPaintInfo info;
    info.kind = control_kind_;
    info.native_look = native_look_;
    info.appearance_none = appearance_none_;
    info.content = this->m_pos;
    info.content.x += x;
    info.content.y += y;
    info.padding_box = info.content;
    info.padding_box += this->m_padding;
    info.border_box = info.padding_box;
    info.border_box += this->m_borders;
    info.font = this->get_font(&info.fm);
    info.color = this->get_color("color", true, litehtml::web_color(0, 0, 0));
    info.element = this;
    info.container = container;
    ThemeState& state = info.state;
    state.focused = control_state_ && control_state_->ControlFocused();
    state.disabled = ControlDisabled();
    state.checked = ControlChecked();
    // accent-color (auto: the theme's).
    if (const char* accent =
            this->get_style_property("accent-color", true, nullptr)) {
      litehtml::web_color picked;
      if (std::strcmp(accent, "auto") &&
          ParseCssColor(accent, this->get_document()->container(), &picked)) {
        state.has_accent = true;
        state.accent = (unsigned(picked.red) << 16) |
                       (unsigned(picked.green) << 8) | picked.blue;
      }
    }
    if (control_state_) {
      state.indeterminate = control_state_->ControlIndeterminate();
      state.hovered = control_state_->ControlHovered();
      state.pressed = control_state_->ControlPressed() ||
                      control_state_->ControlOpen();
    }
    if (control_kind_ == ControlKind::kInputButton) {
      info.value = InputButtonLabel(*this);
    } else if (control_kind_ == ControlKind::kSelect) {
      std::vector<litehtml::element::ptr> options;
      CollectOptions(*this, &options);
      int index = control_state_ ? control_state_->ControlSelectedIndex() : -1;
      if (!control_state_) {
        index = options.empty() ? -1 : 0;
        for (size_t i = 0; i < options.size(); ++i) {
          if (options[i]->get_attr("selected")) index = static_cast<int>(i);
        }
      }
      if (index >= 0 && index < static_cast<int>(options.size()))
        info.label = TextOf(options[index]);
    } else if (control_kind_ != ControlKind::kButton &&
               control_kind_ != ControlKind::kProgress &&
               control_kind_ != ControlKind::kMeter) {
      info.value = ControlValue();
    }

    cairo_save(cr);
    container->ApplyClips(cr);
    PaintFormControl(cr, info);
    if (control_kind_ == ControlKind::kTextField)
      PaintDataListIndicator(cr, info, dom_element_);
    if (control_kind_ == ControlKind::kListBox) PaintListBox(cr, info);
    if (IsSingleLineTextKind(control_kind_)) {
      litehtml::position content = info.content;
      litehtml::position padding_box = info.padding_box;
      const int buttons = TrailingControlWidth(content);
      content.width = std::max(0, content.width - buttons);
      padding_box.width = std::max(0, padding_box.width - buttons);
      PaintTextField(cr, content, padding_box, info.font, info.fm, info.color,
                     state.focused);
    } else if (control_kind_ == ControlKind::kTextArea) {
      PaintTextArea(cr, info.content, info.padding_box, info.font, info.color,
                    state.focused);
    }
    if (state.focused && !native_look_ && !appearance_none_ &&
        OutlineShown()) {
      // The focus ring of a control the page styled, inside the border so
      // neighbours are not touched.
      const litehtml::position& border_box = info.border_box;
      SetSourceColor(cr, kAccent);
      cairo_set_line_width(cr, 2);
      cairo_rectangle(cr, border_box.x + 1, border_box.y + 1,
                      border_box.width - 2, border_box.height - 2);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }

  void Selection(const std::string& value, size_t* start, size_t* end) {
    *start = *end = value.size();
    if (!control_state_) return;
    *start = std::min(control_state_->ControlSelectionStart(), value.size());
    *end = std::min(control_state_->ControlSelectionEnd(), value.size());
    if (*start > *end) std::swap(*start, *end);
  }

  void PaintTextField(cairo_t* cr, const litehtml::position& content,
                      const litehtml::position& padding_box,
                      litehtml::uint_ptr font, const litehtml::font_metrics& fm,
                      litehtml::web_color color, bool focused) {
    PageContainer* container = Container();
    std::string value = ControlValue();
    size_t start, end;
    Selection(value, &start, &end);
    std::string shown = Shown(control_kind_, value, &start, &end);
    cairo_rectangle(cr, padding_box.x, padding_box.y, padding_box.width,
                    padding_box.height);
    cairo_clip(cr);
    int baseline = content.y + (content.height - fm.height) / 2 + fm.ascent;
    int top = baseline - fm.ascent;
    if (shown.empty()) {
      const char* placeholder = this->get_attr("placeholder");
      if (placeholder && *placeholder) {
        container->DrawTextAt(cr, placeholder, font,
                              litehtml::web_color(0x75, 0x75, 0x75), content.x,
                              baseline);
      }
    }
    // Keep the caret in view: scroll the text left when it runs past.
    int caret_x = container->TextWidth(shown.substr(0, end), font);
    int shift = focused ? std::max(0, caret_x - content.width + 1) : 0;
    int origin = content.x - shift;
    if (focused && end > start) {
      int x0 = container->TextWidth(shown.substr(0, start), font);
      SetSourceColor(cr, kSelection);
      cairo_rectangle(cr, origin + x0, top, caret_x - x0, fm.height);
      cairo_fill(cr);
    }
    container->DrawTextAt(cr, shown, font, color, origin, baseline);
    if (const auto* markers = control_state_ ? control_state_->ControlSpellingMarkers()
                                             : nullptr) {
      for (const auto& [from, to] : *markers) {
        if (to > shown.size() || from >= to) continue;
        const int x0 = container->TextWidth(shown.substr(0, from), font);
        const int x1 = container->TextWidth(shown.substr(0, to), font);
        SpellChecker::PaintSquiggle(cr, origin + x0, baseline, x1 - x0);
      }
    }
    if (focused && end == start) {
      SetSourceColor(cr, color);
      cairo_rectangle(cr, origin + caret_x, top, 1, fm.height);
      cairo_fill(cr);
    }
  }

  void PaintTextArea(cairo_t* cr, const litehtml::position& content,
                     const litehtml::position& padding_box,
                     litehtml::uint_ptr font, litehtml::web_color color,
                     bool focused) {
    std::string value = ControlValue();
    size_t start, end;
    Selection(value, &start, &end);
    PangoLayout* layout =
        Container()->CreateTextLayout(value, font, content.width);
    const auto* markers =
        control_state_ ? control_state_->ControlSpellingMarkers() : nullptr;
    if ((focused && end > start) || markers) {
      PangoAttrList* attrs = pango_attr_list_new();
      if (focused && end > start) {
        PangoAttribute* bg = pango_attr_background_new(
            kSelection.red * 257, kSelection.green * 257, kSelection.blue * 257);
        bg->start_index = static_cast<guint>(start);
        bg->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attrs, bg);
      }
      // Misspelled words get pango's wavy error underline, in red.
      for (const auto& [from, to] : markers ? *markers
                                            : std::vector<std::pair<size_t, size_t>>()) {
        PangoAttribute* line = pango_attr_underline_new(PANGO_UNDERLINE_ERROR);
        line->start_index = static_cast<guint>(from);
        line->end_index = static_cast<guint>(to);
        pango_attr_list_insert(attrs, line);
        PangoAttribute* red = pango_attr_underline_color_new(0xdddd, 0x1a1a, 0x1a1a);
        red->start_index = static_cast<guint>(from);
        red->end_index = static_cast<guint>(to);
        pango_attr_list_insert(attrs, red);
      }
      pango_layout_set_attributes(layout, attrs);
      pango_attr_list_unref(attrs);
    }
    cairo_rectangle(cr, padding_box.x, padding_box.y, padding_box.width,
                    padding_box.height);
    cairo_clip(cr);
    double ox = content.x - scroll_left_;
    double oy = content.y - scroll_top_;
    SetSourceColor(cr, color);
    cairo_move_to(cr, ox, oy);
    pango_cairo_show_layout(cr, layout);
    if (focused && end == start) {
      PangoRectangle caret;
      pango_layout_get_cursor_pos(layout, static_cast<int>(end), &caret,
                                  nullptr);
      cairo_rectangle(cr, ox + caret.x / PANGO_SCALE, oy + caret.y / PANGO_SCALE,
                      1, std::max(1, caret.height / PANGO_SCALE));
      cairo_fill(cr);
    }
    g_object_unref(layout);
  }

  // The style of what is painted around and behind the box, read once
  // per styling; boxes without any keep the engine's own painting.
  void ReadDecorations() {
    box_shadows_ = ParseShadows(
        *this, this->get_style_property("box-shadow", false, nullptr), false);
    const char* text_shadow = this->get_style_property("text-shadow", true, nullptr);
    text_shadow_set_ = text_shadow != nullptr;
    text_shadows_ = ParseShadows(*this, text_shadow, true);
    const char* outline = this->get_style_property("outline-style", false, nullptr);
    outline_ = outline && std::strcmp(outline, "none");
    background_layers_ = LoadBackgroundLayers(*this, this->get_document()->container());
    border_image_ = HasBorderImage(*this);
  }

  litehtml::position BorderBoxAt(int x, int y) const {
    litehtml::position box = this->m_pos;
    box.x += x;
    box.y += y;
    box += this->m_padding;
    box += this->m_borders;
    return box;
  }

  litehtml::border_radiuses RadiusOf(const litehtml::position& border_box) {
    return this->m_css_borders.radius.calc_percents(border_box.width,
                                                    border_box.height);
  }

  // Whose background the engine paints here: the root paints the body's
  // when it has none of its own.
  const litehtml::element* BackgroundOwner(const litehtml::background* bg) {
    if (bg == &this->m_bg) return this;
    for (const auto& child : this->m_children) {
      if (child->is_body() && child->get_background(true) == bg) return child.get();
    }
    return nullptr;
  }

  void draw_background(litehtml::uint_ptr hdc, int x, int y,
                       const litehtml::position* clip) override {
    // The theme draws the box of a control in its native look.
    if (native_look_ && ThemeDrawsBox()) return;
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    const bool root = !this->have_parent();
    if (!cr || this->is_replaced() ||
        this->m_display == litehtml::display_inline ||
        this->m_display == litehtml::display_table_row ||
        (box_shadows_.empty() && !background_layers_ && !border_image_ &&
         !root)) {
      Base::draw_background(hdc, x, y, clip);
      return;
    }
    litehtml::position pos = this->m_pos;
    pos.x += x;
    pos.y += y;
    litehtml::position border_box = BorderBoxAt(x, y);
    if (box_shadows_.empty() && clip && !border_box.does_intersect(clip)) return;
    PageContainer* container = Container();
    litehtml::border_radiuses radius = RadiusOf(border_box);
    if (!box_shadows_.empty()) {
      cairo_save(cr);
      container->ApplyClips(cr);
      PaintOuterShadows(cr, border_box, radius, box_shadows_);
      cairo_restore(cr);
    }
    if (const litehtml::background* bg = this->get_background()) {
      litehtml::background_paint paint;
      this->init_background_paint(pos, paint, bg);
      const litehtml::element* owner = BackgroundOwner(bg);
      const LayoutBox* owner_box = owner ? LayoutBox::From(owner) : nullptr;
      const bool layers = owner_box && owner_box->has_background_layers();
      if (layers) {
        paint.image.clear();
        if (!root) {
          BackgroundColourClip(*owner, border_box, this->m_borders,
                               this->m_padding, radius, &paint.clip_box,
                               &paint.border_radius);
        }
      }
      container->draw_background(hdc, paint);
      if (layers) {
        PaintBackgroundLayers(cr, container, *owner, border_box, this->m_borders,
                              this->m_padding, paint.border_radius,
                              paint.clip_box);
      }
    }
    if (!box_shadows_.empty()) {
      litehtml::position padding_box = pos;
      padding_box += this->m_padding;
      cairo_save(cr);
      container->ApplyClips(cr);
      PaintInsetShadows(cr, padding_box,
                        InnerRadius(radius, this->m_borders.left,
                                    this->m_borders.top, this->m_borders.right,
                                    this->m_borders.bottom),
                        box_shadows_);
      cairo_restore(cr);
    }
    if (border_image_) {
      cairo_save(cr);
      container->ApplyClips(cr);
      bool painted = PaintBorderImage(cr, container, *this, border_box, this->m_borders);
      cairo_restore(cr);
      if (painted) return;
    }
    litehtml::borders borders = this->m_css_borders;
    borders.radius = radius;
    container->draw_borders(hdc, borders, border_box, root);
  }

  void PaintOutlines(cairo_t* cr, int x, int y) {
    cairo_save(cr);
    Container()->ApplyClips(cr);
    if (this->m_display == litehtml::display_inline) {
      // Around each of its line boxes.
      litehtml::position::vector boxes;
      this->get_inline_boxes(boxes);
      for (litehtml::position box : boxes) {
        box.x += x;
        box.y += y;
        PaintOutline(cr, *this, box, litehtml::border_radiuses());
      }
    } else {
      litehtml::position border_box = BorderBoxAt(x, y);
      PaintOutline(cr, *this, border_box, RadiusOf(border_box));
    }
    cairo_restore(cr);
  }

  // An image placed in its box by object-fit and object-position, over
  // its background and under its borders.
  void DrawFittedImage(cairo_t* cr, int x, int y,
                       const litehtml::position* clip) {
    PageContainer* container = Container();
    litehtml::position pos = this->m_pos;
    pos.x += x;
    pos.y += y;
    litehtml::position border_box = BorderBoxAt(x, y);
    if (clip && !border_box.does_intersect(clip)) return;
    auto hdc = reinterpret_cast<litehtml::uint_ptr>(cr);
    litehtml::border_radiuses radius = RadiusOf(border_box);
    if (const litehtml::background* bg = this->get_background()) {
      litehtml::background_paint paint;
      this->init_background_paint(pos, paint, bg);
      container->draw_background(hdc, paint);
    }
    const char* src = this->get_attr("src", "");
    litehtml::size natural;
    container->get_image_size(src, nullptr, natural);
    if (pos.width > 0 && pos.height > 0 && natural.width > 0 &&
        natural.height > 0) {
      double fx, fy, fw, fh;
      ObjectFitRect(*this, pos, natural.width, natural.height, &fx, &fy, &fw, &fh);
      litehtml::background_paint image;
      image.image = src;
      image.color = litehtml::web_color(0, 0, 0, 0);
      image.clip_box = pos;
      image.origin_box = pos;
      image.border_box = border_box;
      image.repeat = litehtml::background_repeat_no_repeat;
      image.image_size.width = static_cast<int>(std::lround(fw));
      image.image_size.height = static_cast<int>(std::lround(fh));
      image.position_x = static_cast<int>(std::lround(fx));
      image.position_y = static_cast<int>(std::lround(fy));
      image.border_radius =
          InnerRadius(radius, this->m_borders.left + this->m_padding.left,
                      this->m_borders.top + this->m_padding.top,
                      this->m_borders.right + this->m_padding.right,
                      this->m_borders.bottom + this->m_padding.bottom);
      container->draw_background(hdc, image);
    }
    litehtml::borders borders = this->m_css_borders;
    borders.radius = radius;
    container->draw_borders(hdc, borders, border_box, false);
  }

  std::vector<Shadow> box_shadows_;
  std::vector<Shadow> text_shadows_;
  bool text_shadow_set_ = false;
  bool outline_ = false;
  bool border_image_ = false;
  std::function<void()> place_out_of_flow_;
  std::vector<PendingLength> pending_lengths_;
  bool in_intrinsic_sizing_ = false;
  ItemLayoutCache item_cache_;
  ItemLayoutResult item_state_;
  bool item_state_valid_ = false;
  bool appearance_none_ = false;
  int last_x_ = 0;
  int last_y_ = 0;
  int last_max_width_ = 0;
  // A cache of reads: filled by const reads.
  mutable OwnDeclarations own_declarations_;
};

namespace {

class StyleTag final : public litehtml::el_style {
 public:
  using litehtml::el_style::el_style;
  bool appendChild(const litehtml::element::ptr& el) override {
    litehtml::tstring text;
    el->get_text(text);
    text_ += text;
    return litehtml::el_style::appendChild(el);
  }
  const std::string& text() const { return text_; }

  void parse_attributes() override {
    // What the engine does with the sheet, with the values it cannot read
    // rewritten.
    this->get_document()->add_stylesheet(RewriteStyleSheetValues(text_).c_str(),
                                         nullptr, this->get_attr("media"));
  }

 private:
  std::string text_;
};

}  // namespace

const std::string* StyleTextOf(const litehtml::element& el) {
  auto* style = dynamic_cast<const StyleTag*>(&el);
  return style ? &style->text() : nullptr;
}

namespace {
thread_local bool g_style_alone = false;
}  // namespace

LayoutBox::StyleAloneScope::StyleAloneScope() : previous_(g_style_alone) {
  g_style_alone = true;
}

LayoutBox::StyleAloneScope::~StyleAloneScope() {
  g_style_alone = previous_;
}

bool LayoutBox::StyleAloneScope::active() {
  return g_style_alone;
}

LayoutBox* LayoutBox::From(const litehtml::element* el) {
  if (!el) return nullptr;
  // Most elements of a page are its words and spaces: tell them without
  // searching the class hierarchy.
  const std::type_info& type = typeid(*el);
  if (type == typeid(litehtml::el_text) || type == typeid(litehtml::el_space))
    return nullptr;
  // A cast across the hierarchy searches it each time; the way from an
  // element of one class to its LayoutBox is the same for every element of
  // that class (no class here inherits virtually).
  struct Known {
    const std::type_info* type = nullptr;
    bool is_box = false;
    ptrdiff_t offset = 0;
  };
  thread_local Known known[32];
  auto* element = const_cast<litehtml::element*>(el);
  Known& k = known[(reinterpret_cast<uintptr_t>(&type) >> 4) % std::size(known)];
  if (k.type == &type) {
    return k.is_box ? reinterpret_cast<LayoutBox*>(
                          reinterpret_cast<char*>(element) + k.offset)
                    : nullptr;
  }
  LayoutBox* box = dynamic_cast<LayoutBox*>(element);
  k.type = &type;
  k.is_box = box != nullptr;
  k.offset = box ? reinterpret_cast<char*>(box) - reinterpret_cast<char*>(element)
                 : 0;
  return box;
}

std::shared_ptr<litehtml::element> CreateLayoutTag(
    const std::string& tag, const std::shared_ptr<litehtml::document>& doc) {
  // Each tag keeps the behaviour litehtml gives it (images, tables, style
  // sheets, links, the body...), with ours on top.
  if (tag == "a") return std::make_shared<LayoutTag<litehtml::el_anchor>>(doc);
  if (tag == "base") return std::make_shared<LayoutTag<litehtml::el_base>>(doc);
  if (tag == "body") return std::make_shared<LayoutTag<litehtml::el_body>>(doc);
  if (tag == "canvas") return std::make_shared<LayoutTag<CanvasBox>>(doc);
  if (tag == "br") return std::make_shared<LayoutTag<litehtml::el_break>>(doc);
  if (tag == "div") return std::make_shared<LayoutTag<litehtml::el_div>>(doc);
  if (tag == "font") return std::make_shared<LayoutTag<litehtml::el_font>>(doc);
  if (tag == "img") return std::make_shared<LayoutTag<litehtml::el_image>>(doc);
  if (tag == "link") return std::make_shared<LayoutTag<litehtml::el_link>>(doc);
  if (tag == "p") return std::make_shared<LayoutTag<litehtml::el_para>>(doc);
  if (tag == "svg") return std::make_shared<LayoutTag<InlineSvgElement>>(doc);
  // Never laid out, and not tag elements in the engine.
  if (tag == "script") return std::make_shared<litehtml::el_script>(doc);
  if (tag == "style") return std::make_shared<StyleTag>(doc);
  if (tag == "table") return std::make_shared<LayoutTag<litehtml::el_table>>(doc);
  if (tag == "td" || tag == "th")
    return std::make_shared<LayoutTag<litehtml::el_td>>(doc);
  if (tag == "title") return std::make_shared<LayoutTag<litehtml::el_title>>(doc);
  if (tag == "tr") return std::make_shared<LayoutTag<litehtml::el_tr>>(doc);
  if (tag == "iframe")
    return std::make_shared<LayoutTag<litehtml::html_tag>>(doc, true);
  return std::make_shared<LayoutTag<litehtml::html_tag>>(doc);
}

namespace {
thread_local const ScopedSheet* g_current_scoped_sheet = nullptr;

bool IsSelectorNameChar(char c) {
  return g_ascii_isalnum(c) || c == '-' || c == '_' || c == '*' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The argument of a functional pseudo-class starting at `open` (the
// parenthesis), to its matching close; `end` is set past it.
std::string Argument(const std::string& css, size_t open, size_t* end) {
  int depth = 0;
  for (size_t i = open; i < css.size(); ++i) {
    if (css[i] == '(') ++depth;
    if (css[i] == ')' && --depth == 0) {
      *end = i + 1;
      return css.substr(open + 1, i - open - 1);
    }
  }
  *end = css.size();
  return css.substr(open + 1);
}

// A compound selector with `cls` added (after its type selector).
std::string WithClass(std::string compound, const std::string& cls) {
  size_t a = compound.find_first_not_of(" \t\r\n");
  size_t b = compound.find_last_not_of(" \t\r\n");
  compound = a == std::string::npos ? "" : compound.substr(a, b - a + 1);
  size_t type_end = 0;
  while (type_end < compound.size() && IsSelectorNameChar(compound[type_end]))
    ++type_end;
  return compound.substr(0, type_end) + "." + cls + compound.substr(type_end);
}
}  // namespace

ScopedSheet::Scope::Scope(const ScopedSheet* sheet)
    : saved_(g_current_scoped_sheet) {
  g_current_scoped_sheet = sheet;
}

ScopedSheet::Scope::~Scope() {
  g_current_scoped_sheet = saved_;
}

const ScopedSheet* ScopedSheet::Current() {
  return g_current_scoped_sheet;
}

std::string HostClass(const std::string& key) {
  return "-kestrune-host-" + key;
}

std::string SlottedClass(const std::string& key) {
  return "-kestrune-slotted-" + key;
}

std::string RewriteShadowSelectors(const std::string& css,
                                   const std::string& key) {
  std::string out;
  out.reserve(css.size());
  size_t i = 0;
  int braces = 0;
  while (i < css.size()) {
    char c = css[i];
    // Declarations are left alone; rules nest only in at-rules.
    if (c == '{') {
      // An at-rule's block holds rules: its prelude started with '@'.
      size_t start = out.find_last_of("};{");
      start = start == std::string::npos ? 0 : start + 1;
      size_t at = out.find_first_not_of(" \t\r\n", start);
      const bool block_of_rules = at != std::string::npos && out[at] == '@';
      out += c;
      ++i;
      if (block_of_rules) {
        ++braces;
        continue;
      }
      // Copy the declaration block as it is.
      int depth = 1;
      while (i < css.size() && depth > 0) {
        if (css[i] == '{') ++depth;
        if (css[i] == '}') --depth;
        out += css[i++];
      }
      continue;
    }
    if (c == '}') {
      if (braces > 0) --braces;
      out += c;
      ++i;
      continue;
    }
    if (css.compare(i, 2, "/*") == 0) {
      size_t close = css.find("*/", i + 2);
      close = close == std::string::npos ? css.size() : close + 2;
      out.append(css, i, close - i);
      i = close;
      continue;
    }
    if (css.compare(i, 9, "::slotted") == 0 && i + 9 < css.size() &&
        css[i + 9] == '(') {
      // What stands before it in the compound (a slot) is dropped: every
      // slot of the tree is meant.
      while (!out.empty() && (IsSelectorNameChar(out.back()) ||
                              out.back() == ']' || out.back() == '[' ||
                              out.back() == '=' || out.back() == '"' ||
                              out.back() == '\'' || out.back() == '.' ||
                              out.back() == '#')) {
        out.pop_back();
      }
      size_t end;
      std::string arg = Argument(css, i + 9, &end);
      out += WithClass(arg, SlottedClass(key));
      i = end;
      continue;
    }
    if (css.compare(i, 5, ":host") == 0 &&
        (i + 5 >= css.size() || !IsSelectorNameChar(css[i + 5]) ||
         css[i + 5] == '*')) {
      if (i + 5 < css.size() && css[i + 5] == '(') {
        size_t end;
        std::string arg = Argument(css, i + 5, &end);
        out += WithClass(arg, HostClass(key));
        i = end;
      } else {
        out += "." + HostClass(key);
        i += 5;
      }
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace blink
