/*
 * Stores HTTP headers as an ordered list of name and value pairs and applies the rules of the
 * fetch API to reads and changes. Names are held in lower case, and repeated names stay separate
 * entries until get or SortedAndCombined joins them. Script changes pass through trimming,
 * validation and then CanChange, where guard_ decides by the kind of owner. AppendUnchecked skips
 * those checks, and Fill copies another list through append, so the receiver's guard applies.
 */
#include "blink/renderer/core/fetch/headers.h"

#include <algorithm>

#include "base/strings/string_util.h"
#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

namespace {

// Rejects control characters, space, DEL and all bytes above ASCII, then the separators in the
// list below.
bool IsTokenChar(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f)
    return false;
  return std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) ==
         std::string_view::npos;
}

bool IsHttpWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Expects a lower-case name, as CanChange passes it. A value over 128 bytes fails whatever its
// name.
bool IsCorsSafelistedRequestHeader(const std::string& name,
                                   const std::string& value) {
  if (value.size() > 128)
    return false;
  if (name == "accept" || name == "accept-language" || name == "content-language")
    return true;
  if (name == "content-type") {
    // Parameters are cut off before comparing: "Text/Plain;charset=UTF-8" becomes "text/plain".
    // Without a semicolon, find gives npos and substr keeps the whole value.
    std::string type = base::ToLowerASCII(value.substr(0, value.find(';')));
    type = std::string(base::TrimWhitespaceASCII(type, base::TRIM_ALL));
    return type == "application/x-www-form-urlencoded" ||
           type == "multipart/form-data" || type == "text/plain";
  }
  return false;
}

}  // namespace

scoped_refptr<Headers> Headers::Create(Guard guard) {
  return scoped_refptr<Headers>(new Headers(guard));
}

bool Headers::IsValidName(const std::string& name) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

bool Headers::IsValidValue(const std::string& value) {
  // The explicit length of 3 is needed because the set begins with a NUL, at which a plain C
  // string would end.
  return value.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos;
}

// Trims both ends and leaves inner whitespace: "  v\t" gives begin 2 and end 3, hence "v". A value
// of whitespace alone becomes empty.
std::string Headers::NormalizeValue(const std::string& value) {
  size_t begin = 0, end = value.size();
  while (begin < end && IsHttpWhitespace(value[begin]))
    ++begin;
  while (end > begin && IsHttpWhitespace(value[end - 1]))
    --end;
  return value.substr(begin, end - begin);
}

// Compares exactly, so the name must already be lower-case. The two prefixes at the end cover
// whole families, such as "proxy-x".
bool Headers::IsForbiddenRequestHeader(const std::string& name) {
  static const char* const kNames[] = {
      "accept-charset", "accept-encoding", "access-control-request-headers",
      "access-control-request-method", "connection", "content-length", "cookie",
      "cookie2", "date", "dnt", "expect", "host", "keep-alive", "origin",
      "referer", "set-cookie", "te", "trailer", "transfer-encoding", "upgrade",
      "via"};
  for (const char* forbidden : kNames) {
    if (name == forbidden)
      return true;
  }
  return base::StartsWith(name, "proxy-") || base::StartsWith(name, "sec-");
}

bool Headers::IsCorsSafelistedResponseHeader(const std::string& name) {
  static const char* const kNames[] = {"cache-control", "content-language",
                                       "content-length", "content-type",
                                       "expires", "last-modified", "pragma"};
  for (const char* safe : kNames) {
    if (name == safe)
      return true;
  }
  return false;
}

// Only the immutable guard throws; the others refuse by returning false with no exception, and
// callers then leave the list as it was without telling the script.
bool Headers::CanChange(const std::string& name, const std::string& value,
                        ExceptionState& es) const {
  switch (guard_) {
    case Guard::kImmutable:
      es.ThrowTypeError("Headers are immutable");
      return false;
    case Guard::kRequest:
      return !IsForbiddenRequestHeader(name);
    case Guard::kRequestNoCors:
      return !IsForbiddenRequestHeader(name) &&
             IsCorsSafelistedRequestHeader(name, value);
    case Guard::kResponse:
      return name != "set-cookie" && name != "set-cookie2";
    case Guard::kNone:
      return true;
  }
  return true;
}

void Headers::append(const std::string& name, const std::string& raw_value,
                     ExceptionState& es) {
  // Trimming comes before validation, so a line break at either end is removed, while one inside
  // the value throws.
  std::string value = NormalizeValue(raw_value);
  if (!IsValidName(name))
    return es.ThrowTypeError("Invalid name");
  if (!IsValidValue(value))
    return es.ThrowTypeError("Invalid value");
  std::string lower = base::ToLowerASCII(name);
  if (!CanChange(lower, value, es))
    return;
  list_.emplace_back(std::move(lower), std::move(value));
}

// The name is still lowered, because lookups compare with lower-case names; the value is stored as
// given, untrimmed.
void Headers::AppendUnchecked(const std::string& name, const std::string& value) {
  list_.emplace_back(base::ToLowerASCII(name), value);
}

void Headers::remove(const std::string& name, ExceptionState& es) {
  if (!IsValidName(name))
    return es.ThrowTypeError("Invalid name");
  std::string lower = base::ToLowerASCII(name);
  if (!CanChange(lower, std::string(), es))
    return;
  // Removes every entry with the name; a name that is not in the list is no error.
  std::erase_if(list_, [&](const auto& entry) { return entry.first == lower; });
}

std::optional<std::string> Headers::get(const std::string& name,
                                        ExceptionState& es) const {
  if (!IsValidName(name)) {
    es.ThrowTypeError("Invalid name");
    return std::nullopt;
  }
  std::string lower = base::ToLowerASCII(name);
  std::optional<std::string> result;
  for (const auto& [key, value] : list_) {
    if (key != lower)
      continue;
    // Tests whether a value was found, not whether it is empty: entries "" and "b" give ", b", and
    // a name with no entry gives nullopt.
    result = result ? *result + ", " + value : value;
  }
  return result;
}

// Returned one by one because cookie values can contain commas and could not be split again once
// joined.
std::vector<std::string> Headers::getSetCookie() const {
  std::vector<std::string> values;
  for (const auto& [key, value] : list_) {
    if (key == "set-cookie")
      values.push_back(value);
  }
  return values;
}

bool Headers::has(const std::string& name, ExceptionState& es) const {
  if (!IsValidName(name)) {
    es.ThrowTypeError("Invalid name");
    return false;
  }
  std::string lower = base::ToLowerASCII(name);
  return std::any_of(list_.begin(), list_.end(),
                     [&](const auto& entry) { return entry.first == lower; });
}

void Headers::set(const std::string& name, const std::string& raw_value,
                  ExceptionState& es) {
  std::string value = NormalizeValue(raw_value);
  if (!IsValidName(name))
    return es.ThrowTypeError("Invalid name");
  if (!IsValidValue(value))
    return es.ThrowTypeError("Invalid value");
  std::string lower = base::ToLowerASCII(name);
  if (!CanChange(lower, value, es))
    return;
  // The first entry takes the value, the others go.
  auto first = std::find_if(list_.begin(), list_.end(),
                            [&](const auto& entry) { return entry.first == lower; });
  if (first == list_.end()) {
    list_.emplace_back(lower, value);
    return;
  }
  // The name keeps its first position. With a:1, b:2, a:3, setting a to 9 writes index 0, and the
  // loop then drops the third entry, leaving a:9, b:2.
  first->second = value;
  size_t index = first - list_.begin();
  List kept;
  for (size_t i = 0; i < list_.size(); ++i) {
    if (i == index || list_[i].first != lower)
      kept.push_back(list_[i]);
  }
  list_ = std::move(kept);
}

Headers::List Headers::SortedAndCombined() const {
  List sorted = list_;
  // The sort must be stable, so that values of one name are joined in the order they were added.
  // It also brings equal names together, which is why the loop below compares with the last result
  // alone. Entries a:1, b:2, a:3 give "a: 1, 3" and "b: 2"; set-cookie entries stay apart.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  List result;
  for (const auto& [name, value] : sorted) {
    if (name != "set-cookie" && !result.empty() && result.back().first == name)
      result.back().second += ", " + value;
    else
      result.emplace_back(name, value);
  }
  return result;
}

// Stops at the first exception and keeps the entries added before it. Those the guard refuses in
// silence are skipped.
void Headers::Fill(const Headers& other, ExceptionState& es) {
  for (const auto& [name, value] : other.list_) {
    append(name, value, es);
    if (es.HadException())
      return;
  }
}

}  // namespace blink
