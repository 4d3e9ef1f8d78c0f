/*
 * Works out the left-to-right order of a paragraph's items when its text mixes directions. The
 * items of its lines are joined into one UTF-8 string, with control characters written where
 * inline boxes begin and end, and Pango resolves an embedding level for each character of it. A
 * second pass over the same lines reads the levels back through per-item character offsets, tells
 * text pieces which way to draw their letters, and shifts the items horizontally. Both passes must
 * visit lines and items in the same order, since one running index links them.
 */
#include "blink/renderer/core/layout/paragraph_bidi.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <litehtml/el_text.h>

#include "blink/renderer/core/layout/selectable_text.h"

namespace blink {

namespace {

// The explicit formatting characters of the algorithm, in UTF-8.
constexpr char kLre[] = "\xE2\x80\xAA";
constexpr char kRle[] = "\xE2\x80\xAB";
constexpr char kPdf[] = "\xE2\x80\xAC";
constexpr char kLro[] = "\xE2\x80\xAD";
constexpr char kRlo[] = "\xE2\x80\xAE";
constexpr char kLri[] = "\xE2\x81\xA6";
constexpr char kRli[] = "\xE2\x81\xA7";
constexpr char kFsi[] = "\xE2\x81\xA8";
constexpr char kPdi[] = "\xE2\x81\xA9";
constexpr char kObject[] = "\xEF\xBF\xBC";

bool IsText(const litehtml::element& el) {
  return dynamic_cast<const litehtml::el_text*>(&el) != nullptr;
}

bool IsRtl(const litehtml::element& el) {
  // Looked up as inherited, so a direction set on an ancestor counts for this element too.
  const char* direction = el.get_style_property("direction", true, nullptr);
  return direction && !std::strcmp(direction, "rtl");
}

void Open(const litehtml::element& el, BidiIsolation kind, std::string* text) {
  const bool rtl = IsRtl(el);
  switch (kind) {
    case BidiIsolation::kNone: break;
    case BidiIsolation::kEmbed: text->append(rtl ? kRle : kLre); break;
    case BidiIsolation::kIsolate: text->append(rtl ? kRli : kLri); break;
    case BidiIsolation::kOverride: text->append(rtl ? kRlo : kLro); break;
    // The isolate goes outside and the override inside; Close() ends them in the opposite order,
    // so the pairs nest.
    case BidiIsolation::kIsolateOverride:
      text->append(rtl ? kRli : kLri);
      text->append(rtl ? kRlo : kLro);
      break;
    case BidiIsolation::kPlaintext: text->append(kFsi); break;
  }
}

void Close(BidiIsolation kind, std::string* text) {
  switch (kind) {
    case BidiIsolation::kNone: break;
    case BidiIsolation::kEmbed:
    case BidiIsolation::kOverride: text->append(kPdf); break;
    case BidiIsolation::kIsolate:
    case BidiIsolation::kPlaintext: text->append(kPdi); break;
    case BidiIsolation::kIsolateOverride:
      text->append(kPdf);
      text->append(kPdi);
      break;
  }
}

// Holds a borrowed pointer, which is also the identity by which ReorderParagraph tells whether two
// items share a box.
struct Explicit {
  const litehtml::element* el;
  BidiIsolation kind;
};

// The inline boxes between `item` and `block` that embed, isolate or
// override, outermost first.
std::vector<Explicit> ExplicitAncestors(const litehtml::element& item,
                                        const litehtml::element& block) {
  std::vector<Explicit> chain;
  // An inline block's own unicode-bidi is about its inside.
  for (auto p = item.parent(); p && p.get() != &block; p = p->parent()) {
    BidiIsolation kind = ReadBidiIsolation(*p);
    if (kind != BidiIsolation::kNone) chain.push_back({p.get(), kind});
  }
  // The walk goes from the item outwards, so the chain is turned around to compare it with the
  // open boxes from the outside in.
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace

BidiIsolation ReadBidiIsolation(const litehtml::element& el) {
  // Not looked up as inherited: a box inside an embedding does not open another one by itself.
  const char* v = el.get_style_property("unicode-bidi", false, nullptr);
  if (!v) return BidiIsolation::kNone;
  if (!std::strcmp(v, "embed")) return BidiIsolation::kEmbed;
  if (!std::strcmp(v, "isolate")) return BidiIsolation::kIsolate;
  if (!std::strcmp(v, "bidi-override")) return BidiIsolation::kOverride;
  if (!std::strcmp(v, "isolate-override")) return BidiIsolation::kIsolateOverride;
  if (!std::strcmp(v, "plaintext")) return BidiIsolation::kPlaintext;
  return BidiIsolation::kNone;
}

void ReorderParagraph(const litehtml::element& block,
                      const std::vector<litehtml::elements_vector>& lines,
                      bool rtl, bool detect) {
  // The paragraph's text: each item's, an object character standing for
  // each inline box, and the formatting characters of the boxes around
  // them as the text enters and leaves those.
  std::string text;
  // Offsets count characters, not bytes, because Pango returns one level per character: a Hebrew
  // letter is two bytes but one level.
  std::vector<long> starts;  // in characters, per item of every line
  std::vector<long> ends;
  std::vector<int> forced;   // 0, or the override's direction: 1 ltr, 2 rtl
  std::vector<Explicit> open;
  long chars = 0;
  auto append = [&](const std::string& more) {
    text += more;
    chars += g_utf8_strlen(more.c_str(), static_cast<gssize>(more.size()));
  };
  for (const auto& line : lines) {
    for (const auto& item : line) {
      std::vector<Explicit> chain = ExplicitAncestors(*item, block);
      // Only the boxes that differ from the previous item's are closed and opened. With A and B
      // open and a chain of A, C, `shared` is 1: B is closed, C is opened and A stays open across
      // both items, even over a line break.
      size_t shared = 0;
      while (shared < open.size() && shared < chain.size() &&
             open[shared].el == chain[shared].el)
        ++shared;
      std::string controls;
      while (open.size() > shared) {
        Close(open.back().kind, &controls);
        open.pop_back();
      }
      for (size_t i = shared; i < chain.size(); ++i) {
        Open(*chain[i].el, chain[i].kind, &controls);
        open.push_back(chain[i]);
      }
      // Added before the start is recorded, so that starts[] points at the item's own first
      // character and not at a control.
      append(controls);
      starts.push_back(chars);
      int force = 0;
      // Only the innermost box decides: an embedding inside an override leaves this at 0.
      if (!chain.empty() && (chain.back().kind == BidiIsolation::kOverride ||
                             chain.back().kind == BidiIsolation::kIsolateOverride))
        force = IsRtl(*chain.back().el) ? 2 : 1;
      forced.push_back(force);
      if (IsText(*item)) {
        std::string word;
        item->get_text(word);
        // Empty text still takes one character, so every item has a level to read at its start.
        append(word.empty() ? std::string(" ") : word);
      } else {
        append(kObject);
      }
      ends.push_back(chars);
    }
  }
  if (starts.empty()) return;
  // Neutral makes Pango look for the first strong letter; otherwise the given direction is fixed.
  PangoDirection base =
      detect ? PANGO_DIRECTION_NEUTRAL : rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
  guint8* char_levels = pango_log2vis_get_embedding_levels(
      text.c_str(), static_cast<int>(text.size()), &base);
  if (!char_levels) return;
  size_t next = 0;
  for (const auto& line : lines) {
    // Index of the line's first item in the flat arrays: after lines of 3 and 2 items, the third
    // line starts at 5.
    const size_t first = next;
    next += line.size();
    for (size_t i = 0; i < line.size(); ++i) {
      auto* shown = dynamic_cast<SelectablePiece*>(line[i].get());
      if (!shown) continue;
      int direction = forced[first + i];
      if (!direction) {
        // A word whose letters take more than one level ("1," between
        // right-to-left words) is drawn in the direction of its lowest.
        int low = 255, high = 0;
        for (long c = starts[first + i]; c < ends[first + i]; ++c) {
          low = std::min<int>(low, char_levels[c]);
          high = std::max<int>(high, char_levels[c]);
        }
        // 3 is left to right and 4 right to left. For "1," between Hebrew words the digit has
        // level 2 and the comma 1, so the lowest is odd and gives 4. A word of a single level
        // keeps 0.
        if (low < high) direction = low % 2 ? 4 : 3;
      }
      shown->SetForcedDirection(direction);
    }
    // Spaces ending the line stay where alignment left them (past its end).
    size_t count = line.size();
    while (count > 0 && line[count - 1]->is_white_space()) --count;
    if (count < 2) continue;
    std::vector<int> levels;
    int highest = 0, lowest_odd = 255;
    for (size_t i = 0; i < count; ++i) {
      // An item moves as a unit, at the level of its first character.
      int level = char_levels[starts[first + i]];
      levels.push_back(level);
      highest = std::max(highest, level);
      if (level % 2) lowest_odd = std::min(lowest_odd, level);
    }
    // Without an odd level nothing on the line runs right to left, and the items keep their
    // places.
    if (lowest_odd == 255) continue;
    // From the highest level down to the lowest odd one, every run at that
    // level or above turns around.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    // Levels 1, 2, 2 start as order 0, 1, 2; level 2 turns it into 0, 2, 1 and level 1 into 1, 2,
    // 0. The two numbers keep their own order, left of the word.
    for (int level = highest; level >= lowest_odd; --level) {
      for (size_t i = 0; i < count;) {
        if (levels[order[i]] < level) {
          ++i;
          continue;
        }
        size_t end = i;
        while (end < count && levels[order[end]] >= level) ++end;
        std::reverse(order.begin() + static_cast<long>(i),
                     order.begin() + static_cast<long>(end));
        i = end;
      }
    }
    // The leftmost edge is searched for, as the first item in text order need not be the leftmost.
    int x = line[0]->left();
    for (size_t i = 0; i < count; ++i) x = std::min(x, line[i]->left());
    for (size_t index : order) {
      const auto& item = line[index];
      // Shifted by a difference rather than set, because left() is the outer edge while the
      // position is that of the content box.
      item->get_position().x += x - item->left();
      x += item->width();
    }
  }
  g_free(char_levels);
}

}  // namespace blink
