/*
 * Splits text into fields, returned in input order as owned strings or as views. The splitters
 * share one template that looks for either one of several separator characters or a whole
 * delimiter, and hands each field to a helper that trims and filters it. The key/value functions
 * first cut the input into trimmed, non-empty pairs and then cut each pair at its key delimiter.
 * Views point into the caller's input, which must outlive them.
 */
#include "base/strings/string_split.h"

#include "base/strings/string_util.h"

namespace base {

namespace {

// Selects the whitespace set by character type at compile time, so the set given to TrimString
// matches the field.
template <typename Char>
std::basic_string_view<Char> WhitespaceFor();
template <>
std::basic_string_view<char> WhitespaceFor<char>() {
  return kWhitespaceASCII;
}
template <>
std::basic_string_view<char16_t> WhitespaceFor<char16_t>() {
  return kWhitespaceASCIIAs16;
}

template <typename Char, typename Out>
void AddField(std::basic_string_view<Char> field,
              WhitespaceHandling whitespace,
              SplitResult result_type,
              std::vector<Out>* result) {
  // Trimming comes before the empty test, so the middle field of "a, ,b" is dropped when both
  // options are set. Without trimming it counts as non-empty and stays.
  if (whitespace == TRIM_WHITESPACE)
    field = TrimString(field, WhitespaceFor<Char>(), TRIM_ALL);
  if (result_type == SPLIT_WANT_NONEMPTY && field.empty())
    return;
  // The std::string constructor taking a view is explicit, so the element has to be constructed in
  // place; push_back(field) would not compile for owned results.
  result->emplace_back(field);
}

// `match_whole` selects between "any char of `delimiter`" and "the whole of
// `delimiter`" as the separator.
template <typename Char, typename Out>
std::vector<Out> SplitT(std::basic_string_view<Char> input,
                        std::basic_string_view<Char> delimiter,
                        bool match_whole,
                        WhitespaceHandling whitespace,
                        SplitResult result_type) {
  std::vector<Out> result;
  // Empty input gives no fields at all, even when empty ones are wanted, whereas "," gives two.
  if (input.empty())
    return result;
  const auto npos = std::basic_string_view<Char>::npos;
  // An empty delimiter would be found at `start` each time and advance by 0, so the loop would
  // never end. The input is one field instead.
  if (match_whole && delimiter.empty()) {
    AddField(input, whitespace, result_type, &result);
    return result;
  }
  size_t start = 0;
  while (true) {
    // With "a||b" and "||", a whole match gives "a" and "b", while matching single characters
    // gives "a", "" and "b".
    size_t end = match_whole ? input.find(delimiter, start)
                             : input.find_first_of(delimiter, start);
    if (end == npos) {
      // If the input ends with a separator, `start` equals its size and substr gives a final empty
      // field: "a," yields "a" and "".
      AddField(input.substr(start), whitespace, result_type, &result);
      break;
    }
    AddField(input.substr(start, end - start), whitespace, result_type,
             &result);
    start = end + (match_whole ? delimiter.size() : 1);
  }
  return result;
}

bool AppendKeyValue(std::string_view pair,
                    char delimiter,
                    StringPairs* result) {
  // The entry is added before anything is checked, so a malformed pair still takes up a place in
  // the result.
  result->emplace_back();
  auto& entry = result->back();
  size_t key_end = pair.find(delimiter);
  if (key_end == std::string_view::npos)
    return false;
  entry.first = std::string(pair.substr(0, key_end));
  // Skips a run of delimiters, so "k==v" has the value "v", while later ones stay in: "k=a=b"
  // gives "a=b". For "k=" nothing is left, and the call fails with the key already stored.
  size_t value_begin = pair.find_first_not_of(delimiter, key_end);
  if (value_begin == std::string_view::npos)
    return false;
  entry.second = std::string(pair.substr(value_begin));
  return true;
}

bool KeyValuePairsFromPieces(const std::vector<std::string_view>& pairs,
                             char key_value_delimiter,
                             StringPairs* key_value_pairs) {
  // Results of an earlier call are dropped, not added to.
  key_value_pairs->clear();
  key_value_pairs->reserve(pairs.size());
  bool success = true;
  for (std::string_view pair : pairs) {
    // A bad pair does not stop the loop: "a=1;b;c=3" split at ';' and '=' gives three entries, the
    // middle one empty, and returns false.
    if (!AppendKeyValue(pair, key_value_delimiter, key_value_pairs))
      success = false;
  }
  return success;
}

}  // namespace

std::vector<std::string> SplitString(std::string_view input,
                                     std::string_view separators,
                                     WhitespaceHandling whitespace,
                                     SplitResult result_type) {
  return SplitT<char, std::string>(input, separators, false, whitespace,
                                   result_type);
}
std::vector<std::u16string> SplitString(std::u16string_view input,
                                        std::u16string_view separators,
                                        WhitespaceHandling whitespace,
                                        SplitResult result_type) {
  return SplitT<char16_t, std::u16string>(input, separators, false, whitespace,
                                          result_type);
}
std::vector<std::string_view> SplitStringPiece(std::string_view input,
                                               std::string_view separators,
                                               WhitespaceHandling whitespace,
                                               SplitResult result_type) {
  return SplitT<char, std::string_view>(input, separators, false, whitespace,
                                        result_type);
}
std::vector<std::u16string_view> SplitStringPiece(
    std::u16string_view input,
    std::u16string_view separators,
    WhitespaceHandling whitespace,
    SplitResult result_type) {
  return SplitT<char16_t, std::u16string_view>(input, separators, false,
                                               whitespace, result_type);
}

std::vector<std::string> SplitStringUsingSubstr(std::string_view input,
                                                std::string_view delimiter,
                                                WhitespaceHandling whitespace,
                                                SplitResult result_type) {
  return SplitT<char, std::string>(input, delimiter, true, whitespace,
                                   result_type);
}
std::vector<std::string_view> SplitStringPieceUsingSubstr(
    std::string_view input,
    std::string_view delimiter,
    WhitespaceHandling whitespace,
    SplitResult result_type) {
  return SplitT<char, std::string_view>(input, delimiter, true, whitespace,
                                        result_type);
}

bool SplitStringIntoKeyValuePairs(std::string_view input,
                                  char key_value_delimiter,
                                  char key_value_pair_delimiter,
                                  StringPairs* key_value_pairs) {
  // The one-character view points at the parameter, which lives until the call returns. Blank
  // pairs are dropped here, so "a=1;;b=2;" succeeds with two entries. Only the pair as a whole is
  // trimmed: "a : b" split at ':' gives "a " and " b".
  return KeyValuePairsFromPieces(
      SplitStringPiece(input, std::string_view(&key_value_pair_delimiter, 1),
                       TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY),
      key_value_delimiter, key_value_pairs);
}

bool SplitStringIntoKeyValuePairsUsingSubstr(
    std::string_view input,
    char key_value_delimiter,
    std::string_view key_value_pair_delimiter,
    StringPairs* key_value_pairs) {
  // An empty pair delimiter turns the entire input into a single pair.
  return KeyValuePairsFromPieces(
      SplitStringPieceUsingSubstr(input, key_value_pair_delimiter,
                                  TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY),
      key_value_delimiter, key_value_pairs);
}

}  // namespace base
