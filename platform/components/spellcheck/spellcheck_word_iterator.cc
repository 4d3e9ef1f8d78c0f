/*
 * Splits UTF-16 text into words and the runs between them, joining surrogate pairs so that GLib's
 * Unicode tables see whole code points. SetText() restarts the walk, and each GetNextWord() call
 * then consumes one piece from position_ on, until it returns kEnd. ContainsScriptCharacter() is a
 * separate scan that keeps no state.
 */
#include "components/spellcheck/spellcheck_word_iterator.h"

#include <glib.h>

namespace spellcheck {

void SpellcheckWordIterator::SetText(std::u16string_view text) {
  text_ = text;
  position_ = 0;
}

char32_t SpellcheckWordIterator::CodePointAt(size_t offset, size_t* size) const {
  const char16_t unit = text_[offset];
  *size = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF && offset + 1 < text_.size()) {
    const char16_t low = text_[offset + 1];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *size = 2;
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return unit;
}

bool SpellcheckWordIterator::IsWordCharacter(char32_t c) const {
  return g_unichar_isalpha(c) || g_unichar_ismark(c) || g_unichar_isdigit(c);
}

SpellcheckWordIterator::WordIteratorStatus SpellcheckWordIterator::GetNextWord(
    std::u16string* word, size_t* start, size_t* length) {
  word->clear();
  *start = position_;
  *length = 0;
  if (position_ >= text_.size()) return WordIteratorStatus::kEnd;
  size_t size;
  if (!IsWordCharacter(CodePointAt(position_, &size))) {
    // A run of separators.
    size_t end = position_;
    while (end < text_.size() && !IsWordCharacter(CodePointAt(end, &size)))
      end += size;
    *length = end - position_;
    position_ = end;
    return WordIteratorStatus::kSkippable;
  }
  size_t end = position_;
  bool has_digit = false;
  while (end < text_.size()) {
    const char32_t c = CodePointAt(end, &size);
    if (IsWordCharacter(c)) {
      has_digit = has_digit || g_unichar_isdigit(c);
      end += size;
      continue;
    }
    // An apostrophe joins two letters of a contraction.
    size_t next_size;
    // A letter must follow, so "dogs'" gives the word "dogs" and the apostrophe starts the next
    // skippable run.
    if (allow_contraction_ && IsApostrophe(c) && end + size < text_.size() &&
        g_unichar_isalpha(CodePointAt(end + size, &next_size)) && end > position_) {
      end += size;
      continue;
    }
    break;
  }
  *length = end - position_;
  word->assign(text_.substr(position_, end - position_));
  position_ = end;
  // Decided only after the whole run is taken, so "abc1" is skipped as one piece and "abc" is not
  // checked alone.
  return has_digit ? WordIteratorStatus::kSkippable : WordIteratorStatus::kWord;
}

bool ContainsScriptCharacter(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (g_unichar_get_script(c) != G_UNICODE_SCRIPT_COMMON) return true;
  }
  return false;
}

}  // namespace spellcheck
