#ifndef BASE_JSON_JSON_READER_H_
#define BASE_JSON_JSON_READER_H_

#include <stddef.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_common.h"
#include "base/values.h"

namespace base {

// Bit flags for the reader. The default, JSON_PARSE_RFC, accepts exactly
// RFC 8259 JSON (any value at the root, an optional UTF-8 byte order mark).
enum JSONParserOptions {
  JSON_PARSE_RFC = 0,
  // Allows one comma after the last entry of a list or dictionary.
  JSON_ALLOW_TRAILING_COMMAS = 1 << 0,
  // Replaces invalid UTF-8 and unpaired \u surrogates by U+FFFD instead of
  // failing.
  JSON_REPLACE_INVALID_CHARACTERS = 1 << 1,
  // Allows unescaped control characters U+0000..U+001F inside strings,
  // except line feed and carriage return (JSON_ALLOW_NEWLINES_IN_STRINGS).
  JSON_ALLOW_CONTROL_CHARS = 1 << 2,
  // Allows the escape \v (vertical tab).
  JSON_ALLOW_VERT_TAB = 1 << 3,
  // Allows the escape \xNN, read as the code point U+00NN.
  JSON_ALLOW_X_ESCAPES = 1 << 4,
  // Allows // line comments and /* block comments */ between tokens.
  JSON_ALLOW_COMMENTS = 1 << 5,
  // Allows unescaped line feeds and carriage returns inside strings.
  JSON_ALLOW_NEWLINES_IN_STRINGS = 1 << 6,
  // The relaxed syntax used for hand-written and generated configuration
  // files such as archive headers: comments, raw control characters and
  // newlines in strings, \v and \x escapes. Trailing commas and character
  // replacement stay separate opt-ins.
  JSON_PARSE_EXTENSIONS = JSON_ALLOW_COMMENTS | JSON_ALLOW_CONTROL_CHARS |
                          JSON_ALLOW_NEWLINES_IN_STRINGS | JSON_ALLOW_VERT_TAB |
                          JSON_ALLOW_X_ESCAPES,
};

// Reads JSON text into a Value. Integers that fit in an int become
// INTEGER, every other number DOUBLE; numbers beyond the double range are
// an error. Within a dictionary a repeated key keeps its last value. Input
// that is malformed, not UTF-8, nested deeper than `max_depth` containers or
// followed by anything but whitespace (and comments, when allowed) is
// rejected. `max_depth` is capped at kMaxSupportedDepth so that hostile
// input cannot exhaust the stack.
class JSONReader {
 public:
  static constexpr size_t kMaxSupportedDepth = 1000;

  enum ErrorCode {
    JSON_NO_ERROR = 0,
    JSON_SYNTAX_ERROR,
    JSON_INVALID_ESCAPE,
    JSON_UNEXPECTED_TOKEN,
    JSON_TRAILING_COMMA,
    JSON_TOO_MUCH_NESTING,
    JSON_UNEXPECTED_DATA_AFTER_ROOT,
    JSON_UNSUPPORTED_ENCODING,
    JSON_UNQUOTED_DICTIONARY_KEY,
    JSON_UNREPRESENTABLE_NUMBER,
    JSON_UNEXPECTED_END,
    JSON_CONTROL_CHARACTER,
  };

  struct ValueWithError {
    ValueWithError();
    ValueWithError(ValueWithError&& other) noexcept;
    ValueWithError& operator=(ValueWithError&& other) noexcept;
    ~ValueWithError();

    bool has_value() const { return value.has_value(); }

    // Set on success; everything below is set on failure.
    std::optional<Value> value;
    ErrorCode error_code = JSON_NO_ERROR;
    // Short description, e.g. "Unexpected token."
    std::string error_message;
    // 1-based position of the offending byte.
    int error_line = 0;
    int error_column = 0;
  };

  JSONReader() = delete;

  static std::optional<Value> Read(
      std::string_view json,
      int options = JSON_PARSE_RFC,
      size_t max_depth = internal::kAbsoluteMaxDepth);

  // Decides whether an entry of a dictionary is kept: gets the key under
  // which that dictionary is stored (empty for the root and for
  // dictionaries inside lists) and the entry's key.
  using KeyFilter =
      std::function<bool(std::string_view dict_key, std::string_view key)>;

  // Like Read(), but dictionary entries that `keep` rejects are left out.
  // They are still parsed and checked, so the same input fails the same
  // way, but their values are never built: a reader that uses a small part
  // of a large document does not pay for the rest. `keep` is not asked
  // about entries inside a left-out value.
  static std::optional<Value> ReadFiltered(std::string_view json,
                                           int options,
                                           size_t max_depth,
                                           const KeyFilter& keep);

  // Like Read() but nullopt unless the root is a dictionary (or a list).
  static std::optional<Value::Dict> ReadDict(
      std::string_view json,
      int options = JSON_PARSE_RFC,
      size_t max_depth = internal::kAbsoluteMaxDepth);
  static std::optional<Value::List> ReadList(
      std::string_view json,
      int options = JSON_PARSE_RFC,
      size_t max_depth = internal::kAbsoluteMaxDepth);

  static ValueWithError ReadAndReturnValueWithError(
      std::string_view json,
      int options = JSON_PARSE_RFC,
      size_t max_depth = internal::kAbsoluteMaxDepth);

  static const char* ErrorCodeToString(ErrorCode error_code);
  // "Line: 3, column: 7, Unexpected token."
  static std::string FormatErrorMessage(int line,
                                        int column,
                                        std::string_view description);
};

}  // namespace base

#endif  // BASE_JSON_JSON_READER_H_
