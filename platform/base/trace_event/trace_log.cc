/*
 * Keeps the process's trace events in memory and writes them out as JSON. Call sites obtain a
 * switch byte per category group; SetEnabled() and SetDisabled() rewrite those bytes, and
 * AddTraceEvent() tests the byte before doing any work. One mutex guards the switch maps, the
 * config, the buffer and the observer list. Events carry sequence numbers that are never reused,
 * and the buffer always holds the unbroken run from first_sequence_ up to next_sequence_, which is
 * how a handle finds its event or is recognised as stale.
 */
#include "base/trace_event/trace_log.h"

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/json/string_escape.h"
#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/stringprintf.h"

namespace base::trace_event {

namespace {

// Events a buffer holds without a size given, and what a size in
// kilobytes is taken to hold (an event with its arguments is about this
// large).
constexpr size_t kDefaultCapacity = 256 * 1024;
constexpr size_t kApproximateEventBytes = 128;

void AppendQuoted(std::string_view text, std::string* out) {
  EscapeJSONString(text, /*put_in_quotes=*/true, out);
}

void AppendDouble(double value, std::string* out) {
  // JSON has no infinities or NaN; the format writes those as strings.
  if (value != value)
    out->append("\"NaN\"");
  else if (value == std::numeric_limits<double>::infinity())
    out->append("\"Infinity\"");
  else if (value == -std::numeric_limits<double>::infinity())
    out->append("\"-Infinity\"");
  else
    out->append(NumberToString(value));
}

}  // namespace

// static
TraceLog* TraceLog::GetInstance() {
  // Never destroyed, so the switch pointers held in call sites' statics stay valid during process
  // exit too.
  static NoDestructor<TraceLog> log;
  return log.get();
}

TraceLog::TraceLog() = default;
TraceLog::~TraceLog() = default;

// static
int64_t TraceLog::NowMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 3 s and 2500 ns give 3000002; the remainder below a microsecond is cut off.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

const unsigned char* TraceLog::GetCategoryGroupEnabled(
    std::string_view category_group) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = groups_.find(std::string(category_group));
  if (it != groups_.end())
    return it->second;
  // A group first asked for during a recording must start with the right value, since SetEnabled()
  // has already gone over the groups known by then.
  unsigned char& flag = switches_.emplace_back(
      enabled_ && config_.IsCategoryGroupEnabled(category_group) ? 1 : 0);
  groups_.emplace(std::string(category_group), &flag);
  // The reverse map lets AddTraceEvent() get the category text back from the bare pointer.
  group_names_.emplace(&flag, std::string(category_group));
  return &flag;
}

std::set<std::string> TraceLog::GetKnownCategories() {
  std::lock_guard<std::mutex> guard(lock_);
  std::set<std::string> categories;
  // The group "v8,disabled-by-default-v8.gc" contributes two names; the set merges those shared
  // between groups.
  for (const auto& [group, flag] : groups_) {
    for (std::string_view category :
         SplitStringPiece(group, ",", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY)) {
      categories.emplace(category);
    }
  }
  return categories;
}

void TraceLog::SetEnabled(const TraceConfig& config) {
  std::vector<EnabledStateObserver*> observers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (enabled_)
      return;
    enabled_ = true;
    config_ = config;
    events_.clear();
    // Numbering runs on across recordings, so a handle from the previous one falls below
    // first_sequence_ and cannot touch a new event.
    first_sequence_ = next_sequence_;
    for (auto& [group, flag] : groups_)
      *flag = config_.IsCategoryGroupEnabled(group) ? 1 : 0;
    // Observers are called from a copy after the lock is released. They can then call back into
    // the log, which would deadlock on this non-recursive mutex otherwise.
    observers = observers_;
  }
  for (EnabledStateObserver* observer : observers)
    observer->OnTraceLogEnabled();
}

void TraceLog::SetDisabled() {
  std::vector<EnabledStateObserver*> observers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!enabled_)
      return;
    enabled_ = false;
    // config_ is left alone because the argument filter still applies when the events are taken
    // later.
    for (auto& [group, flag] : groups_)
      *flag = 0;
    observers = observers_;
  }
  for (EnabledStateObserver* observer : observers)
    observer->OnTraceLogDisabled();
}

bool TraceLog::IsEnabled() {
  std::lock_guard<std::mutex> guard(lock_);
  return enabled_;
}

// Gives the limit in events; the caller must hold lock_. A size of 64 KB gives 64 * 1024 / 128 =
// 512 events, or 2048 when recording as much as possible. Without a size the limits are 262144 and
// 1048576.
size_t TraceLog::CapacityLocked() const {
  size_t capacity = kDefaultCapacity;
  if (config_.GetTraceBufferSizeInKb() > 0) {
    capacity = std::max<size_t>(
        1, config_.GetTraceBufferSizeInKb() * 1024 / kApproximateEventBytes);
  }
  if (config_.GetTraceRecordMode() == RECORD_AS_MUCH_AS_POSSIBLE)
    capacity *= 4;
  return capacity;
}

TraceEventHandle TraceLog::AddTraceEvent(
    char phase,
    const unsigned char* category_group_enabled,
    const char* name,
    uint64_t id,
    unsigned flags,
    int num_args,
    const char* const* arg_names,
    const unsigned char* arg_types,
    const uint64_t* arg_values,
    std::unique_ptr<ConvertableToTraceFormat>* convertables,
    std::optional<int64_t> timestamp_us,
    std::optional<PlatformThreadId> thread_id) {
  if (!category_group_enabled || !*category_group_enabled)
    return 0;
  // The event is filled in before the lock is taken, which keeps the string copies out of the
  // critical section.
  Event event;
  event.phase = phase;
  event.name = name ? name : "";
  event.id = id;
  event.flags = flags;
  event.thread_id = thread_id.value_or(PlatformThread::CurrentId());
  event.timestamp_us = timestamp_us.value_or(NowMicroseconds());
  num_args = std::clamp(num_args, 0, kTraceMaxNumArgs);
  for (int i = 0; i < num_args; ++i) {
    Argument& arg = event.args.emplace_back();
    arg.name = arg_names && arg_names[i] ? arg_names[i] : "";
    arg.type = arg_types ? arg_types[i] : 0;
    arg.value = arg_values ? arg_values[i] : 0;
    // Both string types are copied here, so the caller's pointer is not read again after this
    // call.
    if (arg.type == TRACE_VALUE_TYPE_STRING ||
        arg.type == TRACE_VALUE_TYPE_COPY_STRING) {
      const char* text = reinterpret_cast<const char*>(arg.value);
      arg.string = text ? text : "";
    } else if (arg.type == TRACE_VALUE_TYPE_CONVERTABLE && convertables) {
      // Ownership moves here, so the caller loses the convertable even if the event is refused
      // below.
      arg.convertable = std::move(convertables[i]);
    }
  }

  std::lock_guard<std::mutex> guard(lock_);
  auto group = group_names_.find(category_group_enabled);
  // The switch was read without the lock, so the recording may have stopped since; this check
  // decides.
  if (!enabled_ || group == group_names_.end())
    return 0;
  event.category = group->second;
  if (events_.size() >= CapacityLocked()) {
    if (config_.GetTraceRecordMode() != RECORD_CONTINUOUSLY)
      return 0;
    // Dropping the oldest event and advancing first_sequence_ belong together: handle lookup
    // subtracts one from the other.
    events_.pop_front();
    ++first_sequence_;
  }
  // Taken only once the event is certain to be stored, so refused events leave no gap in the
  // numbering.
  event.sequence = next_sequence_++;
  if (config_.GetTraceRecordMode() == ECHO_TO_CONSOLE) {
    std::string line;
    // Runs under lock_, so a convertable's AppendAsTraceFormat() must not call back into the log.
    AppendEventJson(event, config_.IsArgumentFilterEnabled(), &line);
    fprintf(stderr, "%s\n", line.c_str());
  }
  events_.push_back(std::move(event));
  return events_.back().sequence;
}

void TraceLog::UpdateTraceEventDuration(TraceEventHandle handle) {
  // Read before locking, so time spent waiting for the lock does not count towards the duration.
  const int64_t now = NowMicroseconds();
  std::lock_guard<std::mutex> guard(lock_);
  // Handle 0 fails here too, as sequences start at 1. With events 5, 6 and 7 kept, first is 5 and
  // next is 8, so handle 6 passes and lands on index 1.
  if (handle < first_sequence_ || handle >= next_sequence_)
    return;
  Event& event = events_[handle - first_sequence_];
  if (event.phase == TRACE_EVENT_PHASE_COMPLETE)
    event.duration_us = std::max<int64_t>(0, now - event.timestamp_us);
}

TraceLog::BufferUsage TraceLog::GetBufferUsage() {
  std::lock_guard<std::mutex> guard(lock_);
  BufferUsage usage;
  usage.event_count = events_.size();
  usage.percent_full =
      static_cast<float>(events_.size()) / static_cast<float>(CapacityLocked());
  return usage;
}

// static
void TraceLog::AppendEventJson(const Event& event,
                               bool strip_args,
                               std::string* out) {
  StringAppendF(out, "{\"pid\":%d,\"tid\":%d,\"ts\":%lld,\"ph\":",
                static_cast<int>(getpid()), static_cast<int>(event.thread_id),
                static_cast<long long>(event.timestamp_us));
  AppendQuoted(std::string_view(&event.phase, 1), out);
  out->append(",\"cat\":");
  AppendQuoted(event.category, out);
  out->append(",\"name\":");
  AppendQuoted(event.name, out);
  if (event.phase == TRACE_EVENT_PHASE_COMPLETE) {
    // An event still open when the recording stopped lasts until now.
    const int64_t duration = event.duration_us >= 0
                                 ? event.duration_us
                                 : NowMicroseconds() - event.timestamp_us;
    StringAppendF(out, ",\"dur\":%lld", static_cast<long long>(duration));
  }
  if (event.flags & TRACE_EVENT_FLAG_HAS_ID) {
    StringAppendF(out, ",\"id\":\"0x%llx\"",
                  static_cast<unsigned long long>(event.id));
  }
  if (event.phase == TRACE_EVENT_PHASE_INSTANT)
    out->append(",\"s\":\"t\"");
  if (strip_args && !event.args.empty()) {
    // The string replaces the whole args object, so one brace closes the event here, while the
    // normal path closes two.
    out->append(",\"args\":\"__stripped__\"}");
    return;
  }
  out->append(",\"args\":{");
  bool first = true;
  for (const Argument& arg : event.args) {
    if (!first)
      out->push_back(',');
    first = false;
    AppendQuoted(arg.name, out);
    out->push_back(':');
    switch (arg.type) {
      case TRACE_VALUE_TYPE_BOOL:
        out->append(arg.value ? "true" : "false");
        break;
      case TRACE_VALUE_TYPE_UINT:
        out->append(NumberToString(arg.value));
        break;
      case TRACE_VALUE_TYPE_INT:
        out->append(NumberToString(static_cast<int64_t>(arg.value)));
        break;
      case TRACE_VALUE_TYPE_DOUBLE: {
        double value;
        // The value holds the double's bit pattern, so it is copied bytewise; a cast would convert
        // the integer instead.
        std::memcpy(&value, &arg.value, sizeof(value));
        AppendDouble(value, out);
        break;
      }
      case TRACE_VALUE_TYPE_POINTER:
        StringAppendF(out, "\"0x%llx\"",
                      static_cast<unsigned long long>(arg.value));
        break;
      case TRACE_VALUE_TYPE_STRING:
      case TRACE_VALUE_TYPE_COPY_STRING:
        AppendQuoted(arg.string, out);
        break;
      case TRACE_VALUE_TYPE_CONVERTABLE:
        // A missing convertable falls through to null, which keeps the JSON well formed.
        if (arg.convertable) {
          arg.convertable->AppendAsTraceFormat(out);
          break;
        }
        [[fallthrough]];
      default:
        out->append("null");
        break;
    }
  }
  out->append("}}");
}

std::string TraceLog::TakeEventsAsJson() {
  std::deque<Event> events;
  bool strip_args;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping empties the buffer quickly, and the slow formatting then runs without blocking
    // threads that record.
    events.swap(events_);
    // Makes the handles of the taken events stale. A scope still open has its event written with
    // the duration so far.
    first_sequence_ = next_sequence_;
    strip_args = config_.IsArgumentFilterEnabled();
  }
  std::string out = "{\"traceEvents\":[";
  bool first = true;
  for (const Event& event : events) {
    if (!first)
      out.append(",\n");
    first = false;
    AppendEventJson(event, strip_args, &out);
  }
  out.append("]}\n");
  return out;
}

void TraceLog::AddEnabledStateObserver(EnabledStateObserver* observer) {
  std::lock_guard<std::mutex> guard(lock_);
  // Adding an observer twice has no effect. The log does not own it, and one added during a
  // recording gets no call for that start.
  if (std::find(observers_.begin(), observers_.end(), observer) ==
      observers_.end()) {
    observers_.push_back(observer);
  }
}

void TraceLog::RemoveEnabledStateObserver(EnabledStateObserver* observer) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase(observers_, observer);
}

}  // namespace base::trace_event
