/*
 * Joins string pieces, narrow or UTF-16, in one template that adds up the sizes before it copies.
 * StrCat runs it on an empty local string, StrAppend on the caller's string.
 */
#include "base/strings/strcat.h"

namespace base {

namespace {

template <typename Char>
void StrAppendT(std::basic_string<Char>* dest,
                std::initializer_list<std::basic_string_view<Char>> pieces) {
  size_t total = dest->size();
  bool aliases_dest = false;
  const Char* begin = dest->data();
  const Char* end = begin + dest->size();
  for (auto piece : pieces) {
    total += piece.size();
    // An empty view may hold a null or unrelated pointer and has nothing to copy, so it is left
    // out of the alias test.
    if (!piece.empty() && piece.data() >= begin && piece.data() < end)
      aliases_dest = true;
  }
  if (aliases_dest) {
    // Growing `*dest` could move the bytes a piece points at.
    std::basic_string<Char> result;
    result.reserve(total);
    // `*dest` stays untouched until the swap: with "ab" and a piece viewing its "b", the result is
    // "abb".
    result.append(*dest);
    for (auto piece : pieces)
      result.append(piece.data(), piece.size());
    dest->swap(result);
    return;
  }
  dest->reserve(total);
  for (auto piece : pieces)
    dest->append(piece.data(), piece.size());
}

}  // namespace

std::string StrCat(std::initializer_list<std::string_view> pieces) {
  std::string result;
  StrAppendT(&result, pieces);
  return result;
}

std::u16string StrCat(std::initializer_list<std::u16string_view> pieces) {
  std::u16string result;
  StrAppendT(&result, pieces);
  return result;
}

void StrAppend(std::string* dest,
               std::initializer_list<std::string_view> pieces) {
  StrAppendT(dest, pieces);
}

void StrAppend(std::u16string* dest,
               std::initializer_list<std::u16string_view> pieces) {
  StrAppendT(dest, pieces);
}

}  // namespace base
