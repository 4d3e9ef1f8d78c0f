/*
 * Turns a TRACE_EVENT macro into a category check followed, when the category is on, by a call to
 * TraceLog. Each call site keeps a static pointer to its category's switch, fetched on the first
 * pass, so later passes skip the locked lookup. The scoped macros declare a local object whose
 * constructor records a complete event and whose destructor fills in the duration through the
 * handle it kept. The instant macro makes a single call and leaves nothing behind.
 */
#ifndef BASE_TRACE_EVENT_TRACE_EVENT_H_
#define BASE_TRACE_EVENT_TRACE_EVENT_H_

#include <stdint.h>

#include "base/trace_event/trace_log.h"

// Recording trace events from code:
//
//   TRACE_EVENT0("toplevel", "RunTask");          // the enclosing scope
//   TRACE_EVENT1("toplevel", "RunTask", "src", function_name);
//   TRACE_EVENT2("kestrune", "Expose", "key", key, "worldId", id_text);
//   TRACE_EVENT_INSTANT0("browser", "Quit");
//
// Category and name must be string literals (or live as long as the
// process); a string argument is copied. While no recording records the
// category, an event costs one byte read.

namespace base::trace_event::internal {

// A complete event spanning the object's life.
class ScopedTraceEvent {
 public:
  // With no arg_name the event is recorded without arguments. A null arg_value under a given name
  // is recorded as an empty string.
  ScopedTraceEvent(const unsigned char* category_enabled,
                   const char* name,
                   const char* arg_name = nullptr,
                   const char* arg_value = nullptr) {
    // Returning here leaves handle_ at 0, so a scope entered while the category was off stays
    // unrecorded even if a recording starts before it ends.
    if (!*category_enabled)
      return;
    // Arguments travel as 64 raw bits, here the string's address. AddTraceEvent() copies the text
    // before it returns, so the string need only outlive this constructor call.
    const uint64_t value = reinterpret_cast<uintptr_t>(arg_value);
    const unsigned char type = TRACE_VALUE_TYPE_COPY_STRING;
    // The two zeros are id and flags. The addresses of the locals serve as one-element arrays,
    // which is enough because at most one argument is announced.
    handle_ = TraceLog::GetInstance()->AddTraceEvent(
        TRACE_EVENT_PHASE_COMPLETE, category_enabled, name, 0, 0,
        arg_name ? 1 : 0, &arg_name, &type, &value, nullptr);
  }
  // Two string arguments.
  ScopedTraceEvent(const unsigned char* category_enabled,
                   const char* name,
                   const char* arg1_name,
                   const char* arg1_value,
                   const char* arg2_name,
                   const char* arg2_value) {
    if (!*category_enabled)
      return;
    // The three arrays are parallel: index i holds the name, type and value of one argument.
    const char* names[] = {arg1_name, arg2_name};
    const unsigned char types[] = {TRACE_VALUE_TYPE_COPY_STRING,
                                   TRACE_VALUE_TYPE_COPY_STRING};
    const uint64_t values[] = {reinterpret_cast<uintptr_t>(arg1_value),
                               reinterpret_cast<uintptr_t>(arg2_value)};
    handle_ = TraceLog::GetInstance()->AddTraceEvent(
        TRACE_EVENT_PHASE_COMPLETE, category_enabled, name, 0, 0, 2, names,
        types, values, nullptr);
  }
  // A copy would hold the same handle, and its destructor would set the same event's duration a
  // second time.
  ScopedTraceEvent(const ScopedTraceEvent&) = delete;
  ScopedTraceEvent& operator=(const ScopedTraceEvent&) = delete;
  ~ScopedTraceEvent() {
    // The handle is also 0 when the log refused the event, for example because its buffer was
    // full. If the recording stopped in the meantime, the duration is still set as long as the
    // event is in the buffer.
    if (handle_)
      TraceLog::GetInstance()->UpdateTraceEventDuration(handle_);
  }

 private:
  TraceEventHandle handle_ = 0;
};

inline void AddInstantEvent(const unsigned char* category_enabled,
                            const char* name) {
  if (*category_enabled) {
    TraceLog::GetInstance()->AddTraceEvent(TRACE_EVENT_PHASE_INSTANT,
                                           category_enabled, name, 0, 0, 0,
                                           nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace base::trace_event::internal

#define INTERNAL_TRACE_CONCAT2(a, b) a##b
#define INTERNAL_TRACE_CONCAT(a, b) INTERNAL_TRACE_CONCAT2(a, b)

// The category's switch, looked up once per call site.
#define INTERNAL_TRACE_CATEGORY_ENABLED(category)                         \
  ([]() -> const unsigned char* {                                         \
    static const unsigned char* const flag =                              \
        ::base::trace_event::TraceLog::GetInstance()                      \
            ->GetCategoryGroupEnabled(category);                          \
    return flag;                                                          \
  }())

// Expands to a variable declaration, so the event lasts until the enclosing block ends. As the
// sole body of an if it would end at once.
#define TRACE_EVENT0(category, name)                                      \
  ::base::trace_event::internal::ScopedTraceEvent INTERNAL_TRACE_CONCAT(  \
      trace_event_scope_, __LINE__)(INTERNAL_TRACE_CATEGORY_ENABLED(category), \
                                    name)

// The value expression is evaluated even while the category is off, so it should be cheap.
#define TRACE_EVENT1(category, name, arg_name, arg_value)                 \
  ::base::trace_event::internal::ScopedTraceEvent INTERNAL_TRACE_CONCAT(  \
      trace_event_scope_, __LINE__)(INTERNAL_TRACE_CATEGORY_ENABLED(category), \
                                    name, arg_name, arg_value)

#define TRACE_EVENT2(category, name, arg1_name, arg1_value, arg2_name,  \
                     arg2_value)                                          \
  ::base::trace_event::internal::ScopedTraceEvent INTERNAL_TRACE_CONCAT(  \
      trace_event_scope_, __LINE__)(INTERNAL_TRACE_CATEGORY_ENABLED(category), \
                                    name, arg1_name, arg1_value, arg2_name, \
                                    arg2_value)

// Expands to a plain function call, so it declares no variable and can stand wherever an
// expression can.
#define TRACE_EVENT_INSTANT0(category, name)                               \
  ::base::trace_event::internal::AddInstantEvent(                          \
      INTERNAL_TRACE_CATEGORY_ENABLED(category), name)

#endif  // BASE_TRACE_EVENT_TRACE_EVENT_H_
