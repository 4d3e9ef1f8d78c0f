/*
 * Records trace events through the process's TraceLog and hands them as JSON to an endpoint, such
 * as one that writes a file. A recording moves state_ from idle to recording to stopping and back
 * to idle, and StartTracing and StopTracing refuse calls that come in the wrong state. Collecting
 * and writing happen on the thread pool; the result then returns to the sequence that called
 * StopTracing.
 */
#include "content/public/browser/tracing_controller.h"

#include <utility>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool.h"
#include "base/trace_event/trace_log.h"
#include "content/public/browser/browser_thread.h"

namespace content {

namespace {

using base::trace_event::TraceLog;

// Writes the trace to one file and passes the outcome to `done`. ReceiveTraceData runs on a pool
// thread and may block; OnTraceDataReceived follows it on the sequence that stopped the recording.
class FileTraceDataEndpoint : public TracingController::TraceDataEndpoint {
 public:
  FileTraceDataEndpoint(const base::FilePath& path,
                        base::OnceCallback<void(bool)> done)
      : path_(path), done_(std::move(done)) {}

  bool ReceiveTraceData(std::string data) override {
    // Replaces whatever the file held, so the whole trace has to come in a single call.
    const bool written = base::WriteFile(path_, data);
    if (!written)
      LOG(ERROR) << "Cannot write the trace file " << path_.value();
    return written;
  }

  void OnTraceDataReceived(bool received) override {
    // Running the callback uses it up, so a second call, or a null callback from the start, does
    // nothing.
    if (done_)
      std::move(done_).Run(received);
  }

 private:
  ~FileTraceDataEndpoint() override = default;

  const base::FilePath path_;
  base::OnceCallback<void(bool)> done_;
};

}  // namespace

// static
scoped_refptr<TracingController::TraceDataEndpoint>
TracingController::CreateFileEndpoint(const base::FilePath& path,
                                      base::OnceCallback<void(bool)> done) {
  return base::MakeRefCounted<FileTraceDataEndpoint>(path, std::move(done));
}

// static
TracingController* TracingController::GetInstance() {
  // Never destroyed, which is what lets OnStopped be bound to this instance unretained.
  static base::NoDestructor<TracingController> controller;
  return controller.get();
}

TracingController::TracingController() = default;
TracingController::~TracingController() = default;

void TracingController::GetCategories(GetCategoriesDoneCallback callback) {
  std::move(callback).Run(TraceLog::GetInstance()->GetKnownCategories());
}

bool TracingController::StartTracing(
    const base::trace_event::TraceConfig& config,
    StartTracingDoneCallback callback) {
  // Also refused while the last recording is still being written out. On false the callback is
  // dropped without being run.
  if (state_ != State::kIdle)
    return false;
  state_ = State::kRecording;
  TraceLog::GetInstance()->SetEnabled(config);
  // Started callers hear of it from a task, as they would from a
  // recording that spans processes.
  GetUIThreadTaskRunner({})->PostTask(FROM_HERE, std::move(callback));
  return true;
}

bool TracingController::StopTracing(scoped_refptr<TraceDataEndpoint> endpoint) {
  // A null endpoint is refused before anything changes, so the recording goes on.
  if (state_ != State::kRecording || !endpoint)
    return false;
  state_ = State::kStopping;
  TraceLog::GetInstance()->SetDisabled();
  // Taken before the call below, whose arguments may be evaluated in any order: the move into the
  // reply could otherwise empty `endpoint` first. The reply's reference keeps the object alive
  // while the pool task uses the bare pointer.
  TraceDataEndpoint* raw_endpoint = endpoint.get();
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock(), base::TaskPriority::USER_VISIBLE},
      base::BindOnce(
          [](TraceDataEndpoint* endpoint) {
            return endpoint->ReceiveTraceData(
                TraceLog::GetInstance()->TakeEventsAsJson());
          },
          base::Unretained(raw_endpoint)),
      base::BindOnce(&TracingController::OnStopped, base::Unretained(this),
                     std::move(endpoint)));
  return true;
}

void TracingController::OnStopped(scoped_refptr<TraceDataEndpoint> endpoint,
                                  bool received) {
  // Idle first: whoever hears that the trace is out may start the next.
  state_ = State::kIdle;
  endpoint->OnTraceDataReceived(received);
}

void TracingController::GetTraceBufferUsage(
    GetTraceBufferUsageCallback callback) {
  const TraceLog::BufferUsage usage = TraceLog::GetInstance()->GetBufferUsage();
  std::move(callback).Run(usage.percent_full, usage.event_count);
}

bool TracingController::IsTracing() const {
  // Already false while the trace is being written, so false doesn't mean that StartTracing would
  // succeed.
  return state_ == State::kRecording;
}

}  // namespace content
