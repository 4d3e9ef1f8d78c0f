/*
 * Forwards V8's tracing calls to the process's TraceLog. Both ways of adding an event meet in
 * AddEvent(), which limits the arguments and wraps V8's convertable values; the handle it returns
 * is what UpdateTraceEventDuration() takes later. State observers go another way: a single
 * registry, shared by all controllers, subscribes to TraceLog and relays starts and stops under
 * its own lock. It holds plain pointers, so an observer must be removed before it is destroyed.
 */
#include "shell/common/trace_log_tracing_controller.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "base/no_destructor.h"
#include "base/trace_event/trace_log.h"
#include "uv.h"

namespace kestrune {

namespace {

using base::trace_event::TraceLog;

// Owns the engine's value, because the log may ask for its text after the call that added the
// event has returned.
class ConvertableTraceValueWrapper
    : public base::trace_event::ConvertableToTraceFormat {
 public:
  explicit ConvertableTraceValueWrapper(
      std::unique_ptr<v8::ConvertableToTraceFormat> inner)
      : inner_(std::move(inner)) {}

  void AppendAsTraceFormat(std::string* out) const override {
    inner_->AppendAsTraceFormat(out);
  }

 private:
  std::unique_ptr<v8::ConvertableToTraceFormat> inner_;
};

// The engine's observers, told of the trace log's state changes. Tracing
// may start and stop on any thread, hence the lock.
class TraceStateObserverRegistry
    : public TraceLog::EnabledStateObserver {
 public:
  // Runs on the first Get(). A recording already under way by then is noticed through the
  // IsEnabled() check in Add().
  TraceStateObserverRegistry() {
    TraceLog::GetInstance()->AddEnabledStateObserver(this);
  }
  ~TraceStateObserverRegistry() override {
    TraceLog::GetInstance()->RemoveEnabledStateObserver(this);
  }

  static TraceStateObserverRegistry* Get() {
    // Never destroyed, so the pointer TraceLog holds to it stays valid until the process ends.
    static base::NoDestructor<TraceStateObserverRegistry> registry;
    return registry.get();
  }

  // Adding an observer twice keeps one entry, though each call made while recording tells it
  // again.
  void Add(v8::TracingController::TraceStateObserver* observer) {
    std::lock_guard<std::mutex> guard(lock_);
    observers_.insert(observer);
    // Under the lock, so that a stop racing with this cannot be told
    // before the start.
    if (TraceLog::GetInstance()->IsEnabled())
      observer->OnTraceEnabled();
  }

  // Waits for a notification running on another thread, so once this returns the registry no
  // longer calls the observer and its owner may destroy it. Removing an unknown observer does
  // nothing.
  void Remove(v8::TracingController::TraceStateObserver* observer) {
    std::lock_guard<std::mutex> guard(lock_);
    observers_.erase(observer);
  }

  // TraceLog::EnabledStateObserver:
  void OnTraceLogEnabled() override {
    std::lock_guard<std::mutex> guard(lock_);
    // The callbacks run with the lock held, and the mutex is not recursive, so an observer must
    // not add or remove observers from inside one.
    for (auto* observer : observers_)
      observer->OnTraceEnabled();
  }
  void OnTraceLogDisabled() override {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto* observer : observers_)
      observer->OnTraceDisabled();
  }

 private:
  std::mutex lock_;
  std::unordered_set<v8::TracingController::TraceStateObserver*> observers_;
};

uint64_t AddEvent(char phase,
                  const uint8_t* category_enabled_flag,
                  const char* name,
                  uint64_t id,
                  int32_t num_args,
                  const char** arg_names,
                  const uint8_t* arg_types,
                  const uint64_t* arg_values,
                  std::unique_ptr<v8::ConvertableToTraceFormat>* convertables,
                  unsigned int flags,
                  std::optional<int64_t> timestamp) {
  // The trace log keeps at most two arguments; the engine's convertable
  // ones are wrapped into the log's kind.
  const int count = std::min<int32_t>(std::max(num_args, 0),
                                      base::trace_event::kTraceMaxNumArgs);
  // With num_args 3 the count is 2, and with 0 or a negative number it is 0; the loop then reads
  // none of the argument arrays, which may be null. Slots without a convertable value stay null.
  std::unique_ptr<base::trace_event::ConvertableToTraceFormat>
      wrapped[base::trace_event::kTraceMaxNumArgs];
  for (int i = 0; i < count; ++i) {
    // Ownership moves to the wrapper and leaves the caller's entry null. Entries past the count
    // are not touched and remain the caller's.
    if (arg_types[i] == base::trace_event::TRACE_VALUE_TYPE_CONVERTABLE &&
        convertables && convertables[i]) {
      wrapped[i] = std::make_unique<ConvertableTraceValueWrapper>(
          std::move(convertables[i]));
    }
  }
  return TraceLog::GetInstance()->AddTraceEvent(
      phase, category_enabled_flag, name, id, flags, count, arg_names,
      arg_types, arg_values, wrapped, timestamp);
}

}  // namespace

TraceLogTracingController::TraceLogTracingController() = default;
TraceLogTracingController::~TraceLogTracingController() = default;

const uint8_t* TraceLogTracingController::GetCategoryGroupEnabled(
    const char* name) {
  // A null name is looked up as the empty one, so the log never receives a null pointer.
  return TraceLog::GetInstance()->GetCategoryGroupEnabled(name ? name : "");
}

uint64_t TraceLogTracingController::AddTraceEvent(
    char phase,
    const uint8_t* category_enabled_flag,
    const char* name,
    const char* scope,
    uint64_t id,
    uint64_t bind_id,
    int32_t num_args,
    const char** arg_names,
    const uint8_t* arg_types,
    const uint64_t* arg_values,
    std::unique_ptr<v8::ConvertableToTraceFormat>* arg_convertables,
    unsigned int flags) {
  // No time is passed on here, unlike in the variant below, which hands over the caller's.
  return AddEvent(phase, category_enabled_flag, name, id, num_args, arg_names,
                  arg_types, arg_values, arg_convertables, flags,
                  std::nullopt);
}

uint64_t TraceLogTracingController::AddTraceEventWithTimestamp(
    char phase,
    const uint8_t* category_enabled_flag,
    const char* name,
    const char* scope,
    uint64_t id,
    uint64_t bind_id,
    int32_t num_args,
    const char** arg_names,
    const uint8_t* arg_types,
    const uint64_t* arg_values,
    std::unique_ptr<v8::ConvertableToTraceFormat>* arg_convertables,
    unsigned int flags,
    int64_t timestamp) {
  return AddEvent(phase, category_enabled_flag, name, id, num_args, arg_names,
                  arg_types, arg_values, arg_convertables, flags, timestamp);
}

void TraceLogTracingController::UpdateTraceEventDuration(
    const uint8_t* category_enabled_flag,
    const char* name,
    uint64_t handle) {
  // The handle alone identifies the event to the log; category and name are not needed.
  TraceLog::GetInstance()->UpdateTraceEventDuration(handle);
}

void TraceLogTracingController::AddTraceStateObserver(
    TraceStateObserver* observer) {
  TraceStateObserverRegistry::Get()->Add(observer);
}

void TraceLogTracingController::RemoveTraceStateObserver(
    TraceStateObserver* observer) {
  TraceStateObserverRegistry::Get()->Remove(observer);
}

// static
int64_t TraceLogTracingController::CurrentTimestampMicroseconds() {
  // uv_hrtime() counts nanoseconds on a monotonic clock unrelated to the time of day; the division
  // drops the remainder, so 1234567 ns gives 1234.
  return static_cast<int64_t>(uv_hrtime() / 1000);
}

}  // namespace kestrune
