/*
 * Decides whether text runs right to left. A cheap scan by script answers for plain strings and
 * also spares FirstStrongIsRightToLeft from running Pango's bidi algorithm on text that cannot
 * need it. For an element, the text of its descendants is joined in document order and Pango
 * resolves the paragraph's base direction from it.
 */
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

// Digits and punctuation belong to the common script and so give false.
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
    // ASCII holds no character of these scripts, so the script lookup is skipped for it.
    if (static_cast<unsigned char>(*c) < 0x80) continue;
    if (IsRightToLeft(g_utf8_get_char(c))) return true;
  }
  return false;
}

bool FirstStrongIsRightToLeft(const litehtml::element& el) {
  std::string text;
  // A std::function, because the lambda has to call itself for nested elements.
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
          // The whole subtree is left out, so its letters cannot decide the direction of `el`.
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
  // `base` goes in as neutral and comes back as the resolved direction. The levels are not needed,
  // but the caller owns them and must free them.
  guint8* levels = pango_log2vis_get_embedding_levels(
      text.c_str(), static_cast<int>(text.size()), &base);
  g_free(levels);
  return base == PANGO_DIRECTION_RTL;
}

}  // namespace blink
