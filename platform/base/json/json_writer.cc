/*
 * Turns a value tree into JSON text with one recursive writer that appends to a string. The entry
 * points differ only in how they hand back the result: a bool with an output string, an optional
 * string, or debug text. Each of them runs a short-lived Writer, whose WriteRoot() clears the
 * output, descends through the Build() overloads and ends pretty output with a newline. A false
 * from a nested Build() travels straight up to WriteRoot(), which empties the output again, so
 * partial text is not handed out. In debug mode the same descent writes placeholders where a
 * normal write would fail.
 */
#include "base/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "base/json/string_escape.h"

namespace base {

namespace {

constexpr char kIndent[] = "   ";
// Debug text stops descending here so that it cannot exhaust the stack.
constexpr size_t kDebugMaxDepth = 1000;

// Settings are fixed at construction, so the text behind `out_` is the only state that changes
// during a write. That string belongs to the caller and must outlive the Writer.
class Writer {
 public:
  // Debug mode overrides two inputs: pretty printing is on whatever `options` says, and
  // `max_depth` is replaced by kDebugMaxDepth.
  Writer(int options, size_t max_depth, bool debug, std::string* out)
      : omit_binary_(options & JSONWriter::OPTIONS_OMIT_BINARY_VALUES),
        omit_double_type_(options &
                          JSONWriter::OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION),
        pretty_(debug || (options & JSONWriter::OPTIONS_PRETTY_PRINT)),
        debug_(debug),
        max_depth_(debug ? kDebugMaxDepth : max_depth),
        out_(out) {}

  // Root is Value, Value::Dict or Value::List, and overload resolution picks the matching Build().
  // The blob test is compiled for Value only, so the container types need no is_blob().
  template <typename Root>
  bool WriteRoot(const Root& root) {
    out_->clear();
    if constexpr (std::is_same_v<Root, Value>) {
      // Omitting a binary root would leave nothing to write.
      if (root.is_blob() && !debug_)
        return Fail();
    }
    // Depth starts at 0 and is raised by a container when it is entered. A scalar root therefore
    // passes even with a limit of 0, while an empty dictionary does not.
    if (!Build(root, 0, 0))
      return Fail();
    if (pretty_)
      out_->push_back('\n');
    return true;
  }

 private:
  // Drops what was written before the failure, such as "[1," ahead of a NaN, and returns false so
  // that callers can return the call itself.
  bool Fail() {
    out_->clear();
    return false;
  }

  void Indent(int level) {
    for (int i = 0; i < level; ++i)
      out_->append(kIndent);
  }

  // EscapeJSONString() writes complete text even for malformed UTF-8, so debug mode can ignore its
  // false result. The call has to stay on the left: with the operands swapped, debug mode would
  // short-circuit and write no string at all.
  bool WriteString(std::string_view s) {
    return EscapeJSONString(s, true, out_) || debug_;
  }

  bool WriteDouble(double d) {
    if (!std::isfinite(d)) {
      if (!debug_)
        return false;
      // NaN is tested first because it compares false with 0 and would otherwise come out as
      // "-Infinity".
      out_->append(std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity");
      return true;
    }
    // Without a format argument, to_chars gives the shortest text that reads back as the same
    // double, and it ignores the locale, so the decimal mark is a point. That text takes at most
    // 24 characters, as in -2.2250738585072014e-308, so the buffer cannot run out and the error
    // code needs no check.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), d);
    // to_chars writes no terminating null, so the length has to come from the returned pointer.
    std::string_view text(buffer, result.ptr - buffer);
    out_->append(text);
    // Keep the value a double when read back.
    if (!omit_double_type_ &&
        text.find_first_of(".eE") == std::string_view::npos) {
      // 1.0 arrives here as "1" and becomes "1.0", while "1e+21" already has an exponent and stays
      // as it is.
      out_->append(".0");
    }
    return true;
  }

  // Containers ask this before they write a separator, so an omitted value leaves no stray comma.
  // Debug text is written with options 0, so blobs are not skipped there and show up as
  // placeholders.
  bool Skip(const Value& v) const { return v.is_blob() && omit_binary_; }

  // `depth` counts the containers around the node; `level` is the
  // indentation of the line the node starts on.
  bool Build(const Value& node, size_t depth, int level) {
    switch (node.type()) {
      case Value::Type::NONE:
        out_->append("null");
        return true;
      case Value::Type::BOOLEAN:
        out_->append(node.GetBool() ? "true" : "false");
        return true;
      case Value::Type::INTEGER:
        out_->append(std::to_string(node.GetInt()));
        return true;
      case Value::Type::DOUBLE:
        return WriteDouble(node.GetDouble());
      case Value::Type::STRING:
        return WriteString(node.GetString());
      case Value::Type::BINARY:
        if (!debug_)
          return false;
        out_->append("<binary: " + std::to_string(node.GetBlob().size()) +
                     " bytes>");
        return true;
      case Value::Type::DICT:
        // `depth` is passed on unchanged because the container overload counts itself.
        return Build(node.GetDict(), depth, level);
      case Value::Type::LIST:
        return Build(node.GetList(), depth, level);
    }
    // Reached only for a type without a case above. Leaving out a default label lets the compiler
    // warn about such a type.
    return false;
  }

  // `depth` is a by-value copy, so raising it affects this subtree only and siblings start from
  // the same count. With a limit of 2, {"a":{"b":1}} is written but {"a":{"b":{}}} fails.
  bool Build(const Value::Dict& dict, size_t depth, int level) {
    if (++depth > max_depth_) {
      if (!debug_)
        return false;
      out_->append("{...}");
      return true;
    }
    out_->push_back('{');
    bool first = true;
    for (const auto& [key, value] : dict) {
      if (Skip(value))
        continue;
      if (!first)
        out_->push_back(',');
      if (pretty_) {
        out_->push_back('\n');
        Indent(level + 1);
      }
      // Cleared only once an entry is really written, so a skipped first entry does not put a
      // comma in front of the second.
      first = false;
      if (!WriteString(key))
        return false;
      out_->push_back(':');
      if (pretty_)
        out_->push_back(' ');
      // The value starts on its key's line, which is indented by level + 1, so the closing brace
      // of a nested dictionary lines up under that key.
      if (!Build(value, depth, level + 1))
        return false;
    }
    // `first` is still true when the dictionary was empty or all its entries were omitted, and the
    // text is then "{}" in pretty mode too.
    if (pretty_ && !first) {
      out_->push_back('\n');
      Indent(level);
    }
    out_->push_back('}');
    return true;
  }

  // Follows the same depth rule as the dictionary overload. The pretty space goes before each
  // element and before the closing bracket, giving "[ 1, 2 ]", while a list with nothing written
  // stays "[]".
  bool Build(const Value::List& list, size_t depth, int level) {
    if (++depth > max_depth_) {
      if (!debug_)
        return false;
      out_->append("[...]");
      return true;
    }
    out_->push_back('[');
    bool first = true;
    for (const Value& value : list) {
      if (Skip(value))
        continue;
      if (!first)
        out_->push_back(',');
      if (pretty_)
        out_->push_back(' ');
      first = false;
      // Elements stay on the list's line, so they share its indentation.
      if (!Build(value, depth, level))
        return false;
    }
    if (pretty_ && !first)
      out_->push_back(' ');
    out_->push_back(']');
    return true;
  }

  const bool omit_binary_;
  const bool omit_double_type_;
  const bool pretty_;
  const bool debug_;
  // The largest number of nested containers accepted, the root container included.
  const size_t max_depth_;
  std::string* const out_;
};

// Writes into a local string, so a failure becomes nullopt instead of an empty string.
template <typename Node>
std::optional<std::string> WriteOptional(const Node& node,
                                         int options,
                                         size_t max_depth) {
  std::string json;
  if (!Writer(options, max_depth, false, &json).WriteRoot(node))
    return std::nullopt;
  return json;
}

// The result of WriteRoot() can be ignored: with debug set, blobs, non-finite doubles, malformed
// strings and excess depth all produce text and return true.
template <typename Node>
std::string Debug(const Node& node) {
  std::string text;
  Writer(0, kDebugMaxDepth, true, &text).WriteRoot(node);
  return text;
}

}  // namespace

// static
bool JSONWriter::Write(const Value& node, std::string* json, size_t max_depth) {
  return WriteWithOptions(node, 0, json, max_depth);
}
// static
bool JSONWriter::Write(const Value::Dict& node,
                       std::string* json,
                       size_t max_depth) {
  return WriteWithOptions(node, 0, json, max_depth);
}
// static
bool JSONWriter::Write(const Value::List& node,
                       std::string* json,
                       size_t max_depth) {
  return WriteWithOptions(node, 0, json, max_depth);
}

// static
bool JSONWriter::WriteWithOptions(const Value& node,
                                  int options,
                                  std::string* json,
                                  size_t max_depth) {
  return Writer(options, max_depth, false, json).WriteRoot(node);
}
// static
bool JSONWriter::WriteWithOptions(const Value::Dict& node,
                                  int options,
                                  std::string* json,
                                  size_t max_depth) {
  return Writer(options, max_depth, false, json).WriteRoot(node);
}
// static
bool JSONWriter::WriteWithOptions(const Value::List& node,
                                  int options,
                                  std::string* json,
                                  size_t max_depth) {
  return Writer(options, max_depth, false, json).WriteRoot(node);
}

std::optional<std::string> WriteJson(const Value& node, size_t max_depth) {
  return WriteOptional(node, 0, max_depth);
}
std::optional<std::string> WriteJson(const Value::Dict& node,
                                     size_t max_depth) {
  return WriteOptional(node, 0, max_depth);
}
std::optional<std::string> WriteJson(const Value::List& node,
                                     size_t max_depth) {
  return WriteOptional(node, 0, max_depth);
}

std::optional<std::string> WriteJsonWithOptions(const Value& node,
                                                uint32_t options,
                                                size_t max_depth) {
  return WriteOptional(node, static_cast<int>(options), max_depth);
}
std::optional<std::string> WriteJsonWithOptions(const Value::Dict& node,
                                                uint32_t options,
                                                size_t max_depth) {
  return WriteOptional(node, static_cast<int>(options), max_depth);
}
std::optional<std::string> WriteJsonWithOptions(const Value::List& node,
                                                uint32_t options,
                                                size_t max_depth) {
  return WriteOptional(node, static_cast<int>(options), max_depth);
}

namespace internal {

std::string DebugStringForValue(const Value& value) {
  return Debug(value);
}
std::string DebugStringForDict(const Value::Dict& dict) {
  return Debug(dict);
}
std::string DebugStringForList(const Value::List& list) {
  return Debug(list);
}

}  // namespace internal

}  // namespace base
