#ifndef SHELL_COMMON_TRACE_LOG_TRACING_CONTROLLER_H_
#define SHELL_COMMON_TRACE_LOG_TRACING_CONTROLLER_H_

#include <stdint.h>

#include <memory>

#include "v8-platform.h"

namespace kestrune {

// Hands the JavaScript engine's trace events to the process's trace log,
// so that a recording holds them beside the framework's own, and tells the
// engine's observers when recording starts and stops.
class TraceLogTracingController : public v8::TracingController {
 public:
  TraceLogTracingController();
  TraceLogTracingController(const TraceLogTracingController&) = delete;
  TraceLogTracingController& operator=(const TraceLogTracingController&) =
      delete;
  ~TraceLogTracingController() override;

  // v8::TracingController:
  const uint8_t* GetCategoryGroupEnabled(const char* name) override;
  uint64_t AddTraceEvent(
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
      unsigned int flags) override;
  uint64_t AddTraceEventWithTimestamp(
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
      int64_t timestamp) override;
  void UpdateTraceEventDuration(const uint8_t* category_enabled_flag,
                                const char* name,
                                uint64_t handle) override;
  // An observer added while recording is told so at once.
  void AddTraceStateObserver(TraceStateObserver* observer) override;
  void RemoveTraceStateObserver(TraceStateObserver* observer) override;

  // The engine's clock for its own time stamps: libuv's, in microseconds.
  static int64_t CurrentTimestampMicroseconds();
};

}  // namespace kestrune

#endif  // SHELL_COMMON_TRACE_LOG_TRACING_CONTROLLER_H_
