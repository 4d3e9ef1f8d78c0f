#ifndef CONTENT_PUBLIC_BROWSER_TRACING_CONTROLLER_H_
#define CONTENT_PUBLIC_BROWSER_TRACING_CONTROLLER_H_

#include <stddef.h>

#include <set>
#include <string>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/no_destructor.h"
#include "base/trace_event/trace_config.h"

namespace content {

// Records the trace events of the browser process into the process's
// trace log and writes them out as a trace file (JSON with
// "traceEvents"). States: idle, recording (after a start), stopping (while
// the data is written out), idle again. UI thread only; callbacks run on
// the UI thread.
class TracingController {
 public:
  using GetCategoriesDoneCallback =
      base::OnceCallback<void(const std::set<std::string>&)>;
  using StartTracingDoneCallback = base::OnceClosure;
  using GetTraceBufferUsageCallback =
      base::OnceCallback<void(float percent_full, size_t approximate_count)>;

  // Where a stopped recording's data goes.
  class TraceDataEndpoint
      : public base::RefCountedThreadSafe<TraceDataEndpoint> {
   public:
    // Called once, on a thread that may block, with the whole trace;
    // returns whether the data was kept.
    virtual bool ReceiveTraceData(std::string data) = 0;
    // Then, on the UI thread once the controller is idle again.
    virtual void OnTraceDataReceived(bool received) = 0;

   protected:
    friend class base::RefCountedThreadSafe<TraceDataEndpoint>;
    virtual ~TraceDataEndpoint() = default;
  };

  // An endpoint that writes the trace to `path` (replacing the file) and
  // then runs `done` with whether the file was written.
  static scoped_refptr<TraceDataEndpoint> CreateFileEndpoint(
      const base::FilePath& path,
      base::OnceCallback<void(bool written)> done);

  static TracingController* GetInstance();

  TracingController(const TracingController&) = delete;
  TracingController& operator=(const TracingController&) = delete;

  // The categories code has asked about so far, sorted.
  void GetCategories(GetCategoriesDoneCallback callback);
  // False, and `callback` is dropped, unless idle; otherwise `callback`
  // runs once recording has started.
  bool StartTracing(const base::trace_event::TraceConfig& config,
                    StartTracingDoneCallback callback);
  // False unless recording; otherwise recording stops and the data goes to
  // `endpoint` off the UI thread.
  bool StopTracing(scoped_refptr<TraceDataEndpoint> endpoint);
  void GetTraceBufferUsage(GetTraceBufferUsageCallback callback);
  // Recording (not stopping).
  bool IsTracing() const;

 private:
  friend class base::NoDestructor<TracingController>;

  enum class State { kIdle, kRecording, kStopping };

  TracingController();
  ~TracingController();

  void OnStopped(scoped_refptr<TraceDataEndpoint> endpoint, bool received);

  State state_ = State::kIdle;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_TRACING_CONTROLLER_H_
