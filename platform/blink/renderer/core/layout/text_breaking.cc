/*
 * Changes the text pieces under a block so that the engine's plain rule of breaking between pieces
 * gives the breaks the style asks for, then adjusts each finished line. ReadTextBreaking turns the
 * computed style into bits; RegroupText walks the inline boxes, and RegroupChildren joins pieces
 * that must stay together or cuts them into grapheme clusters. Pieces made this way hold the ones
 * they replaced, so a later pass starts from those again. FinishLine comes after a line is laid
 * out, because tab widths and shown hyphens depend on where its pieces ended up.
 */
#include "blink/renderer/core/layout/text_breaking.h"

#include <glib.h>
#include <pango/pango.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/core/layout/selectable_text.h"

namespace blink {

namespace {

constexpr char kSoftHyphen[] = "\xC2\xAD";
constexpr char kWhiteSpaceProperty[] = "-kestrune-white-space";

using Sources = std::shared_ptr<const litehtml::elements_vector>;

// A piece made by regrouping: it remembers the pieces it was made from
// (shared by all the parts one piece was cut into).
class RegroupedWord final : public Selectable<litehtml::el_text> {
 public:
  RegroupedWord(const std::string& text,
                const std::shared_ptr<litehtml::document>& doc, Sources sources)
      : Selectable<litehtml::el_text>(text.c_str(), doc),
        sources_(std::move(sources)) {}
  const Sources& sources() const { return sources_; }

 private:
  // Parts cut from one run hold the same pointer; RegroupChildren compares it to put the sources
  // back once, not once for each part.
  Sources sources_;
};

std::string TextOf(const litehtml::element& el) {
  std::string text;
  const_cast<litehtml::element&>(el).get_text(text);
  return text;
}

bool IsWord(const litehtml::element& el) {
  return dynamic_cast<const litehtml::el_text*>(&el) && !el.is_space() &&
         !el.get_children_count();
}

bool IsSpace(const litehtml::element& el) {
  return dynamic_cast<const litehtml::el_space*>(&el) != nullptr;
}

// U+00AD is two bytes in UTF-8; the size test keeps the subtraction from wrapping on shorter text.
bool EndsWithSoftHyphen(const std::string& text) {
  return text.size() >= 2 && !text.compare(text.size() - 2, 2, kSoftHyphen);
}

// Characters between which keep-all allows no break: letters, digits and
// ideographs, syllables of scripts written without spaces.
bool IsLetterUnit(gunichar c) {
  // Punctuation falls to the default, so under keep-all a line may still break after an
  // ideographic full stop.
  switch (g_unichar_break_type(c)) {
    case G_UNICODE_BREAK_IDEOGRAPHIC:
    case G_UNICODE_BREAK_ALPHABETIC:
    case G_UNICODE_BREAK_NUMERIC:
    case G_UNICODE_BREAK_AMBIGUOUS:
    case G_UNICODE_BREAK_CONDITIONAL_JAPANESE_STARTER:
    case G_UNICODE_BREAK_HANGUL_L_JAMO:
    case G_UNICODE_BREAK_HANGUL_V_JAMO:
    case G_UNICODE_BREAK_HANGUL_T_JAMO:
    case G_UNICODE_BREAK_HANGUL_LV_SYLLABLE:
    case G_UNICODE_BREAK_HANGUL_LVT_SYLLABLE:
      return true;
    default:
      return false;
  }
}

// The last character of `text` that is not a combining mark.
gunichar LastBase(const std::string& text) {
  const char* start = text.c_str();
  // Steps back over whole UTF-8 characters: for "e" followed by U+0301 the accent is skipped and
  // "e" is returned.
  for (const char* c = start + text.size(); c > start;) {
    c = g_utf8_prev_char(c);
    gunichar u = g_utf8_get_char(c);
    if (g_unichar_break_type(u) != G_UNICODE_BREAK_COMBINING_MARK) return u;
  }
  return 0;
}

// Whether the break the engine would take between two pieces of one word
// is not allowed.
bool Joins(const std::string& left, const std::string& right, uint8_t bits) {
  if (left.empty() || right.empty()) return false;
  if ((bits & kTextNoHyphens) && EndsWithSoftHyphen(left)) return true;
  return (bits & kTextKeepAll) && IsLetterUnit(LastBase(left)) &&
         IsLetterUnit(g_utf8_get_char(right.c_str()));
}

// `text` cut between its grapheme clusters.
std::vector<std::string> Clusters(const std::string& text) {
  std::vector<std::string> out;
  const int length = static_cast<int>(text.size());
  const int chars = static_cast<int>(g_utf8_strlen(text.c_str(), length));
  // Text of one character, or none, comes back as a single part, so callers get at least one.
  if (chars < 2) return {text};
  // Pango fills one entry more than there are characters, for the position after the last.
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
  pango_get_log_attrs(text.c_str(), length, -1, nullptr, attrs.data(),
                      chars + 1);
  const char* from = text.c_str();
  const char* c = g_utf8_next_char(from);
  for (int i = 1; i < chars; ++i, c = g_utf8_next_char(c)) {
    // Entry i describes the position before character i. For "e", U+0301, "x", entry 1 is no
    // cursor position and entry 2 is, which gives two parts.
    if (!attrs[i].is_cursor_position) continue;
    out.emplace_back(from, c);
    from = c;
  }
  out.emplace_back(from, text.c_str() + text.size());
  return out;
}

bool Wraps(const litehtml::element& parent) {
  litehtml::white_space ws = parent.get_white_space();
  return ws != litehtml::white_space_nowrap && ws != litehtml::white_space_pre;
}

// Regroups the text children of `parent`; true when they changed.
bool RegroupChildren(litehtml::html_tag* parent, uint8_t bits,
                     TextGrouping* grouping) {
  litehtml::elements_vector& kids = parent->children();
  // The lists compare by pointer: a piece counts as unchanged when it is the same object.
  if (grouping && grouping->bits == bits && grouping->kids == kids)
    return false;
  // The pieces as they were made.
  litehtml::elements_vector pieces;
  bool regrouped = false;
  const litehtml::elements_vector* last = nullptr;
  bool plain_hyphen = false;
  for (const auto& kid : kids) {
    if (auto* word = dynamic_cast<RegroupedWord*>(kid.get())) {
      regrouped = true;
      // Neighbouring parts with the same sources stand for one run: a word cut into eleven
      // clusters comes back as the one piece it was.
      if (word->sources().get() != last)
        pieces.insert(pieces.end(), word->sources()->begin(),
                      word->sources()->end());
      last = word->sources().get();
    } else {
      pieces.push_back(kid);
      last = nullptr;
      // A word the engine made itself cannot show a hyphen, so one ending in a soft hyphen is
      // remade below even when no bits are set.
      if (!plain_hyphen && IsWord(*kid) &&
          !dynamic_cast<SelectablePiece*>(kid.get()))
        plain_hyphen = EndsWithSoftHyphen(TextOf(*kid));
    }
  }
  // With no bits set, children regrouped earlier still go on from here, since their original
  // pieces have to be put back.
  if (!regrouped && !bits && !plain_hyphen) {
    if (grouping) *grouping = {bits, kids};
    return false;
  }
  auto doc = parent->get_document();
  litehtml::elements_vector out;
  auto add = [&](const std::vector<std::string>& parts, Sources sources) {
    for (const std::string& part : parts) {
      auto el = std::make_shared<RegroupedWord>(part, doc, sources);
      // The parent comes before parse_styles, since a text piece takes its style from its parent.
      el->parent(parent->shared_from_this());
      el->parse_styles(false);
      out.push_back(el);
    }
  };
  const bool cut = (bits & kTextBreakAll) && Wraps(*parent);
  for (size_t i = 0; i < pieces.size();) {
    const litehtml::element::ptr& piece = pieces[i];
    if (IsSpace(*piece)) {
      std::string text = TextOf(*piece);
      // Preserved spaces that take room and wrap like letters do.
      if ((bits & kTextBreakSpaces) && (text == " " || text == "\t")) {
        // Made into a RegroupedWord, the space is no el_space any more, so it takes room and can
        // start a line. A newline is left as it is.
        add({text}, std::make_shared<litehtml::elements_vector>(1, piece));
      } else {
        out.push_back(piece);
      }
      ++i;
      continue;
    }
    if (!IsWord(*piece)) {
      out.push_back(piece);
      ++i;
      continue;
    }
    size_t end = i + 1;
    std::string text = TextOf(*piece);
    std::string previous = text;
    // Grows the run while each neighbouring pair joins. Under keep-all, two ideographs, a full
    // stop and two more ideographs give two runs, the first ending with the stop. A space or an
    // inline box ends a run too.
    while (end < pieces.size() && IsWord(*pieces[end])) {
      std::string next = TextOf(*pieces[end]);
      if (!Joins(previous, next, bits)) break;
      text += next;
      previous = std::move(next);
      ++end;
    }
    // Cutting comes after joining, so a cluster whose characters were spread over two joined
    // pieces is not split.
    std::vector<std::string> parts = cut ? Clusters(text)
                                         : std::vector<std::string>{text};
    // Only pieces of ours can show the hyphen their line ends at.
    if (end == i + 1 && parts.size() == 1 &&
        (dynamic_cast<SelectablePiece*>(piece.get()) ||
         !EndsWithSoftHyphen(text))) {
      out.push_back(piece);
    } else {
      add(parts, std::make_shared<litehtml::elements_vector>(
                     pieces.begin() + static_cast<ptrdiff_t>(i),
                     pieces.begin() + static_cast<ptrdiff_t>(end)));
    }
    i = end;
  }
  // Covers the replaced pieces as well, which are now reachable just through the sources of the
  // new ones but may become children again.
  for (const auto& piece : pieces) piece->parent(parent->shared_from_this());
  // Newly made pieces are new objects, so this is true whenever one was made, even with the same
  // text. The record checked at the top is what stops an unchanged box from being redone.
  const bool changed = out != kids;
  kids = std::move(out);
  if (grouping) *grouping = {bits, kids};
  return changed;
}

}  // namespace

std::string WhiteSpaceDeclarations(const std::string& value,
                                   std::string* engine_value) {
  std::string v = value;
  std::string important;
  // Splits off the priority so that both results carry it: "Break-Spaces !important" gives the
  // engine "pre-wrap!important", and the longhand holds "break-spaces!important".
  size_t bang = v.find('!');
  if (bang != std::string::npos) {
    important = v.substr(bang);
    v.resize(bang);
  }
  while (!v.empty() && g_ascii_isspace(v.back())) v.pop_back();
  while (!v.empty() && g_ascii_isspace(v.front())) v.erase(0, 1);
  for (char& c : v) c = g_ascii_tolower(c);
  *engine_value = value;
  if (v == "break-spaces") *engine_value = "pre-wrap" + important;
  // One of these characters would end the declaration built below or open a block, so no longhand
  // is returned; engine_value is already set by then.
  if (v.find_first_of(";{}") != std::string::npos) return std::string();
  return std::string(kWhiteSpaceProperty) + ":" + v + important + ";";
}

uint8_t ReadTextBreaking(const litehtml::element& el) {
  // Asks for the inherited value, so a block's setting reaches its inline boxes until one sets its
  // own. The match is exact, and an unset property matches nothing.
  auto is = [&](const char* name, const char* value) {
    const char* v = el.get_style_property(name, true, nullptr);
    return v && !std::strcmp(v, value);
  };
  uint8_t bits = 0;
  if (is("word-break", "break-all")) bits |= kTextBreakAll;
  if (is("word-break", "keep-all")) bits |= kTextKeepAll;
  if (is("hyphens", "none") || is("-webkit-hyphens", "none"))
    bits |= kTextNoHyphens;
  if (is(kWhiteSpaceProperty, "break-spaces")) bits |= kTextBreakSpaces;
  return bits;
}

bool RegroupText(
    litehtml::html_tag* block,
    const std::function<uint8_t(const litehtml::element&)>& bits_of,
    const std::function<TextGrouping*(const litehtml::element&)>& grouping_of) {
  bool changed = false;
  std::function<void(litehtml::html_tag*, uint8_t)> visit =
      [&](litehtml::html_tag* tag, uint8_t bits) {
        // Regrouping replaces the tag's list of children, so it has to come before the loop over
        // them.
        changed |= RegroupChildren(tag, bits, grouping_of(*tag));
        for (const auto& child : tag->children()) {
          // Boxes that are not inline are left out, along with what is inside them.
          if (child->get_display() != litehtml::display_inline) continue;
          auto* inner = dynamic_cast<litehtml::html_tag*>(child.get());
          if (inner) visit(inner, bits_of(*inner));
        }
      };
  visit(block, bits_of(*block));
  return changed;
}

void FinishLine(const litehtml::elements_vector& items, int line_left,
                PageContainer& container) {
  // The last piece with text ends the line (spaces after it hang).
  const litehtml::element* last = nullptr;
  for (const auto& item : items)
    if (!item->is_white_space() && !item->is_break()) last = item.get();
  int shift = 0;
  for (const auto& item : items) {
    // Moves the item by what earlier tabs on the line gained or lost, before its own position is
    // read for a tab stop.
    item->get_position().x += shift;
    if (item->get_children_count() ||
        !dynamic_cast<litehtml::el_text*>(item.get()))
      continue;
    std::string text = TextOf(*item);
    // Set on each piece, not just the last, so that one which ended a line in an earlier layout
    // stops showing its hyphen.
    if (auto* piece = dynamic_cast<SelectablePiece*>(item.get()))
      piece->SetShowsHyphen(item.get() == last && EndsWithSoftHyphen(text));
    if (text != "\t") continue;
    auto parent = item->parent();
    if (!parent) continue;
    litehtml::white_space ws = parent->get_white_space();
    if (ws != litehtml::white_space_pre && ws != litehtml::white_space_pre_wrap)
      continue;
    // A tab reaches the next stop, `tab-size` spaces (or a length) apart,
    // counted from the start of the line.
    const char* size = parent->get_style_property("tab-size", true, nullptr);
    if (!size) size = parent->get_style_property("-moz-tab-size", true, "8");
    char* unit = nullptr;
    double value = std::strtod(size, &unit);
    // No number at all, or a negative one, counts as 8 with no unit, that is, eight spaces.
    if (unit == size || value < 0) value = 8, unit = const_cast<char*>("");
    litehtml::uint_ptr font = parent->get_font();
    double stop = value;
    if (!*unit) {
      stop = value * container.text_width(" ", font);
    } else {
      litehtml::css_length length;
      length.fromString(size);
      stop = parent->get_document()->cvt_units(length, parent->get_font_size());
    }
    litehtml::position& pos = item->get_position();
    int width = 0;
    // A stop under one pixel leaves the tab no width, which also keeps zero out of the division.
    if (stop >= 1) {
      double x = pos.x - line_left;
      // With stops 48 apart, a tab at 12 goes to 48 and is 36 wide; one at 48 already goes on to
      // 96, so a tab at a stop still takes a full step.
      double next = (std::floor(x / stop) + 1) * stop;
      width = static_cast<int>(std::lround(next - x));
    }
    shift += width - pos.width;
    pos.width = width;
  }
}

}  // namespace blink
