/*
 * Moves messages between a pipe endpoint and a receiver on one sequence. Readiness of the
 * descriptor arrives in OnFdReady(), which dispatches directly or posts a read task; both routes
 * go through ReadAndDispatch(), NextMessage() and Dispatch(). Synchronous waits read the pipe
 * themselves and park what they were not looking for in incoming_queue_, which is emptied before
 * the pipe is read again. The watch conditions are derived from the pause, error and posted-task
 * state, so a change to that state has to be followed by UpdateWatch(). Failures end in
 * HandleError(), at once or through a posted task, and it acts only the first time.
 */
#include "mojo/public/cpp/bindings/connector.h"

#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/thread_loop_state.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/system/lib/fd_watcher.h"

namespace mojo {

namespace {

// Messages dispatched per task, so one busy pipe does not starve the rest of
// the thread.
constexpr int kMaxMessagesPerTask = 32;

// Direct dispatches under way on this thread. A loop nested in one (a
// native dialog, say) sees everything else wait for tasks, which respect
// the loop's nesting rules.
thread_local int g_direct_dispatch_depth = 0;

// Takes the message's bytes and handles for the transport.
internal::OutgoingMessage ToOutgoing(Message* message) {
  std::vector<ScopedHandle> handles = message->TakeHandles();
  std::vector<base::ScopedFD> fds;
  fds.reserve(handles.size());
  for (ScopedHandle& handle : handles)
    fds.push_back(internal::HandleToDescriptor(std::move(handle)));
  return internal::OutgoingMessage(message->TakeData(), std::move(fds));
}

}  // namespace

Connector::Connector(ScopedMessagePipeHandle message_pipe,
                     ConnectorConfig config,
                     scoped_refptr<base::SequencedTaskRunner> runner,
                     const char* interface_name,
                     HandOver hand_over)
    : config_(config),
      runner_(runner ? std::move(runner)
                     : base::SequencedTaskRunner::GetCurrentDefault()),
      interface_name_(interface_name),
      endpoint_(std::move(message_pipe), hand_over, interface_name) {
  CHECK(runner_) << "a Connector needs a task runner";
  // Posted from whichever thread finds the peer gone under a send.
  endpoint_.set_sends_blocked_handler(base::BindRepeating(
      [](scoped_refptr<base::SequencedTaskRunner> runner,
         base::WeakPtr<Connector> connector) {
        // The weak pointer is only passed along here and tested when the task runs on the runner,
        // so a connector destroyed in between turns the task into a no-op.
        runner->PostTask(FROM_HERE,
                         base::BindOnce(&Connector::ReadLeftovers, connector));
      },
      runner_, weak_factory_.GetWeakPtr()));
  if (!endpoint_.is_valid())
    return;
  // The watcher has to be made on the connector's own sequence. Until a posted StartWatching()
  // runs, watcher_ is null, and a send queued meanwhile gets its write watch from the
  // UpdateWatch() at the end of that method.
  if (runner_->RunsTasksInCurrentSequence()) {
    StartWatching();
  } else {
    runner_->PostTask(FROM_HERE, base::BindOnce(&Connector::StartWatching,
                                                weak_factory_.GetWeakPtr()));
  }
}

Connector::~Connector() {
  CloseMessagePipe();
}

bool Connector::is_valid() const {
  return endpoint_.is_valid();
}

void Connector::StartWatching() {
  // The pipe may have been closed or passed on between the posting of this task and its run.
  if (watcher_ || !endpoint_.has_pipe())
    return;
  // The unretained pointer holds because the connector owns the watcher, and the destructor resets
  // it through CloseMessagePipe().
  watcher_ = std::make_unique<internal::FdWatcher>(
      endpoint_.fd(),
      base::BindRepeating(&Connector::OnFdReady, base::Unretained(this)));
  UpdateWatch();
}

// Works out the whole condition set afresh from the current state. A paused connector with output
// queued, for example, normally watches G_IO_OUT alone.
void Connector::UpdateWatch() {
  if (!watcher_)
    return;
  const bool want_write = endpoint_.WantsToWrite();
  // Read interest is dropped while a read task is posted or once the peer has closed: the
  // descriptor would stay readable and wake the loop over and over with nothing for the watch to
  // do.
  const bool want_read = (!paused_ || endpoint_.MustReadWhilePaused()) &&
                         !error_ && !endpoint_.peer_closed() &&
                         !read_task_posted_ && endpoint_.has_pipe();
  int conditions = 0;
  if (want_read)
    conditions |= G_IO_IN;
  if (want_write)
    conditions |= G_IO_OUT;
  watcher_->SetConditions(static_cast<GIOCondition>(conditions));
}

void Connector::OnFdReady(GIOCondition condition) {
  // Hang-up and error are reported by poll without being asked for, so they count as both writable
  // and readable, and the write and read attempts find out what happened.
  if (condition & (G_IO_OUT | G_IO_HUP | G_IO_ERR))
    endpoint_.Flush();
  if ((condition & (G_IO_IN | G_IO_HUP | G_IO_ERR)) && paused_ &&
      endpoint_.MustReadWhilePaused()) {
    std::string error;
    const bool ok = endpoint_.ReadWhilePaused(&error);
    FollowEndpoint();
    // HandleError() may run a handler that destroys this connector, hence the return without a
    // last UpdateWatch().
    if (!ok) {
      NoteBadMessage(error);
      HandleError();
      return;
    }
  }
  if ((condition & (G_IO_IN | G_IO_HUP | G_IO_ERR)) && !paused_) {
    if (dispatch_depth_ > 0) {
      // A loop nested in one of our own dispatches: the rest waits until
      // that dispatch returns, which reads on and re-arms the watch.
      watcher_->SetConditions(
          static_cast<GIOCondition>(watcher_->conditions() & ~G_IO_IN));
      // Returns past UpdateWatch() on purpose: that method does not look at dispatch_depth_ and
      // would switch G_IO_IN straight back on.
      return;
    }
    if (dispatch_when_readable_ && !read_task_posted_ &&
        CanDispatchOutsideTask()) {
      // The watch stays armed: toggling it costs the loop a wake-up.
      ++g_direct_dispatch_depth;
      const bool alive = ReadAndDispatch();
      // The depth belongs to the thread and not to the connector, so it can be lowered even when
      // the dispatch has destroyed the connector.
      --g_direct_dispatch_depth;
      if (!alive)
        return;
    } else {
      ScheduleReadTask();
    }
  }
  UpdateWatch();
}

// static
bool Connector::CanDispatchOutsideTask() {
  const base::internal::ThreadLoopState& state =
      base::internal::ThreadLoopState::Get();
  // The depth counts direct dispatches of every connector on the thread: while one is inside such
  // a dispatch, another that becomes readable in a nested loop falls back to a task.
  return g_direct_dispatch_depth == 0 && state.CanRunNonNestableTasks() &&
         !state.ShouldYield();
}

void Connector::ScheduleReadTask() {
  // At most one read task is outstanding. The flag is set before UpdateWatch() so that read
  // interest goes away until the task runs.
  if (read_task_posted_ || error_)
    return;
  read_task_posted_ = true;
  runner_->PostTask(FROM_HERE, base::BindOnce(&Connector::ReadAndDispatchTask,
                                              weak_factory_.GetWeakPtr()));
  UpdateWatch();
}

void Connector::ReadAndDispatchTask() {
  // Cleared first, so that ReadAndDispatch() can post a follow-up task or re-arm the read watch.
  read_task_posted_ = false;
  ReadAndDispatch();
}

bool Connector::ReadAndDispatch() {
  // With 40 messages waiting and no pause, the first run dispatches 32 and posts another task;
  // that one dispatches the other 8, gets kNone and goes back to watching.
  for (int i = 0; i < kMaxMessagesPerTask; ++i) {
    // Tested on each turn because the receiver may have paused or closed the connector during the
    // previous dispatch.
    if (paused_ || error_ || !endpoint_.has_pipe())
      break;
    Message message;
    const ReadOutcome outcome = NextMessage(&message);
    if (outcome == ReadOutcome::kNone) {
      UpdateWatch();
      return true;
    }
    if (outcome != ReadOutcome::kMessage) {
      HandleError();
      return false;
    }
    // Dispatch() returns false both for a destroyed connector and for one merely closed. Only this
    // weak pointer, taken beforehand, tells the two apart.
    base::WeakPtr<Connector> self = weak_factory_.GetWeakPtr();
    if (!Dispatch(&message))
      return static_cast<bool>(self);
  }
  // Out of budget, or stopped by a pause.
  if (!paused_ && !error_ && endpoint_.has_pipe())
    ScheduleReadTask();
  else
    UpdateWatch();
  return true;
}

// Has no message budget and posts no follow-up task; everything runs on the caller's stack. A
// connector that is already paused or without a pipe dispatches nothing and yields true.
bool Connector::DispatchAllReadable() {
  while (!paused_ && !error_ && endpoint_.has_pipe()) {
    Message message;
    const ReadOutcome outcome = NextMessage(&message);
    if (outcome == ReadOutcome::kNone)
      return true;
    if (outcome != ReadOutcome::kMessage) {
      HandleError();
      return false;
    }
    if (!Dispatch(&message))
      return false;
  }
  return true;
}

Connector::ReadOutcome Connector::NextMessage(Message* message) {
  // Queued messages were read earlier than anything still in the pipe, so taking them first keeps
  // arrival order. The close is looked at only once the queue is empty, which lets them be
  // dispatched before it is reported.
  if (!incoming_queue_.empty()) {
    *message = std::move(incoming_queue_.front());
    incoming_queue_.pop_front();
    return ReadOutcome::kMessage;
  }
  if (endpoint_.peer_closed())
    return ReadOutcome::kClosed;
  return ReadOne(message);
}

Connector::ReadOutcome Connector::ReadOne(Message* message) {
  std::vector<uint8_t> bytes;
  std::vector<base::ScopedFD> fds;
  std::string error;
  const internal::MessagePipeEndpoint::ReadResult result =
      endpoint_.Read(&bytes, &fds, &error);
  // Done before the result is examined, since even a read that yields no message may have changed
  // the descriptor or queued something to write.
  FollowEndpoint();
  switch (result) {
    case internal::MessagePipeEndpoint::ReadResult::kMessage:
      return ToMessage(std::move(bytes), std::move(fds), message);
    case internal::MessagePipeEndpoint::ReadResult::kNone:
      return ReadOutcome::kNone;
    case internal::MessagePipeEndpoint::ReadResult::kClosed:
      return ReadOutcome::kClosed;
    case internal::MessagePipeEndpoint::ReadResult::kBad:
      NoteBadMessage(error);
      return ReadOutcome::kBad;
  }
  return ReadOutcome::kBad;
}

Connector::ReadOutcome Connector::ToMessage(std::vector<uint8_t> bytes,
                                            std::vector<base::ScopedFD> fds,
                                            Message* message) {
  std::string error;
  std::vector<ScopedHandle> handles;
  // From here the scoped handles own the descriptors; release() empties each ScopedFD, so none is
  // closed twice.
  handles.reserve(fds.size());
  for (base::ScopedFD& fd : fds)
    handles.emplace_back(Handle(fd.release()));
  *message = Message::CreateFromReceivedData(std::move(bytes),
                                             std::move(handles), &error);
  if (message->IsNull()) {
    NoteBadMessage(
        std::string("Validation failed for ") + interface_name_ + " [" +
        internal::ValidationErrorToString(
            internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID) +
        "] (" + error + ")");
    return ReadOutcome::kBad;
  }
  // Bound to a weak pointer because a receiver may keep a message longer than the connector lives;
  // a late report then does not reach OnBadMessage().
  if (!bad_message_handler_) {
    bad_message_handler_ = base::BindRepeating(&Connector::OnBadMessage,
                                               weak_factory_.GetWeakPtr());
  }
  // A copy shares the bound state: no allocation per message.
  message->set_bad_message_handler(bad_message_handler_);
  return ReadOutcome::kMessage;
}

bool Connector::Dispatch(Message* message) {
  base::WeakPtr<Connector> self = weak_factory_.GetWeakPtr();
  bool accepted = true;
  // While this is above zero, OnFdReady() leaves incoming data alone and OnBadMessage() only
  // records the error, so neither acts underneath a running receiver.
  ++dispatch_depth_;
  {
    internal::MessageDispatchContext context(message);
    if (incoming_receiver_)
      accepted = incoming_receiver_->Accept(message);
  }
  // The receiver may have destroyed the connector, so no member, not even the depth, may be
  // touched before this test.
  if (!self)
    return false;
  --dispatch_depth_;
  if (!accepted && !message->bad_message_reported()) {
    message->NotifyBadMessage(std::string("message ") +
                              std::to_string(message->name()) +
                              " rejected by " + interface_name_);
  }
  // Picks up errors recorded during the dispatch or by the rejection above. If a task was posted
  // for the same error, HandleError() clears the flag and that task does nothing.
  if (pending_error_) {
    HandleError();
    return false;
  }
  return !error_ && endpoint_.has_pipe();
}

void Connector::NoteBadMessage(const std::string& error) {
  internal::ReportBadMessageToProcess(error);
  if (on_bad_message_)
    on_bad_message_.Run(error);
}

void Connector::OnBadMessage(const std::string& error) {
  // A message can be reported long after it was read; once the pipe is closed or has failed there
  // is nothing left to do.
  if (error_ || !is_valid())
    return;
  // The message itself has been logged and reported to the process.
  if (on_bad_message_)
    on_bad_message_.Run(error);
  // Inside a dispatch the error is handled when it returns.
  if (dispatch_depth_ == 0)
    PostPendingError();
  else
    pending_error_ = true;
}

void Connector::HandlePendingError() {
  if (pending_error_ && is_valid())
    HandleError();
}

void Connector::BlockUntilReadable() {
  endpoint_.WaitUntilReadable();
}

void Connector::FollowEndpoint() {
  const bool write_wanted = endpoint_.TakeWriteWanted();
  if (!watcher_)
    return;
  if (endpoint_.fd() != -1 && watcher_->fd() != endpoint_.fd())
    watcher_->SetFd(endpoint_.fd());
  // Adds the write interest to whatever is set instead of recomputing, so the read interest stays
  // as it was.
  if (write_wanted) {
    watcher_->SetConditions(
        static_cast<GIOCondition>(watcher_->conditions() | G_IO_OUT));
  }
}

// Leaves the error to a task, so a synchronous wait can return false to its caller before the
// error handler, which may destroy the connector, gets to run.
void Connector::PostPendingError() {
  pending_error_ = true;
  runner_->PostTask(FROM_HERE, base::BindOnce(&Connector::HandlePendingError,
                                              weak_factory_.GetWeakPtr()));
}

void Connector::HandleError() {
  if (error_)
    return;
  // Set before anything else, so a nested call, such as RaiseError() from the handler, returns at
  // once.
  error_ = true;
  pending_error_ = false;
  // The peer is gone or misbehaved: what it has not read is moot.
  endpoint_.DropOutgoing();
  // The returned handle is discarded, which closes the pipe before the error handler runs.
  Shutdown();
  if (connection_error_handler_)
    std::move(connection_error_handler_).Run();
  // `this` may be gone.
}

ScopedMessagePipeHandle Connector::Shutdown() {
  // The watcher goes before the pipe, because it still refers to the pipe's descriptor.
  watcher_.reset();
  incoming_queue_.clear();
  return endpoint_.Reset();
}

bool Connector::Accept(Message* message) {
  if (error_ || !endpoint_.is_valid())
    return false;
  // Both counts are taken before ToOutgoing() empties the message.
  const size_t num_bytes = message->data_num_bytes();
  const size_t num_handles = message->handles().size();
  switch (endpoint_.Send(ToOutgoing(message), num_bytes, num_handles)) {
    case internal::MessagePipeEndpoint::SendResult::kSent:
      return true;
    // The bytes and handles are gone from the message by now, so a caller that gets false here
    // cannot send the same message again.
    case internal::MessagePipeEndpoint::SendResult::kTooLarge:
    case internal::MessagePipeEndpoint::SendResult::kClosed:
      return false;
    case internal::MessagePipeEndpoint::SendResult::kQueued:
      break;
  }
  // Queued output needs the write watch. SINGLE_THREADED_SEND relies on the caller being on the
  // connector's sequence; other threads post UpdateWatch(), which asks the endpoint again whether
  // it has something to write.
  if (config_ == SINGLE_THREADED_SEND ||
      runner_->RunsTasksInCurrentSequence()) {
    // The watcher is only ever touched on the connector's sequence.
    if (watcher_) {
      int conditions = watcher_->conditions() | G_IO_OUT;
      watcher_->SetConditions(static_cast<GIOCondition>(conditions));
    }
  } else {
    runner_->PostTask(FROM_HERE, base::BindOnce(&Connector::UpdateWatch,
                                                weak_factory_.GetWeakPtr()));
  }
  return true;
}

void Connector::ReadLeftovers() {
  if (error_ || !endpoint_.is_valid())
    return;
  std::vector<internal::MessagePipeEndpoint::ReceivedMessage> left;
  std::string error;
  const bool ok = endpoint_.ReadLeftovers(&left, &error);
  FollowEndpoint();
  for (internal::MessagePipeEndpoint::ReceivedMessage& received : left) {
    Message message;
    if (ToMessage(std::move(received.bytes), std::move(received.fds),
                  &message) != ReadOutcome::kMessage) {
      PostPendingError();
      return;
    }
    incoming_queue_.push_back(std::move(message));
  }
  if (!ok) {
    NoteBadMessage(error);
    PostPendingError();
    return;
  }
  // Messages in the queue have left the descriptor, so the watch will not signal them and a task
  // must. While paused this is left to ResumeIncomingMethodCallProcessing().
  if ((!incoming_queue_.empty() || endpoint_.peer_closed()) && !paused_)
    ScheduleReadTask();
  UpdateWatch();
}

void Connector::FlushOutgoingBlocking() {
  endpoint_.FlushBlocking();
}

std::deque<internal::OutgoingMessage> Connector::TakeIncomingQueue() {
  std::deque<internal::OutgoingMessage> queue;
  for (Message& message : incoming_queue_)
    queue.push_back(ToOutgoing(&message));
  incoming_queue_.clear();
  return queue;
}

void Connector::CloseMessagePipe() {
  // Sends the peer refused belong after a switch it may have left behind.
  if (endpoint_.sends_blocked())
    ReadLeftovers();
  watcher_.reset();
  incoming_queue_.clear();
  endpoint_.Close();
}

ScopedMessagePipeHandle Connector::PassMessagePipe() {
  // Must come before TakeIncomingQueue(), since it can add messages to the queue that is handed
  // over.
  if (endpoint_.sends_blocked())
    ReadLeftovers();
  watcher_.reset();
  return endpoint_.PassPipe(TakeIncomingQueue());
}

void Connector::RaiseError() {
  HandleError();
}

void Connector::PauseIncomingMethodCallProcessing() {
  paused_ = true;
  UpdateWatch();
}

void Connector::ResumeIncomingMethodCallProcessing() {
  if (!paused_)
    return;
  paused_ = false;
  // Neither a queued message nor a close already noted would wake the read watch, so these need a
  // task; anything still in the pipe is left to UpdateWatch().
  if (!incoming_queue_.empty() || endpoint_.peer_closed())
    ScheduleReadTask();
  UpdateWatch();
}

bool Connector::WaitForIncomingMessage() {
  if (error_ || !endpoint_.is_valid())
    return false;
  Message message;
  if (!incoming_queue_.empty()) {
    message = std::move(incoming_queue_.front());
    incoming_queue_.pop_front();
  } else {
    for (;;) {
      // The close is left to the read task, so the error handler does not run inside this call.
      if (endpoint_.peer_closed()) {
        ScheduleReadTask();
        return false;
      }
      const ReadOutcome outcome = ReadOne(&message);
      if (outcome == ReadOutcome::kMessage)
        break;
      if (outcome == ReadOutcome::kClosed)
        continue;
      if (outcome == ReadOutcome::kBad) {
        PostPendingError();
        return false;
      }
      BlockUntilReadable();
    }
  }
  // False here can also mean that a message did arrive, but its receiver rejected it or closed or
  // destroyed the connector.
  return Dispatch(&message);
}

bool Connector::SyncWaitForResponse(uint64_t request_id, Message* response) {
  return SyncWaitForMessage(
      base::BindRepeating(
          [](uint64_t request_id, const Message& message) {
            // Both tests are needed: while waiting for response 7, a request that happens to carry
            // number 7 is queued and not taken for the answer.
            return message.has_flag(kMessageIsResponse) &&
                   message.request_id() == request_id;
          },
          request_id),
      MessagePredicate(), response);
}

bool Connector::SyncWaitForMessage(const MessagePredicate& matches,
                                   const MessagePredicate& stop,
                                   Message* out) {
  // An earlier wait may already have read the wanted message. Matching is tested before stopping,
  // so a message that satisfies both predicates is taken.
  for (auto it = incoming_queue_.begin(); it != incoming_queue_.end(); ++it) {
    if (matches.Run(*it)) {
      *out = std::move(*it);
      incoming_queue_.erase(it);
      return true;
    }
    if (stop && stop.Run(*it))
      return false;
  }
  if (error_ || !endpoint_.is_valid())
    return false;

  for (;;) {
    if (endpoint_.peer_closed()) {
      // Whatever was queued is dispatched, then the close is reported.
      ScheduleReadTask();
      return false;
    }
    Message message;
    const ReadOutcome outcome = ReadOne(&message);
    if (outcome == ReadOutcome::kMessage) {
      if (matches.Run(message)) {
        *out = std::move(message);
        // If A and B were read before the match, they now sit in the queue where the watch cannot
        // see them, so a task is posted to dispatch them in that order.
        if (!incoming_queue_.empty() && !paused_)
          ScheduleReadTask();
        return true;
      }
      // Evaluated before the message is moved into the queue, where it keeps its place whether or
      // not the wait ends.
      const bool stopped = stop && stop.Run(message);
      incoming_queue_.push_back(std::move(message));
      if (stopped) {
        if (!paused_)
          ScheduleReadTask();
        return false;
      }
      continue;
    }
    if (outcome == ReadOutcome::kClosed)
      continue;
    if (outcome == ReadOutcome::kBad) {
      PostPendingError();
      return false;
    }
    BlockUntilReadable();
  }
}

}  // namespace mojo
