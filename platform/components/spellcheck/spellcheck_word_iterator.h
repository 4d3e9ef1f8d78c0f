#ifndef COMPONENTS_SPELLCHECK_SPELLCHECK_WORD_ITERATOR_H_
#define COMPONENTS_SPELLCHECK_SPELLCHECK_WORD_ITERATOR_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace spellcheck {

// Walks a text word by word for the spell checker. A word is a run of
// letters and combining marks; with contractions allowed an apostrophe
// between two letters ("don't", "l’homme") stays inside the word. Runs of
// anything else, and words holding digits, are skippable.
class SpellcheckWordIterator {
 public:
  enum class WordIteratorStatus { kWord, kSkippable, kEnd };

  explicit SpellcheckWordIterator(bool allow_contraction)
      : allow_contraction_(allow_contraction) {}

  // The iterator reads `text` in place: it must outlive the walk.
  void SetText(std::u16string_view text);
  // The next piece: its text and where it is (UTF-16 code units).
  WordIteratorStatus GetNextWord(std::u16string* word, size_t* start,
                                 size_t* length);

 private:
  char32_t CodePointAt(size_t offset, size_t* size) const;
  bool IsWordCharacter(char32_t c) const;
  bool IsApostrophe(char32_t c) const { return c == U'\'' || c == U'\u2019'; }

  const bool allow_contraction_;
  std::u16string_view text_;
  size_t position_ = 0;
};

// Whether the text holds a character of some script (a letter of a
// language), not only digits, punctuation and spaces.
bool ContainsScriptCharacter(std::u16string_view text);

}  // namespace spellcheck

#endif  // COMPONENTS_SPELLCHECK_SPELLCHECK_WORD_ITERATOR_H_
