#ifndef BASE_TRACE_EVENT_TRACE_LOG_H_
#define BASE_TRACE_EVENT_TRACE_LOG_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/no_destructor.h"
#include "base/threading/platform_thread.h"
#include "base/trace_event/trace_config.h"

namespace base::trace_event {

// Event phases, as the trace file format spells them.
inline constexpr char TRACE_EVENT_PHASE_BEGIN = 'B';
inline constexpr char TRACE_EVENT_PHASE_END = 'E';
inline constexpr char TRACE_EVENT_PHASE_COMPLETE = 'X';
inline constexpr char TRACE_EVENT_PHASE_INSTANT = 'I';
inline constexpr char TRACE_EVENT_PHASE_COUNTER = 'C';

// Event flags.
inline constexpr unsigned TRACE_EVENT_FLAG_COPY = 1u << 0;
inline constexpr unsigned TRACE_EVENT_FLAG_HAS_ID = 1u << 1;

// Argument types; a value travels as 64 bits (a string as its pointer).
inline constexpr unsigned char TRACE_VALUE_TYPE_BOOL = 1;
inline constexpr unsigned char TRACE_VALUE_TYPE_UINT = 2;
inline constexpr unsigned char TRACE_VALUE_TYPE_INT = 3;
inline constexpr unsigned char TRACE_VALUE_TYPE_DOUBLE = 4;
inline constexpr unsigned char TRACE_VALUE_TYPE_POINTER = 5;
inline constexpr unsigned char TRACE_VALUE_TYPE_STRING = 6;
inline constexpr unsigned char TRACE_VALUE_TYPE_COPY_STRING = 7;
inline constexpr unsigned char TRACE_VALUE_TYPE_CONVERTABLE = 8;

// At most this many arguments are kept per event.
inline constexpr int kTraceMaxNumArgs = 2;

// An argument that writes itself in the trace file's JSON.
class ConvertableToTraceFormat {
 public:
  virtual ~ConvertableToTraceFormat() = default;
  virtual void AppendAsTraceFormat(std::string* out) const = 0;
};

// Identifies a recorded event, to set its duration later; 0 is none.
using TraceEventHandle = uint64_t;

// The process's trace recorder: category switches that code checks before
// recording (one byte each, read without locking), and the buffer of
// events of the current recording. Thread-safe.
class TraceLog {
 public:
  class EnabledStateObserver {
   public:
    virtual ~EnabledStateObserver() = default;
    // Called on the thread that started or stopped the recording, without
    // the log's lock held.
    virtual void OnTraceLogEnabled() = 0;
    virtual void OnTraceLogDisabled() = 0;
  };

  struct BufferUsage {
    // Fraction of the buffer in use, 0 to 1.
    float percent_full = 0;
    size_t event_count = 0;
  };

  static TraceLog* GetInstance();

  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  // The switch of a category group ("cat" or "cat1,cat2"): non-zero while
  // a recording records it. The pointer stays valid for the process's life.
  const unsigned char* GetCategoryGroupEnabled(std::string_view category_group);
  // Every single category named by a group asked for so far, sorted.
  std::set<std::string> GetKnownCategories();

  // Starts a new recording (dropping the previous one's events). Does
  // nothing when one is running.
  void SetEnabled(const TraceConfig& config);
  // Stops recording; the events stay until taken or the next start.
  void SetDisabled();
  bool IsEnabled();

  // Records an event when its category is on. `arg_values` holds raw bits
  // per `arg_types`; convertable arguments are taken from `convertables`.
  // Arguments beyond kTraceMaxNumArgs are dropped. `timestamp_us` and
  // `thread_id` default to now and the calling thread.
  TraceEventHandle AddTraceEvent(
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
      std::optional<int64_t> timestamp_us = std::nullopt,
      std::optional<PlatformThreadId> thread_id = std::nullopt);
  // Ends a complete event begun with AddTraceEvent: its duration is the
  // time since. Nothing once the event is gone (a new recording, or
  // dropped from a full continuous buffer).
  void UpdateTraceEventDuration(TraceEventHandle handle);

  BufferUsage GetBufferUsage();

  // The recorded events as the trace file's JSON ({"traceEvents": [...]})
  // and forgets them.
  std::string TakeEventsAsJson();

  void AddEnabledStateObserver(EnabledStateObserver* observer);
  void RemoveEnabledStateObserver(EnabledStateObserver* observer);

  // Microseconds of the monotonic clock, the events' time base.
  static int64_t NowMicroseconds();

 private:
  struct Argument {
    std::string name;
    unsigned char type = 0;
    uint64_t value = 0;
    std::string string;
    std::unique_ptr<ConvertableToTraceFormat> convertable;
  };
  struct Event {
    uint64_t sequence = 0;
    char phase = 0;
    std::string category;
    std::string name;
    uint64_t id = 0;
    unsigned flags = 0;
    PlatformThreadId thread_id = 0;
    int64_t timestamp_us = 0;
    int64_t duration_us = -1;
    std::vector<Argument> args;
  };

  friend class base::NoDestructor<TraceLog>;

  TraceLog();
  ~TraceLog();

  static void AppendEventJson(const Event& event,
                              bool strip_args,
                              std::string* out);
  size_t CapacityLocked() const;

  std::mutex lock_;
  // Stable storage of the switches (a deque keeps its elements in place).
  std::deque<unsigned char> switches_;
  std::unordered_map<std::string, unsigned char*> groups_;
  std::unordered_map<const unsigned char*, std::string> group_names_;
  bool enabled_ = false;
  TraceConfig config_;
  std::deque<Event> events_;
  // Sequence number of the next event, and of the oldest kept.
  uint64_t next_sequence_ = 1;
  uint64_t first_sequence_ = 1;
  std::vector<EnabledStateObserver*> observers_;
};

}  // namespace base::trace_event

#endif  // BASE_TRACE_EVENT_TRACE_LOG_H_
