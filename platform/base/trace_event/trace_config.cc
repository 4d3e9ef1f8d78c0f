/*
 * Turns a filter string or a dictionary into pattern lists and recording options, then answers
 * whether a category group should be traced. Both parsing constructors set the mode through
 * SetRecordMode, which skips unknown names. A group query splits the name at commas and tests each
 * category until one is enabled.
 */
#include "base/trace_event/trace_config.h"

#include "base/strings/pattern.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace base::trace_event {

namespace {

constexpr std::string_view kDisabledByDefaultPrefix = "disabled-by-default-";

// A missing list gives an empty result, and items that are empty or not strings are skipped
// without rejecting the rest.
std::vector<std::string> StringsOf(const Value::List* list) {
  std::vector<std::string> strings;
  if (!list)
    return strings;
  for (const Value& item : *list) {
    if (item.is_string() && !item.GetString().empty())
      strings.push_back(item.GetString());
  }
  return strings;
}

}  // namespace

TraceConfig::TraceConfig() = default;

TraceConfig::TraceConfig(std::string_view category_filter,
                         std::string_view trace_options) {
  for (std::string_view pattern : SplitStringPiece(
           category_filter, ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY)) {
    // Reading front() needs a non-empty piece, which SPLIT_WANT_NONEMPTY provides. A lone "-" is
    // dropped; "v8,-net*" includes v8 and excludes net*.
    if (pattern.front() == '-') {
      if (pattern.size() > 1)
        excluded_.emplace_back(pattern.substr(1));
    } else {
      included_.emplace_back(pattern);
    }
  }
  for (std::string_view option : SplitStringPiece(
           trace_options, ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY)) {
    if (option == "enable-argument-filter")
      argument_filter_ = true;
    else
      SetRecordMode(option);
  }
}

TraceConfig::TraceConfig(const Value::Dict& config) {
  if (const std::string* mode = config.FindString("record_mode"))
    SetRecordMode(*mode);
  // The sign is checked before the cast, since a negative int would become a huge size_t.
  // Otherwise the size stays 0.
  if (std::optional<int> size = config.FindInt("trace_buffer_size_in_kb");
      size && *size > 0) {
    buffer_size_kb_ = static_cast<size_t>(*size);
  }
  argument_filter_ = config.FindBool("enable_argument_filter").value_or(false);
  included_ = StringsOf(config.FindList("included_categories"));
  excluded_ = StringsOf(config.FindList("excluded_categories"));
}

TraceConfig::TraceConfig(const TraceConfig&) = default;
TraceConfig& TraceConfig::operator=(const TraceConfig&) = default;
TraceConfig::~TraceConfig() = default;

// Each known name overwrites the mode, so the last one in a list wins.
void TraceConfig::SetRecordMode(std::string_view option) {
  if (option == "record-until-full")
    record_mode_ = RECORD_UNTIL_FULL;
  else if (option == "record-continuously")
    record_mode_ = RECORD_CONTINUOUSLY;
  else if (option == "record-as-much-as-possible")
    record_mode_ = RECORD_AS_MUCH_AS_POSSIBLE;
  else if (option == "trace-to-console")
    record_mode_ = ECHO_TO_CONSOLE;
}

bool TraceConfig::IsCategoryEnabled(std::string_view category) const {
  for (const std::string& pattern : excluded_) {
    if (MatchPattern(category, pattern))
      return false;
  }
  const bool disabled_by_default = StartsWith(category, kDisabledByDefaultPrefix);
  // With exclusions alone, such as "-v8", the other ordinary categories stay on.
  if (included_.empty())
    return !disabled_by_default;
  for (const std::string& pattern : included_) {
    // A plain "*" would match these categories too, so patterns without the prefix are passed
    // over.
    if (disabled_by_default && !StartsWith(pattern, kDisabledByDefaultPrefix))
      continue;
    if (MatchPattern(category, pattern))
      return true;
  }
  return false;
}

bool TraceConfig::IsCategoryGroupEnabled(std::string_view category_group) const {
  // An empty group yields no pieces and so counts as disabled.
  for (std::string_view category : SplitStringPiece(
           category_group, ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY)) {
    if (IsCategoryEnabled(category))
      return true;
  }
  return false;
}

}  // namespace base::trace_event
