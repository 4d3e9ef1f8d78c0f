#ifndef BASE_TRACE_EVENT_TRACE_CONFIG_H_
#define BASE_TRACE_EVENT_TRACE_CONFIG_H_

#include <stddef.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/values.h"

namespace base::trace_event {

enum TraceRecordMode {
  // Stops recording when the buffer is full.
  RECORD_UNTIL_FULL,
  // Keeps the most recent events, dropping the oldest.
  RECORD_CONTINUOUSLY,
  // Like RECORD_UNTIL_FULL with a larger buffer.
  RECORD_AS_MUCH_AS_POSSIBLE,
  // Writes each event to standard error as well.
  ECHO_TO_CONSOLE,
};

// What a recording records: which categories, how the buffer fills, and
// whether arguments are kept.
//
// Categories: a group name such as "v8,devtools" is enabled when any of
// its categories is. Without included patterns every category is, except
// the "disabled-by-default-" ones; those only ever by a pattern that
// starts with that prefix. Patterns may use '*' and '?'; an excluded
// pattern wins over an included one.
class TraceConfig {
 public:
  // Every ordinary category, recorded until the buffer is full.
  TraceConfig();
  // The text forms: a comma-separated category filter ("-name" excludes)
  // and a comma-separated list of options ("record-until-full",
  // "record-continuously", "record-as-much-as-possible",
  // "trace-to-console", "enable-argument-filter"). Unknown options are
  // ignored.
  TraceConfig(std::string_view category_filter, std::string_view trace_options);
  // The dictionary form: "record_mode" (an option name above),
  // "trace_buffer_size_in_kb", "enable_argument_filter",
  // "included_categories" and "excluded_categories" (lists of patterns).
  // Other keys are ignored.
  explicit TraceConfig(const Value::Dict& config);

  TraceConfig(const TraceConfig&);
  TraceConfig& operator=(const TraceConfig&);
  ~TraceConfig();

  bool IsCategoryGroupEnabled(std::string_view category_group) const;

  TraceRecordMode GetTraceRecordMode() const { return record_mode_; }
  // 0: the default size.
  size_t GetTraceBufferSizeInKb() const { return buffer_size_kb_; }
  bool IsArgumentFilterEnabled() const { return argument_filter_; }
  const std::vector<std::string>& included_categories() const {
    return included_;
  }
  const std::vector<std::string>& excluded_categories() const {
    return excluded_;
  }

 private:
  bool IsCategoryEnabled(std::string_view category) const;
  void SetRecordMode(std::string_view option);

  std::vector<std::string> included_;
  std::vector<std::string> excluded_;
  TraceRecordMode record_mode_ = RECORD_UNTIL_FULL;
  size_t buffer_size_kb_ = 0;
  bool argument_filter_ = false;
};

}  // namespace base::trace_event

#endif  // BASE_TRACE_EVENT_TRACE_CONFIG_H_
