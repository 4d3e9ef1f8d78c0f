/*
 * Copies computed style values out of one parsed element and writes them into later elements whose
 * inputs are equal. Within a Scope, which gives the thread a fresh table, a caller tries Take()
 * first and, when that returns false, parses the element and calls Keep(). Both derive a key from
 * the element's type, tag, declarations and parent, and Find() confirms a hash match by full
 * comparison. The group number they write to the LayoutBox feeds the keys of that element's
 * children, so a parent has to be handled before them. The table dies with its Scope while group
 * numbers stay on the boxes.
 */
#include "blink/renderer/core/layout/style_sharing.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

namespace {

// The table of the innermost Scope on this thread, null when there is none.
thread_local StyleSharing* g_current = nullptr;

// The engine keeps a style's declarations private; comparing two styles
// needs the map itself. An explicit instantiation may name a private
// member: it hands out a pointer to it.
using Properties = litehtml::props_map litehtml::style::*;

struct PropertiesTag {
  // Declared here without a body so that a call with a PropertiesTag argument finds it; the body
  // comes from the instantiation of PropertiesAccess.
  friend Properties PropertiesOf(PropertiesTag);
};

template <Properties member>
struct PropertiesAccess {
  friend Properties PropertiesOf(PropertiesTag) { return member; }
};

// Instantiating the template defines the friend function above, which returns this member pointer.
// Without this line PropertiesOf() would be declared but have no definition to link to.
template struct PropertiesAccess<&litehtml::style::m_properties>;

const litehtml::props_map& PropertiesIn(const litehtml::style& style) {
  return style.*PropertiesOf(PropertiesTag{});
}

// The element's declarations (a protected member: named through a class
// derived from the element's).
const litehtml::props_map& DeclarationsOf(const litehtml::html_tag& el) {
  struct Access : litehtml::html_tag {
    static const litehtml::style& Of(const litehtml::html_tag& el) {
      // The expression's type is a pointer to a member of html_tag itself, so it applies to any
      // html_tag and no Access object is needed. Writing el.m_style here would not compile, since
      // protected access through a base reference is refused.
      return el.*(&Access::m_style);
    }
  };
  return PropertiesIn(Access::Of(el));
}

// Chains on the incoming hash, so the order of calls matters. Adding the length makes the
// boundaries between successive texts count.
uint64_t Mix(uint64_t h, std::string_view text) {
  // FNV-1a, then a multiply: declaration blocks are short.
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return h * 0x9E3779B97F4A7C15ull + text.size();
}

bool SameProperties(const litehtml::props_map& a, const litehtml::props_map& b) {
  // Equal sizes also keep j from running past the end of b, as the loop tests i alone.
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->second.m_important != j->second.m_important ||
        i->first != j->first || i->second.m_value != j->second.m_value)
      return false;
  }
  return true;
}

}  // namespace

// What the engine's parsing of an element's style sets: its computed
// values (the members of its element class that parsing writes), and
// what our font step beside it notes.
struct StyleSharing::Parsed {
  // Points to a type_info, which lives until the program ends; Find() compares it by address.
  const std::type_info* kind = nullptr;
  uint64_t parent = 0;
  std::string tag;
  // A full copy, so that two declaration blocks with colliding hashes are still told apart.
  litehtml::props_map properties;
  uint64_t group = 0;

  litehtml::vertical_align vertical_align;
  litehtml::text_align text_align;
  litehtml::style_display display;
  litehtml::list_style_type list_style_type;
  litehtml::list_style_position list_style_position;
  litehtml::white_space white_space;
  litehtml::element_float float_;
  litehtml::element_clear clear;
  litehtml::background bg;
  litehtml::element_position position;
  int line_height;
  bool lh_predefined;
  litehtml::uint_ptr font;
  int font_size;
  litehtml::font_metrics font_metrics;
  litehtml::css_margins css_margins;
  litehtml::css_margins css_padding;
  litehtml::css_borders css_borders;
  litehtml::css_length css_width;
  litehtml::css_length css_height;
  litehtml::css_length css_min_width;
  litehtml::css_length css_min_height;
  litehtml::css_length css_max_width;
  litehtml::css_length css_max_height;
  litehtml::css_offsets css_offsets;
  litehtml::css_length css_text_indent;
  litehtml::overflow overflow;
  litehtml::visibility visibility;
  int z_index;
  litehtml::box_sizing box_sizing;
  litehtml::css_length css_border_spacing_x;
  litehtml::css_length css_border_spacing_y;
  int border_spacing_x;
  int border_spacing_y;
  litehtml::border_collapse border_collapse;
  litehtml::margins margins;
  litehtml::margins padding;
  litehtml::margins borders;

  // These two come from the LayoutBox rather than the element, so Take() and Keep() copy them by
  // hand, outside the field list.
  bool medium_font_size;
  int font_weight;
};

namespace {

// The computed values are copied between an element and a Parsed
// through classes derived from the element's (the members are
// protected).
// Every computed member parsing writes, in one list for both directions.
#define KESTRUNE_PARSED_FIELDS(X)                                           \
  X(vertical_align, m_vertical_align)                                     \
  X(text_align, m_text_align) X(display, m_display)                       \
  X(list_style_type, m_list_style_type)                                   \
  X(list_style_position, m_list_style_position)                           \
  X(white_space, m_white_space) X(float_, m_float) X(clear, m_clear)      \
  X(bg, m_bg) X(position, m_el_position) X(line_height, m_line_height)    \
  X(lh_predefined, m_lh_predefined) X(font, m_font)                       \
  X(font_size, m_font_size) X(font_metrics, m_font_metrics)               \
  X(css_margins, m_css_margins) X(css_padding, m_css_padding)             \
  X(css_borders, m_css_borders) X(css_width, m_css_width)                 \
  X(css_height, m_css_height) X(css_min_width, m_css_min_width)           \
  X(css_min_height, m_css_min_height) X(css_max_width, m_css_max_width)   \
  X(css_max_height, m_css_max_height) X(css_offsets, m_css_offsets)       \
  X(css_text_indent, m_css_text_indent) X(overflow, m_overflow)           \
  X(visibility, m_visibility) X(z_index, m_z_index)                       \
  X(box_sizing, m_box_sizing)                                             \
  X(css_border_spacing_x, m_css_border_spacing_x)                         \
  X(css_border_spacing_y, m_css_border_spacing_y)                         \
  X(border_spacing_x, m_border_spacing_x)                                 \
  X(border_spacing_y, m_border_spacing_y)                                 \
  X(border_collapse, m_border_collapse) X(margins, m_margins)              \
  X(padding, m_padding) X(borders, m_borders)

void Save(const litehtml::html_tag& el, StyleSharing::Parsed* parsed) {
  struct Access : litehtml::html_tag {
    static void Run(const litehtml::html_tag& el, StyleSharing::Parsed* p) {
#define KESTRUNE_SAVE(field, member) p->field = el.*(&Access::member);
      KESTRUNE_PARSED_FIELDS(KESTRUNE_SAVE)
#undef KESTRUNE_SAVE
    }
  };
  Access::Run(el, parsed);
}

void Restore(const StyleSharing::Parsed& parsed, litehtml::html_tag* el) {
  struct Access : litehtml::html_tag {
    static void Run(const StyleSharing::Parsed& p, litehtml::html_tag* el) {
// A computed member missing from the list would keep whatever value the element had before, with
// no error from the compiler.
#define KESTRUNE_RESTORE(field, member) el->*(&Access::member) = p.field;
      KESTRUNE_PARSED_FIELDS(KESTRUNE_RESTORE)
#undef KESTRUNE_RESTORE
    }
  };
  Access::Run(parsed, el);
}

#undef KESTRUNE_PARSED_FIELDS

}  // namespace

StyleSharing::Scope::Scope() : previous_(g_current) {
  // Starts empty even inside another Scope: results of the outer one are not seen until this one
  // ends.
  g_current = new StyleSharing();
}

StyleSharing::Scope::~Scope() {
  // Frees the results kept in this Scope. Scopes must end in the reverse order of their start, or
  // the wrong table would be deleted.
  delete g_current;
  g_current = previous_;
}

StyleSharing* StyleSharing::Current() { return g_current; }

StyleSharing::~StyleSharing() = default;

StyleSharing::Key StyleSharing::KeyOf(const litehtml::html_tag& el,
                                      const std::type_info& kind) const {
  Key key;
  key.kind = &kind;
  // A parent in a class of alike elements stands for the class; one in
  // none only for itself.
  auto parent = el.parent();
  const LayoutBox* box = LayoutBox::From(parent.get());
  // The low bit tells the two forms apart: group 5 becomes 11, while an element's address is even
  // through alignment. An element without a parent gets 0.
  key.parent =
      box && box->style_group_
          ? box->style_group_ << 1 | 1
          : static_cast<uint64_t>(reinterpret_cast<uintptr_t>(parent.get()));
  uint64_t h = Mix(key.parent * 0xC2B2AE3D27D4EB4Full ^ kind.hash_code(),
                   el.get_tagName() ? el.get_tagName() : "");
  for (const auto& [name, value] : DeclarationsOf(el)) {
    h = Mix(h, name);
    // Importance flips the low bit, so the same value with and without it hashes differently.
    h = Mix(h, value.m_value) ^ (value.m_important ? 1 : 0);
  }
  key.hash = h;
  return key;
}

StyleSharing::Parsed* StyleSharing::Find(const Key& key,
                                         const litehtml::html_tag& el) {
  const char* tag = el.get_tagName();
  // The hash only narrows the candidates. The result stays owned by the table, so the pointer is
  // good until the Scope ends.
  auto [begin, end] = parsed_.equal_range(key.hash);
  for (auto it = begin; it != end; ++it) {
    Parsed& p = *it->second;
    if (p.kind == key.kind && p.parent == key.parent && p.tag == (tag ? tag : "") &&
        SameProperties(p.properties, DeclarationsOf(el)))
      return &p;
  }
  return nullptr;
}

bool StyleSharing::Take(litehtml::html_tag& el, LayoutBox& box,
                        const std::type_info& kind) {
  const Key key = KeyOf(el, kind);
  Parsed* p = Find(key, el);
  if (!p) return false;
  Restore(*p, &el);
  box.medium_font_size_ = p->medium_font_size;
  box.font_weight_ = p->font_weight;
  // Passing on the group lets the children match too: their keys now equal those of the first
  // element's children.
  box.style_group_ = p->group;
  return true;
}

void StyleSharing::Keep(const litehtml::html_tag& el, const LayoutBox& box,
                        const std::type_info& kind) {
  const Key key = KeyOf(el, kind);
  if (Parsed* known = Find(key, el)) {
    // Parsed again though alike (it could not take it): same class.
    const_cast<LayoutBox&>(box).style_group_ = known->group;
    return;
  }
  auto p = std::make_unique<Parsed>();
  p->kind = key.kind;
  p->parent = key.parent;
  p->tag = el.get_tagName() ? el.get_tagName() : "";
  p->properties = DeclarationsOf(el);
  p->group = NewGroup();
  Save(el, p.get());
  p->medium_font_size = box.medium_font_size_;
  p->font_weight = box.font_weight_;
  const_cast<LayoutBox&>(box).style_group_ = p->group;
  // Entries with equal hashes sit side by side in the multimap, and Find() picks among them.
  parsed_.emplace(key.hash, std::move(p));
}

// With group 0, KeyOf() falls back to this element's address for its children.
void StyleSharing::Forget(LayoutBox& box) { box.style_group_ = 0; }

uint64_t StyleSharing::NewGroup() {
  // Never reused: a group an element kept from an earlier styling must
  // not meet one made since.
  thread_local uint64_t groups = 0;
  // The first number is 1, which leaves 0 free to mean no group.
  return ++groups;
}

// Leaves the group of `el` itself alone. Results kept under the old groups no longer match
// children of the renumbered elements.
void StyleSharing::SplitGroupsBelow(const litehtml::element& el) {
  std::unordered_map<uint64_t, uint64_t> split;
  std::vector<const litehtml::element*> stack;
  for (size_t i = el.get_children_count(); i-- > 0;)
    stack.push_back(el.get_child(static_cast<int>(i)).get());
  while (!stack.empty()) {
    const litehtml::element* e = stack.back();
    stack.pop_back();
    if (LayoutBox* box = LayoutBox::From(e); box && box->style_group_) {
      // One new number per old group: descendants in groups 4, 4 and 7 might become 12, 12 and 13.
      // The 0 is a placeholder, replaced when the old group is met for the first time.
      auto [it, added] = split.try_emplace(box->style_group_, 0);
      if (added) it->second = NewGroup();
      box->style_group_ = it->second;
    }
    // Runs for elements without a box or group as well, since grouped ones may lie beneath them.
    for (size_t i = e->get_children_count(); i-- > 0;)
      stack.push_back(e->get_child(static_cast<int>(i)).get());
  }
}

}  // namespace blink
