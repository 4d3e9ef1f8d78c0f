/*
 * Runs the controller against the real, process-wide TraceLog. One test counts the start and stop
 * notifications that observers get; the other records events, stops, and reads the resulting JSON
 * back. Both end with recording off and the events taken out, because the log outlives each test
 * and leftovers could upset the exact event count expected here.
 */
#include "shell/common/trace_log_tracing_controller.h"

#include <memory>
#include <string>

#include "base/json/json_reader.h"
#include "base/trace_event/trace_log.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

using base::trace_event::TraceConfig;
using base::trace_event::TraceLog;

class CountingObserver : public v8::TracingController::TraceStateObserver {
 public:
  void OnTraceEnabled() override { ++enabled; }
  void OnTraceDisabled() override { ++disabled; }
  int enabled = 0;
  int disabled = 0;
};

// Writes raw JSON, which must turn up in the trace as a nested object rather than as quoted text.
class EngineValue : public v8::ConvertableToTraceFormat {
 public:
  void AppendAsTraceFormat(std::string* out) const override {
    out->append(R"({"from":"engine"})");
  }
};

TEST(TraceLogTracingControllerTest, StateObserversHearStartAndStop) {
  TraceLogTracingController controller;
  CountingObserver early;
  CountingObserver late;
  controller.AddTraceStateObserver(&early);
  EXPECT_EQ(0, early.enabled);

  // No event is recorded in this test, so the category does not matter, only the change of state.
  TraceLog::GetInstance()->SetEnabled(TraceConfig("test.none", ""));
  EXPECT_EQ(1, early.enabled);
  // Added while recording: told at once.
  controller.AddTraceStateObserver(&late);
  EXPECT_EQ(1, late.enabled);

  TraceLog::GetInstance()->SetDisabled();
  EXPECT_EQ(1, early.disabled);
  EXPECT_EQ(1, late.disabled);

  controller.RemoveTraceStateObserver(&early);
  TraceLog::GetInstance()->SetEnabled(TraceConfig("test.none", ""));
  TraceLog::GetInstance()->SetDisabled();
  // The removed observer stays at 1 through the second recording. The other reaches 2: its first
  // start came from being added while recording, its second from the log.
  EXPECT_EQ(1, early.enabled);
  EXPECT_EQ(2, late.enabled);
  EXPECT_EQ(2, late.disabled);
  // The observers live on this test's stack but the registry does not, so both must be removed
  // before the test returns.
  controller.RemoveTraceStateObserver(&late);
  TraceLog::GetInstance()->TakeEventsAsJson();
}

TEST(TraceLogTracingControllerTest, EngineEventsReachTheTraceFile) {
  TraceLogTracingController controller;
  const uint8_t* flag = controller.GetCategoryGroupEnabled("test.bridge");
  const uint8_t* other = controller.GetCategoryGroupEnabled("test.other");
  // The pointer is the same for each lookup of a category, so a caller can keep it: the byte
  // behind it changes below when recording starts, without another lookup.
  EXPECT_EQ(flag, controller.GetCategoryGroupEnabled("test.bridge"));
  EXPECT_EQ(0, *flag);

  TraceLog::GetInstance()->SetEnabled(TraceConfig("test.bridge", ""));
  EXPECT_NE(0, *flag);
  EXPECT_EQ(0, *other);

  // Three arguments: the trace log keeps two, the engine's value among
  // them written by the engine.
  const char* names[] = {"count", "value", "dropped"};
  const uint8_t types[] = {base::trace_event::TRACE_VALUE_TYPE_INT,
                           base::trace_event::TRACE_VALUE_TYPE_CONVERTABLE,
                           base::trace_event::TRACE_VALUE_TYPE_STRING};
  // -7 travels as its 64-bit two's complement pattern and is read back as signed because of its
  // type tag. The second slot is just 0, since that argument's value is in `convertables`.
  const uint64_t values[] = {static_cast<uint64_t>(-7), 0,
                             reinterpret_cast<uintptr_t>("x")};
  std::unique_ptr<v8::ConvertableToTraceFormat> convertables[] = {
      nullptr, std::make_unique<EngineValue>(), nullptr};
  // 'X' is a complete event, one with a duration, which the update below fills in through the
  // returned handle.
  uint64_t handle = controller.AddTraceEvent(
      'X', flag, "V8.Work", nullptr, 0, 0, 3, names, types, values,
      convertables, 0);
  EXPECT_NE(0u, handle);
  controller.UpdateTraceEventDuration(flag, "V8.Work", handle);
  // This category is not being recorded, so the event is refused with handle 0; that is why only
  // two of the three events are expected in the trace.
  EXPECT_EQ(0u, controller.AddTraceEvent('I', other, "Skipped", nullptr, 0, 0,
                                         0, nullptr, nullptr, nullptr, nullptr,
                                         0));
  const int64_t stamp = TraceLogTracingController::CurrentTimestampMicroseconds();
  controller.AddTraceEventWithTimestamp('I', flag, "Stamped", nullptr, 0, 0, 0,
                                        nullptr, nullptr, nullptr, nullptr, 0,
                                        stamp);
  TraceLog::GetInstance()->SetDisabled();

  std::optional<base::Value> trace =
      base::JSONReader::Read(TraceLog::GetInstance()->TakeEventsAsJson());
  ASSERT_TRUE(trace && trace->is_dict());
  const base::Value::List* events = trace->GetDict().FindList("traceEvents");
  ASSERT_TRUE(events);
  ASSERT_EQ(2u, events->size());
  const base::Value::Dict& work = (*events)[0].GetDict();
  EXPECT_EQ("V8.Work", *work.FindString("name"));
  EXPECT_EQ("test.bridge", *work.FindString("cat"));
  EXPECT_TRUE(work.Find("dur"));
  const base::Value::Dict* args = work.FindDict("args");
  ASSERT_TRUE(args);
  // Three arguments went in; "dropped" is the one left out.
  EXPECT_EQ(2u, args->size());
  EXPECT_EQ(-7, args->FindInt("count"));
  const base::Value::Dict* value = args->FindDict("value");
  ASSERT_TRUE(value);
  EXPECT_EQ("engine", *value->FindString("from"));
  const base::Value::Dict& stamped = (*events)[1].GetDict();
  EXPECT_EQ("Stamped", *stamped.FindString("name"));
  // JSON numbers are compared as doubles, which hold whole microsecond counts exactly up to 2^53,
  // so the caller's stamp must come back unchanged.
  EXPECT_EQ(static_cast<double>(stamp), stamped.FindDouble("ts").value_or(-1));
}

}  // namespace
}  // namespace kestrune
