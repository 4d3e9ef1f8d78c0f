#ifndef SHELL_COMMON_GIN_CONVERTERS_STD_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_STD_CONVERTER_H_

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "gin/converter.h"
#include "v8.h"

namespace kestrune {

// One row of a string-to-enumeration table. Tables are sorted by name in
// byte order (a shorter name first on a common prefix).
template <typename T>
using EnumNameEntry = std::pair<std::string_view, T>;

// Looks the string `value` up in `table` by bisection; only an exact match
// succeeds, writing the row's value. `transform` (for example ASCII
// lower-casing) is applied to the string first when given. Non-strings fail.
template <typename T>
bool ConvertEnumFromStringWithLookup(
    v8::Isolate* isolate,
    v8::Local<v8::Value> value,
    std::span<const EnumNameEntry<T>> table,
    T* out,
    std::string (*transform)(std::string_view) = nullptr) {
  std::string name;
  if (value.IsEmpty() || !value->IsString() ||
      !gin::ConvertFromV8(isolate, value, &name)) {
    return false;
  }
  if (transform)
    name = transform(name);
  auto it =
      std::lower_bound(table.begin(), table.end(), std::string_view(name),
                       [](const EnumNameEntry<T>& entry, std::string_view key) {
                         return entry.first < key;
                       });
  if (it == table.end() || it->first != name)
    return false;
  *out = it->second;
  return true;
}

template <typename T, size_t N>
bool ConvertEnumFromStringWithLookup(
    v8::Isolate* isolate,
    v8::Local<v8::Value> value,
    const EnumNameEntry<T> (&table)[N],
    T* out,
    std::string (*transform)(std::string_view) = nullptr) {
  return ConvertEnumFromStringWithLookup(
      isolate, value, std::span<const EnumNameEntry<T>>(table, N), out,
      transform);
}

// Whether `table` is sorted as the lookup needs; for static_asserts next to
// the tables.
template <typename T, size_t N>
constexpr bool IsSortedEnumTable(const EnumNameEntry<T> (&table)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (!(table[i - 1].first < table[i].first))
      return false;
  }
  return true;
}

}  // namespace kestrune

#endif  // SHELL_COMMON_GIN_CONVERTERS_STD_CONVERTER_H_
