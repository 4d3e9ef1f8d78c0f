#include "base/json/json_reader.h"

#include <errno.h>
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>

namespace base {

namespace {

using ErrorCode = JSONReader::ErrorCode;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Bytes that stand for themselves inside a string literal in every mode:
// printable ASCII other than the quote and the backslash.
constexpr auto kPlainStringBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c)
    table[c] = c != '"' && c != '\\';
  return table;
}();

// Whether any of the eight bytes in `word` is not plain in that sense: below
// 0x20, 0x80 or above, a quote or a backslash. Lets long runs of plain
// bytes be skipped eight at a time.
bool HasNonPlainByte(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  // Non-zero when some byte is zero, or (for bytes below 0x80, the others
  // being caught by the high bits anyway) below `n`.
  auto has_byte_below = [](uint64_t w, uint64_t n) {
    return (w - kOnes * n) & ~w & kHighBits;
  };
  return (word & kHighBits) | has_byte_below(word, 0x20) |
         has_byte_below(word ^ (kOnes * '"'), 1) |
         has_byte_below(word ^ (kOnes * '\\'), 1);
}

bool IsHighSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Locale-independent strtod, for the rare numbers std::from_chars reports as
// out of range: it tells overflow (an error) from underflow (a tiny value).
double StrtodC(const std::string& text) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

namespace internal {

// Recursive-descent parser over one input. Recursion depth is bounded by
// the nesting limit, which is itself capped.
class JSONParser {
 public:
  JSONParser(int options,
             size_t max_depth,
             const JSONReader::KeyFilter* keep = nullptr)
      : options_(options),
        max_depth_(std::min(max_depth, JSONReader::kMaxSupportedDepth)),
        keep_(keep) {}

  std::optional<Value> Parse(std::string_view input) {
    input_ = input;
    pos_ = 0;
    if (input_.substr(0, 3) == "\xEF\xBB\xBF")
      pos_ = 3;
    std::optional<Value> root = ParseValue();
    if (!root)
      return std::nullopt;
    if (!SkipWhitespace())
      return std::nullopt;
    if (!AtEnd()) {
      SetError(JSONReader::JSON_UNEXPECTED_DATA_AFTER_ROOT, pos_);
      return std::nullopt;
    }
    return root;
  }

  ErrorCode error_code() const { return error_code_; }

  // 1-based line and column of the error position.
  std::pair<int, int> ErrorLineAndColumn() const {
    size_t line = 1;
    size_t line_start = 0;
    const size_t end = std::min(error_pos_, input_.size());
    for (size_t i = 0; i < end; ++i) {
      if (input_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    constexpr size_t kIntMax = std::numeric_limits<int>::max();
    return {static_cast<int>(std::min(line, kIntMax)),
            static_cast<int>(std::min(end - line_start + 1, kIntMax))};
  }

 private:
  bool Allows(int option) const { return (options_ & option) != 0; }
  bool AtEnd() const { return pos_ >= input_.size(); }
  char Peek() const { return input_[pos_]; }

  void SetError(ErrorCode code, size_t at) {
    if (error_code_ != JSONReader::JSON_NO_ERROR)
      return;
    error_code_ = code;
    error_pos_ = at;
  }

  // Skips whitespace and, when allowed, comments. Returns false (with the
  // error set) on an unterminated block comment.
  bool SkipWhitespace() {
    // Generated JSON has no space between most tokens.
    if (!AtEnd() && Peek() > ' ' && Peek() != '/')
      return true;
    return SkipWhitespaceSlow();
  }

  bool SkipWhitespaceSlow() {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
        continue;
      }
      if (c != '/' || !Allows(JSON_ALLOW_COMMENTS) ||
          pos_ + 1 >= input_.size()) {
        return true;
      }
      const char next = input_[pos_ + 1];
      if (next == '/') {
        size_t eol = input_.find('\n', pos_ + 2);
        pos_ = eol == std::string_view::npos ? input_.size() : eol + 1;
      } else if (next == '*') {
        size_t close = input_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          SetError(JSONReader::JSON_UNEXPECTED_END, pos_);
          return false;
        }
        pos_ = close + 2;
      } else {
        return true;  // The caller rejects the stray '/'.
      }
    }
    return true;
  }

  // `key` is the dictionary key the value is stored under, empty at the
  // root and inside lists.
  std::optional<Value> ParseValue(std::string_view key = {}) {
    if (!SkipWhitespace())
      return std::nullopt;
    if (AtEnd()) {
      SetError(JSONReader::JSON_UNEXPECTED_END, pos_);
      return std::nullopt;
    }
    switch (Peek()) {
      case '{':
        return ParseDict(key);
      case '[':
        return ParseList();
      case '"': {
        if (discarding_ > 0) {
          return ParseString(nullptr) ? std::optional<Value>(Value())
                                      : std::nullopt;
        }
        std::string s;
        if (!ParseString(&s))
          return std::nullopt;
        return Value(std::move(s));
      }
      case 't':
        return ParseLiteral("true", Value(true));
      case 'f':
        return ParseLiteral("false", Value(false));
      case 'n':
        return ParseLiteral("null", Value());
      default:
        if (Peek() == '-' || IsDigit(Peek()))
          return ParseNumber();
        SetError(JSONReader::JSON_UNEXPECTED_TOKEN, pos_);
        return std::nullopt;
    }
  }

  // Counts one level of nesting for the lifetime of the object.
  class DepthScope {
   public:
    explicit DepthScope(JSONParser* parser) : parser_(parser) {
      ++parser_->depth_;
    }
    ~DepthScope() { --parser_->depth_; }
    bool too_deep() const { return parser_->depth_ > parser_->max_depth_; }

   private:
    JSONParser* const parser_;
  };

  // Values left out by the key filter are parsed and checked all the same
  // but not built: containers and strings inside them become placeholders,
  // so that skipping a large part of a document allocates nothing.
  std::optional<Value> ParseDict(std::string_view dict_key) {
    DepthScope scope(this);
    if (scope.too_deep()) {
      SetError(JSONReader::JSON_TOO_MUCH_NESTING, pos_);
      return std::nullopt;
    }
    ++pos_;  // '{'
    // The entries of every open dictionary sit on one shared stack, so
    // that each dictionary is built with a single allocation of its final
    // size; the ones of this dictionary start here.
    const size_t first_entry = entries_.size();
    if (!SkipWhitespace())
      return std::nullopt;
    if (!AtEnd() && Peek() == '}') {
      ++pos_;
      return Value(Value::Dict());
    }
    for (;;) {
      if (AtEnd()) {
        SetError(JSONReader::JSON_UNEXPECTED_END, pos_);
        return std::nullopt;
      }
      if (Peek() != '"') {
        const char c = Peek();
        const bool looks_like_key = (c >= 'a' && c <= 'z') ||
                                    (c >= 'A' && c <= 'Z') || c == '_' ||
                                    c == '$' || c == '\'';
        SetError(looks_like_key ? JSONReader::JSON_UNQUOTED_DICTIONARY_KEY
                                : JSONReader::JSON_UNEXPECTED_TOKEN,
                 pos_);
        return std::nullopt;
      }
      // Keys of a dictionary that is left out are checked, not kept.
      std::string key;
      if (!ParseString(discarding_ > 0 ? nullptr : &key) || !SkipWhitespace())
        return std::nullopt;
      if (AtEnd() || Peek() != ':') {
        SetError(AtEnd() ? JSONReader::JSON_UNEXPECTED_END
                         : JSONReader::JSON_UNEXPECTED_TOKEN,
                 pos_);
        return std::nullopt;
      }
      ++pos_;
      const bool dropped =
          discarding_ == 0 && keep_ && !(*keep_)(dict_key, key);
      discarding_ += dropped;
      std::optional<Value> value = ParseValue(key);
      discarding_ -= dropped;
      if (!value)
        return std::nullopt;
      if (discarding_ == 0 && !dropped) {
        entries_.emplace_back(std::move(key),
                              std::make_unique<Value>(std::move(*value)));
      }

      if (!SkipWhitespace())
        return std::nullopt;
      if (AtEnd()) {
        SetError(JSONReader::JSON_UNEXPECTED_END, pos_);
        return std::nullopt;
      }
      if (Peek() == '}') {
        ++pos_;
        return TakeDict(first_entry);
      }
      if (Peek() != ',') {
        SetError(JSONReader::JSON_UNEXPECTED_TOKEN, pos_);
        return std::nullopt;
      }
      const size_t comma = pos_++;
      if (!SkipWhitespace())
        return std::nullopt;
      if (!AtEnd() && Peek() == '}') {
        if (!Allows(JSON_ALLOW_TRAILING_COMMAS)) {
          SetError(JSONReader::JSON_TRAILING_COMMA, comma);
          return std::nullopt;
        }
        ++pos_;
        return TakeDict(first_entry);
      }
    }
  }

  // The dictionary of the entries from `first` to the top of the stack,
  // which are popped.
  Value TakeDict(size_t first) {
    if (discarding_ > 0)
      return Value();
    const auto begin = entries_.begin() + static_cast<ptrdiff_t>(first);
    Value::Dict::Storage storage(std::make_move_iterator(begin),
                                 std::make_move_iterator(entries_.end()));
    entries_.erase(begin, entries_.end());
    return Value(Value::Dict(std::move(storage)));
  }

  std::optional<Value> ParseList() {
    DepthScope scope(this);
    if (scope.too_deep()) {
      SetError(JSONReader::JSON_TOO_MUCH_NESTING, pos_);
      return std::nullopt;
    }
    ++pos_;  // '['
    Value::List list;
    if (!SkipWhitespace())
      return std::nullopt;
    if (!AtEnd() && Peek() == ']') {
      ++pos_;
      return Value(std::move(list));
    }
    for (;;) {
      std::optional<Value> value = ParseValue();
      if (!value)
        return std::nullopt;
      if (discarding_ == 0)
        list.Append(std::move(*value));

      if (!SkipWhitespace())
        return std::nullopt;
      if (AtEnd()) {
        SetError(JSONReader::JSON_UNEXPECTED_END, pos_);
        return std::nullopt;
      }
      if (Peek() == ']') {
        ++pos_;
        return Value(std::move(list));
      }
      if (Peek() != ',') {
        SetError(JSONReader::JSON_UNEXPECTED_TOKEN, pos_);
        return std::nullopt;
      }
      const size_t comma = pos_++;
      if (!SkipWhitespace())
        return std::nullopt;
      if (!AtEnd() && Peek() == ']') {
        if (!Allows(JSON_ALLOW_TRAILING_COMMAS)) {
          SetError(JSONReader::JSON_TRAILING_COMMA, comma);
          return std::nullopt;
        }
        ++pos_;
        return Value(std::move(list));
      }
    }
  }

  // Reads `count` hex digits at `at`; false if any is missing or not hex.
  bool ReadHex(size_t at, size_t count, uint32_t* out) const {
    if (at + count > input_.size())
      return false;
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
      int digit = HexDigitValue(input_[at + i]);
      if (digit < 0)
        return false;
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
    *out = value;
    return true;
  }

  // Handles the escape whose backslash is at pos_. Appends the decoded
  // character(s) to `out` (when not null) and moves past the escape.
  bool ParseEscape(std::string* out) {
    std::string sink;
    if (!out)
      out = &sink;
    const size_t backslash = pos_;
    if (pos_ + 1 >= input_.size()) {
      SetError(JSONReader::JSON_UNEXPECTED_END, input_.size());
      return false;
    }
    const char kind = input_[pos_ + 1];
    pos_ += 2;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        out->push_back(kind);
        return true;
      case 'b':
        out->push_back('\b');
        return true;
      case 'f':
        out->push_back('\f');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case 'v':
        if (!Allows(JSON_ALLOW_VERT_TAB))
          break;
        out->push_back('\v');
        return true;
      case 'x': {
        uint32_t byte;
        if (!Allows(JSON_ALLOW_X_ESCAPES) || !ReadHex(pos_, 2, &byte))
          break;
        pos_ += 2;
        internal::AppendUTF8(byte, out);
        return true;
      }
      case 'u': {
        uint32_t unit;
        if (!ReadHex(pos_, 4, &unit))
          break;
        pos_ += 4;
        uint32_t code_point = unit;
        bool unpaired = IsLowSurrogate(unit);
        if (IsHighSurrogate(unit)) {
          uint32_t low;
          if (pos_ + 1 < input_.size() && input_[pos_] == '\\' &&
              input_[pos_ + 1] == 'u' && ReadHex(pos_ + 2, 4, &low) &&
              IsLowSurrogate(low)) {
            pos_ += 6;
            code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else {
            unpaired = true;
          }
        }
        if (unpaired) {
          // An unpaired surrogate has no UTF-8 form. Whatever follows a
          // lone high surrogate is read as its own character.
          if (!Allows(JSON_REPLACE_INVALID_CHARACTERS)) {
            SetError(JSONReader::JSON_INVALID_ESCAPE, backslash);
            return false;
          }
          code_point = internal::kReplacementCodePoint;
        }
        internal::AppendUTF8(code_point, out);
        return true;
      }
      default:
        break;
    }
    SetError(JSONReader::JSON_INVALID_ESCAPE, backslash);
    return false;
  }

  // Parses the string literal whose opening quote is at pos_, into `out`;
  // a null `out` checks the literal and keeps nothing.
  bool ParseString(std::string* out) {
    ++pos_;
    size_t run_start = pos_;  // Bytes copied verbatim start here.
    const size_t size = input_.size();
    while (pos_ < size) {
      // Most strings are plain ASCII: skip those bytes in a tight loop
      // (on a local copy of the position, which the compiler can keep in a
      // register).
      const char* const data = input_.data();
      size_t i = pos_;
      for (uint64_t word; i + sizeof(word) <= size; i += sizeof(word)) {
        memcpy(&word, data + i, sizeof(word));
        if (HasNonPlainByte(word))
          break;
      }
      while (i < size && kPlainStringBytes[static_cast<uint8_t>(data[i])])
        ++i;
      pos_ = i;
      if (pos_ >= size)
        break;
      const uint8_t c = static_cast<uint8_t>(Peek());
      if (c == '"') {
        if (out)
          out->append(input_.substr(run_start, pos_ - run_start));
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (out)
          out->append(input_.substr(run_start, pos_ - run_start));
        if (!ParseEscape(out))
          return false;
        run_start = pos_;
        continue;
      }
      if (c < 0x20) {
        const bool allowed = (c == '\n' || c == '\r')
                                 ? Allows(JSON_ALLOW_NEWLINES_IN_STRINGS)
                                 : Allows(JSON_ALLOW_CONTROL_CHARS);
        if (!allowed) {
          SetError(JSONReader::JSON_CONTROL_CHARACTER, pos_);
          return false;
        }
        ++pos_;
        continue;
      }
      const size_t sequence_start = pos_;
      uint32_t code_point;
      if (!internal::DecodeUTF8(input_, &pos_, &code_point)) {
        if (!Allows(JSON_REPLACE_INVALID_CHARACTERS)) {
          SetError(JSONReader::JSON_UNSUPPORTED_ENCODING, sequence_start);
          return false;
        }
        if (out) {
          out->append(input_.substr(run_start, sequence_start - run_start));
          internal::AppendUTF8(internal::kReplacementCodePoint, out);
        }
        run_start = pos_;
      }
    }
    SetError(JSONReader::JSON_UNEXPECTED_END, pos_);
    return false;
  }

  std::optional<Value> ParseNumber() {
    const size_t start = pos_;
    auto skip_digits = [this] {
      while (!AtEnd() && IsDigit(Peek()))
        ++pos_;
    };
    auto expect_digit = [this] {
      if (AtEnd() || !IsDigit(Peek())) {
        SetError(AtEnd() ? JSONReader::JSON_UNEXPECTED_END
                         : JSONReader::JSON_SYNTAX_ERROR,
                 pos_);
        return false;
      }
      return true;
    };

    if (Peek() == '-')
      ++pos_;
    if (!expect_digit())
      return std::nullopt;
    if (Peek() == '0')
      ++pos_;  // No leading zeros: "01" ends the number after "0".
    else
      skip_digits();
    bool integral = true;
    if (!AtEnd() && Peek() == '.') {
      integral = false;
      ++pos_;
      if (!expect_digit())
        return std::nullopt;
      skip_digits();
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      integral = false;
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-'))
        ++pos_;
      if (!expect_digit())
        return std::nullopt;
      skip_digits();
    }

    const char* first = input_.data() + start;
    const char* last = input_.data() + pos_;
    if (integral) {
      int value;
      auto [ptr, ec] = std::from_chars(first, last, value);
      if (ec == std::errc() && ptr == last)
        return Value(value);
    }
    double value;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range)
      value = StrtodC(std::string(first, last));
    else if (ec != std::errc() || ptr != last)
      value = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(value)) {
      SetError(JSONReader::JSON_UNREPRESENTABLE_NUMBER, start);
      return std::nullopt;
    }
    return Value(value);
  }

  std::optional<Value> ParseLiteral(std::string_view word, Value value) {
    if (input_.substr(pos_, word.size()) != word) {
      SetError(JSONReader::JSON_SYNTAX_ERROR, pos_);
      return std::nullopt;
    }
    pos_ += word.size();
    return value;
  }

  const int options_;
  const size_t max_depth_;
  std::string_view input_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  ErrorCode error_code_ = JSONReader::JSON_NO_ERROR;
  size_t error_pos_ = 0;
  Value::Dict::Storage entries_;
  const JSONReader::KeyFilter* const keep_;
  // Nesting of values being left out; they are parsed but not built.
  int discarding_ = 0;
};

}  // namespace internal

JSONReader::ValueWithError::ValueWithError() = default;
JSONReader::ValueWithError::ValueWithError(ValueWithError&& other) noexcept =
    default;
JSONReader::ValueWithError& JSONReader::ValueWithError::operator=(
    ValueWithError&& other) noexcept = default;
JSONReader::ValueWithError::~ValueWithError() = default;

// static
std::optional<Value> JSONReader::Read(std::string_view json,
                                      int options,
                                      size_t max_depth) {
  internal::JSONParser parser(options, max_depth);
  return parser.Parse(json);
}

// static
std::optional<Value> JSONReader::ReadFiltered(std::string_view json,
                                              int options,
                                              size_t max_depth,
                                              const KeyFilter& keep) {
  internal::JSONParser parser(options, max_depth, &keep);
  return parser.Parse(json);
}

// static
std::optional<Value::Dict> JSONReader::ReadDict(std::string_view json,
                                                int options,
                                                size_t max_depth) {
  std::optional<Value> value = Read(json, options, max_depth);
  if (!value || !value->is_dict())
    return std::nullopt;
  return std::move(*value).TakeDict();
}

// static
std::optional<Value::List> JSONReader::ReadList(std::string_view json,
                                                int options,
                                                size_t max_depth) {
  std::optional<Value> value = Read(json, options, max_depth);
  if (!value || !value->is_list())
    return std::nullopt;
  return std::move(*value).TakeList();
}

// static
JSONReader::ValueWithError JSONReader::ReadAndReturnValueWithError(
    std::string_view json,
    int options,
    size_t max_depth) {
  internal::JSONParser parser(options, max_depth);
  ValueWithError result;
  result.value = parser.Parse(json);
  if (!result.value) {
    result.error_code = parser.error_code();
    result.error_message = ErrorCodeToString(result.error_code);
    std::tie(result.error_line, result.error_column) =
        parser.ErrorLineAndColumn();
  }
  return result;
}

// static
const char* JSONReader::ErrorCodeToString(ErrorCode error_code) {
  switch (error_code) {
    case JSON_NO_ERROR:
      return "";
    case JSON_SYNTAX_ERROR:
      return "Syntax error.";
    case JSON_INVALID_ESCAPE:
      return "Invalid escape sequence.";
    case JSON_UNEXPECTED_TOKEN:
      return "Unexpected token.";
    case JSON_TRAILING_COMMA:
      return "Trailing comma not allowed.";
    case JSON_TOO_MUCH_NESTING:
      return "Too much nesting.";
    case JSON_UNEXPECTED_DATA_AFTER_ROOT:
      return "Unexpected data after root element.";
    case JSON_UNSUPPORTED_ENCODING:
      return "Unsupported encoding. JSON must be UTF-8.";
    case JSON_UNQUOTED_DICTIONARY_KEY:
      return "Dictionary keys must be quoted.";
    case JSON_UNREPRESENTABLE_NUMBER:
      return "Number cannot be represented.";
    case JSON_UNEXPECTED_END:
      return "Unexpected end of input.";
    case JSON_CONTROL_CHARACTER:
      return "Unescaped control character in string.";
  }
  return "Unknown error.";
}

// static
std::string JSONReader::FormatErrorMessage(int line,
                                           int column,
                                           std::string_view description) {
  std::string message = "Line: " + std::to_string(line) +
                        ", column: " + std::to_string(column) + ", ";
  message.append(description);
  return message;
}

}  // namespace base
