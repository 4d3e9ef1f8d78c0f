#include "blink/renderer/core/layout/bidi_reorder.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

namespace blink {

namespace {

bool IsRightToLeft(gunichar c) {
  switch (g_unichar_get_script(c)) {
    case G_UNICODE_SCRIPT_ARABIC:
    case G_UNICODE_SCRIPT_HEBREW:
    case G_UNICODE_SCRIPT_SYRIAC:
    case G_UNICODE_SCRIPT_THAANA:
    case G_UNICODE_SCRIPT_NKO:
      return true;
    default:
      return false;
  }
}

// Words and spaces, the page's own (ours) too: mends reading every word
// of a page made from its document model as an object.
bool IsText(const litehtml::element& el) {
  return dynamic_cast<const litehtml::el_text*>(&el) != nullptr;
}

}  // namespace

bool HasRightToLeftText(std::string_view text) {
  const char* end = text.data() + text.size();
  for (const char* c = text.data(); c < end; c = g_utf8_next_char(c)) {
    if (static_cast<unsigned char>(*c) < 0x80) continue;
    if (IsRightToLeft(g_utf8_get_char(c))) return true;
  }
  return false;
}

bool FirstStrongIsRightToLeft(const litehtml::element& el) {
  std::string text;
  std::function<void(const litehtml::element&)> visit =
      [&](const litehtml::element& e) {
        for (size_t i = 0; i < e.get_children_count(); ++i) {
          auto child = const_cast<litehtml::element&>(e).get_child(i);
          if (IsText(*child)) {
            std::string piece;
            child->get_text(piece);
            text += piece;
            continue;
          }
          const char* tag = child->get_tagName();
          if (child->get_attr("dir") ||
              (tag && (!strcmp(tag, "bdi") || !strcmp(tag, "script") ||
                       !strcmp(tag, "style") || !strcmp(tag, "textarea") ||
                       !strcmp(tag, "input"))))
            continue;
          visit(*child);
        }
      };
  visit(el);
  if (!HasRightToLeftText(text)) return false;
  // A neutral paragraph takes the direction of its first strong character.
  PangoDirection base = PANGO_DIRECTION_NEUTRAL;
  guint8* levels = pango_log2vis_get_embedding_levels(
      text.c_str(), static_cast<int>(text.size()), &base);
  g_free(levels);
  return base == PANGO_DIRECTION_RTL;
}

void ReorderLineItems(const litehtml::elements_vector& line, bool rtl) {
  // Spaces ending the line stay where alignment left them (past its end).
  size_t count = line.size();
  while (count > 0 && line[count - 1]->is_white_space()) --count;
  if (count < 2) return;
  const litehtml::elements_vector items(line.begin(),
                                        line.begin() + static_cast<long>(count));
  // The line's text, an object character standing for each inline box.
  std::string text;
  std::vector<long> starts;
  bool any_rtl = rtl;
  for (const auto& item : items) {
    starts.push_back(g_utf8_strlen(text.c_str(), -1));
    if (IsText(*item)) {
      std::string piece;
      item->get_text(piece);
      if (!any_rtl) any_rtl = HasRightToLeftText(piece);
      if (piece.empty())
        text.push_back(' ');
      else
        text.append(piece);
    } else {
      static const std::string kObject("\xEF\xBF\xBC");
      text.append(kObject);
    }
  }
  if (!any_rtl) return;
  PangoDirection base = rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
  guint8* char_levels = pango_log2vis_get_embedding_levels(
      text.c_str(), static_cast<int>(text.size()), &base);
  if (!char_levels) return;
  std::vector<int> levels;
  int highest = 0, lowest_odd = 255;
  for (size_t i = 0; i < items.size(); ++i) {
    int level = char_levels[starts[i]];
    levels.push_back(level);
    highest = std::max(highest, level);
    if (level % 2) lowest_odd = std::min(lowest_odd, level);
  }
  g_free(char_levels);
  if (lowest_odd == 255) return;
  // From the highest level down to the lowest odd one, every run at that
  // level or above turns around.
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int level = highest; level >= lowest_odd; --level) {
    for (size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < order.size() && levels[order[end]] >= level) ++end;
      std::reverse(order.begin() + static_cast<long>(i),
                   order.begin() + static_cast<long>(end));
      i = end;
    }
  }
  int x = items[0]->left();
  for (const auto& item : items) x = std::min(x, item->left());
  for (size_t index : order) {
    const auto& item = items[index];
    item->get_position().x += x - item->left();
    x += item->width();
  }
}

}  // namespace blink
