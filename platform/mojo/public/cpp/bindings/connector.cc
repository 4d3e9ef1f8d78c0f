#include "mojo/public/cpp/bindings/connector.h"

#include <poll.h>

#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/thread_loop_state.h"
#include "mojo/public/cpp/bindings/lib/validation_errors.h"
#include "mojo/public/cpp/system/lib/fd_watcher.h"
#include "mojo/public/cpp/system/lib/message_pipe_relay.h"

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
                     const char* interface_name)
    : config_(config),
      runner_(runner ? std::move(runner)
                     : base::SequencedTaskRunner::GetCurrentDefault()),
      interface_name_(interface_name),
      handle_(std::move(message_pipe)) {
  CHECK(runner_) << "a Connector needs a task runner";
  reader_.set_accept_control(true);
  if (!handle_.is_valid())
    return;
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
  std::lock_guard<std::mutex> guard(write_lock_);
  return handle_.is_valid();
}

void Connector::StartWatching() {
  if (watcher_ || !handle_.is_valid())
    return;
  watcher_ = std::make_unique<internal::FdWatcher>(
      handle_.get().value(),
      base::BindRepeating(&Connector::OnFdReady, base::Unretained(this)));
  UpdateWatch();
}

void Connector::UpdateWatch() {
  if (!watcher_)
    return;
  bool want_write;
  bool switching;
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    want_write = handle_.is_valid() && !outgoing_.empty() && !send_blocked_;
    switching = switch_pending();
  }
  // A switch under way is finished even while paused: only the relay's end
  // can come.
  const bool want_read = (!paused_ || switching) && !error_ &&
                         !peer_closed_ && !read_task_posted_ &&
                         handle_.is_valid();
  int conditions = 0;
  if (want_read)
    conditions |= G_IO_IN;
  if (want_write)
    conditions |= G_IO_OUT;
  watcher_->SetConditions(static_cast<GIOCondition>(conditions));
}

void Connector::OnFdReady(GIOCondition condition) {
  if (condition & (G_IO_OUT | G_IO_HUP | G_IO_ERR)) {
    std::lock_guard<std::mutex> guard(write_lock_);
    FlushOutgoingLocked();
  }
  if ((condition & (G_IO_IN | G_IO_HUP | G_IO_ERR)) && paused_ &&
      switch_pending()) {
    Message message;
    if (ReadOne(&message, /*stop_at_switch=*/true) == ReadOutcome::kBad) {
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
      return;
    }
    if (dispatch_when_readable_ && !read_task_posted_ &&
        CanDispatchOutsideTask()) {
      // The watch stays armed: toggling it costs the loop a wake-up.
      ++g_direct_dispatch_depth;
      const bool alive = ReadAndDispatch();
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
  return g_direct_dispatch_depth == 0 && state.CanRunNonNestableTasks() &&
         !state.ShouldYield();
}

void Connector::ScheduleReadTask() {
  if (read_task_posted_ || error_)
    return;
  read_task_posted_ = true;
  runner_->PostTask(FROM_HERE, base::BindOnce(&Connector::ReadAndDispatchTask,
                                              weak_factory_.GetWeakPtr()));
  UpdateWatch();
}

void Connector::ReadAndDispatchTask() {
  read_task_posted_ = false;
  ReadAndDispatch();
}

bool Connector::ReadAndDispatch() {
  for (int i = 0; i < kMaxMessagesPerTask; ++i) {
    if (paused_ || error_ || !handle_.is_valid())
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
    base::WeakPtr<Connector> self = weak_factory_.GetWeakPtr();
    if (!Dispatch(&message))
      return static_cast<bool>(self);
  }
  // Out of budget, or stopped by a pause.
  if (!paused_ && !error_ && handle_.is_valid())
    ScheduleReadTask();
  else
    UpdateWatch();
  return true;
}

bool Connector::DispatchAllReadable() {
  while (!paused_ && !error_ && handle_.is_valid()) {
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
  if (!incoming_queue_.empty()) {
    *message = std::move(incoming_queue_.front());
    incoming_queue_.pop_front();
    return ReadOutcome::kMessage;
  }
  if (peer_closed_)
    return ReadOutcome::kClosed;
  return ReadOne(message);
}

Connector::ReadOutcome Connector::ReadOne(Message* message,
                                          bool stop_at_switch) {
  std::vector<uint8_t> bytes;
  std::vector<base::ScopedFD> fds;
  std::string error;
  for (bool read = false; !read;) {
    switch (reader_.Read(handle_.get().value(), &bytes, &fds, &error)) {
      case internal::MessageReader::Result::kMessage:
        if (switch_pending()) {
          internal::ReportBadMessageToProcess(
              std::string("message after a switch on a pipe of ") +
              interface_name_);
          return ReadOutcome::kBad;
        }
        read = true;
        break;
      case internal::MessageReader::Result::kControl:
        if (!HandleControlFrame(std::move(bytes), std::move(fds))) {
          internal::ReportBadMessageToProcess(
              std::string("unexpected switch on a pipe of ") +
              interface_name_);
          return ReadOutcome::kBad;
        }
        bytes.clear();
        fds.clear();
        break;
      case internal::MessageReader::Result::kWouldBlock:
        return ReadOutcome::kNone;
      case internal::MessageReader::Result::kPeerClosed:
        if (switch_pending()) {
          CompleteSwitch();
          if (stop_at_switch)
            return ReadOutcome::kNone;
          break;
        }
        peer_closed_ = true;
        {
          // What waited for a peer that went is moot.
          std::lock_guard<std::mutex> guard(write_lock_);
          if (send_blocked_) {
            send_blocked_ = false;
            drop_writes_ = true;
            outgoing_.clear();
          }
        }
        return ReadOutcome::kClosed;
      case internal::MessageReader::Result::kError:
        internal::ReportBadMessageToProcess(
            std::string("malformed data on a pipe of ") + interface_name_ +
            ": " + error);
        return ReadOutcome::kBad;
    }
  }
  std::vector<ScopedHandle> handles;
  handles.reserve(fds.size());
  for (base::ScopedFD& fd : fds)
    handles.emplace_back(Handle(fd.release()));
  *message = Message::CreateFromReceivedData(std::move(bytes),
                                             std::move(handles), &error);
  if (message->IsNull()) {
    internal::ReportBadMessageToProcess(
        std::string("Validation failed for ") + interface_name_ + " [" +
        internal::ValidationErrorToString(
            internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID) +
        "] (" + error + ")");
    return ReadOutcome::kBad;
  }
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
  ++dispatch_depth_;
  {
    internal::MessageDispatchContext context(message);
    if (incoming_receiver_)
      accepted = incoming_receiver_->Accept(message);
  }
  if (!self)
    return false;
  --dispatch_depth_;
  if (!accepted && !message->bad_message_reported()) {
    message->NotifyBadMessage(std::string("message ") +
                              std::to_string(message->name()) +
                              " rejected by " + interface_name_);
  }
  if (pending_error_) {
    HandleError();
    return false;
  }
  return !error_ && handle_.is_valid();
}

void Connector::OnBadMessage(const std::string& error) {
  if (error_ || !is_valid())
    return;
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
  bool has_outgoing;
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    // A request waited on may still sit in the outgoing queue.
    FlushOutgoingLocked();
    has_outgoing = !outgoing_.empty();
  }
  internal::WaitForDescriptor(handle_.get().value(),
                              POLLIN | (has_outgoing ? POLLOUT : 0));
}

void Connector::PostPendingError() {
  pending_error_ = true;
  runner_->PostTask(FROM_HERE, base::BindOnce(&Connector::HandlePendingError,
                                              weak_factory_.GetWeakPtr()));
}

void Connector::HandleError() {
  if (error_)
    return;
  error_ = true;
  pending_error_ = false;
  // The peer is gone or misbehaved: what it has not read is moot.
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    outgoing_.clear();
  }
  Shutdown();
  if (connection_error_handler_)
    std::move(connection_error_handler_).Run();
  // `this` may be gone.
}

ScopedMessagePipeHandle Connector::Shutdown() {
  watcher_.reset();
  incoming_queue_.clear();
  std::lock_guard<std::mutex> guard(write_lock_);
  send_blocked_ = false;
  switch_pipe_.reset();
  after_switch_.clear();
  return std::move(handle_);
}

bool Connector::Accept(Message* message) {
  std::lock_guard<std::mutex> guard(write_lock_);
  if (error_ || !handle_.is_valid())
    return false;
  const size_t num_bytes = message->data_num_bytes();
  const size_t num_handles = message->handles().size();
  internal::OutgoingMessage outgoing = ToOutgoing(message);
  if (drop_writes_)
    return true;
  if (num_handles > internal::kMaxHandlesPerMessage ||
      num_bytes > internal::kMaxMessageBytes) {
    LOG(ERROR) << "message of " << num_bytes << " bytes and " << num_handles
               << " handles is too large for " << interface_name_
               << "; dropped";
    return false;
  }
  if (switch_pending()) {
    after_switch_.push_back(std::move(outgoing));
    return true;
  }
  if (send_blocked_) {
    outgoing_.push_back(std::move(outgoing));
    return true;
  }
  if (outgoing_.empty()) {
    switch (outgoing.Send(handle_.get().value())) {
      case internal::OutgoingMessage::Result::kDone:
        return true;
      case internal::OutgoingMessage::Result::kWouldBlock:
        break;
      case internal::OutgoingMessage::Result::kPeerClosed:
        outgoing_.push_back(std::move(outgoing));
        BlockSendsLocked();
        return true;
      case internal::OutgoingMessage::Result::kError:
        drop_writes_ = true;
        return true;
    }
  }
  outgoing_.push_back(std::move(outgoing));
  if (config_ == SINGLE_THREADED_SEND ||
      runner_->RunsTasksInCurrentSequence()) {
    // UpdateWatch takes the lock itself; the watcher is only touched here.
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

void Connector::FlushOutgoingLocked() {
  while (!send_blocked_ && !outgoing_.empty() && handle_.is_valid()) {
    switch (outgoing_.front().Send(handle_.get().value())) {
      case internal::OutgoingMessage::Result::kDone:
        outgoing_.pop_front();
        break;
      case internal::OutgoingMessage::Result::kWouldBlock:
        return;
      case internal::OutgoingMessage::Result::kPeerClosed:
        BlockSendsLocked();
        return;
      case internal::OutgoingMessage::Result::kError:
        drop_writes_ = true;
        outgoing_.clear();
        return;
    }
  }
}

void Connector::BlockSendsLocked() {
  if (send_blocked_)
    return;
  send_blocked_ = true;
  runner_->PostTask(FROM_HERE,
                    base::BindOnce(&Connector::ReadAheadAfterPeerGone,
                                   weak_factory_.GetWeakPtr()));
}

void Connector::ReadAheadAfterPeerGone() {
  if (error_ || !handle_.is_valid())
    return;
  // The peer is gone, so what it left is finite; only the relayed pipe, once
  // switched to, is not read ahead.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(write_lock_);
      if (!send_blocked_)
        break;
    }
    if (peer_closed_)
      break;
    Message message;
    const ReadOutcome outcome = ReadOne(&message, /*stop_at_switch=*/true);
    if (outcome == ReadOutcome::kMessage) {
      incoming_queue_.push_back(std::move(message));
      continue;
    }
    if (outcome == ReadOutcome::kBad) {
      PostPendingError();
      return;
    }
    break;
  }
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    if (send_blocked_ && !switch_pending()) {
      // The end, and no switch before it: as for any peer that went.
      send_blocked_ = false;
      drop_writes_ = true;
      outgoing_.clear();
    }
  }
  if ((!incoming_queue_.empty() || peer_closed_) && !paused_)
    ScheduleReadTask();
  UpdateWatch();
}

void Connector::FlushOutgoingBlocking() {
  std::lock_guard<std::mutex> guard(write_lock_);
  for (;;) {
    FlushOutgoingLocked();
    if (outgoing_.empty() || !handle_.is_valid())
      return;
    if (!(internal::WaitForDescriptor(handle_.get().value(), POLLOUT) &
          POLLOUT)) {
      outgoing_.clear();
      return;
    }
  }
}

ScopedMessagePipeHandle Connector::TakePipeAndQueue(
    std::deque<internal::OutgoingMessage>* queue) {
  watcher_.reset();
  std::lock_guard<std::mutex> guard(write_lock_);
  FlushOutgoingLocked();
  *queue = std::move(outgoing_);
  outgoing_.clear();
  return std::move(handle_);
}

bool Connector::HandleControlFrame(std::vector<uint8_t> bytes,
                                   std::vector<base::ScopedFD> fds) {
  const auto kind = static_cast<internal::ControlKind>(bytes[0]);
  if (kind != internal::ControlKind::kSwitch) {
    // Only relays take markers; anything else is from a newer peer.
    LOG(WARNING) << "control frame " << static_cast<int>(bytes[0])
                 << " ignored on a pipe of " << interface_name_;
    return true;
  }
  if (switch_pending() || fds.size() != 1)
    return false;
  std::lock_guard<std::mutex> guard(write_lock_);
  if (!drop_writes_) {
    // A relay already gone leaves it unsent; the switch ends at its close.
    outgoing_.push_back(
        internal::OutgoingMessage::Control(internal::ControlKind::kMarker, {}));
    FlushOutgoingLocked();
    if (!outgoing_.empty() && !send_blocked_ && watcher_) {
      watcher_->SetConditions(
          static_cast<GIOCondition>(watcher_->conditions() | G_IO_OUT));
    }
  }
  switch_pipe_ = std::move(fds[0]);
  return true;
}

void Connector::CompleteSwitch() {
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    // Sends the relay's end refused (it went, its process exiting) go into
    // the relayed pipe first; one it took part of is lost with it.
    std::deque<internal::OutgoingMessage> queue;
    for (internal::OutgoingMessage& message : outgoing_) {
      if (message.started()) {
        LOG(ERROR) << "a relay of a pipe of " << interface_name_
                   << " ended in the middle of a message sent through it";
      } else if (!message.is_control()) {
        queue.push_back(std::move(message));
      }
    }
    for (internal::OutgoingMessage& message : after_switch_)
      queue.push_back(std::move(message));
    handle_ = ScopedMessagePipeHandle(MessagePipeHandle(switch_pipe_.release()));
    outgoing_ = std::move(queue);
    after_switch_.clear();
    send_blocked_ = false;
    drop_writes_ = false;
    FlushOutgoingLocked();
  }
  reader_ = internal::MessageReader();
  reader_.set_accept_control(true);
  if (watcher_)
    watcher_->SetFd(handle_.get().value());
}

ScopedMessagePipeHandle Connector::FinishSwitchInBackground(bool pass_on) {
  watcher_.reset();
  base::ScopedFD relay_pipe;
  base::ScopedFD relayed;
  std::deque<internal::OutgoingMessage> to_relay;
  std::deque<internal::OutgoingMessage> to_relayed;
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    relay_pipe.reset(handle_.release().value());
    relayed = std::move(switch_pipe_);
    to_relay = std::move(outgoing_);
    outgoing_.clear();
    to_relayed = std::move(after_switch_);
    after_switch_.clear();
  }
  std::deque<internal::OutgoingMessage> to_owner = TakeIncomingQueue();
  base::ScopedFD handed_on;
  if (internal::FinishSwitchThroughRelay(
          std::move(relay_pipe), std::move(to_relay), std::move(relayed),
          std::move(to_relayed), pass_on ? &to_owner : nullptr,
          pass_on ? &handed_on : nullptr)) {
    return ScopedMessagePipeHandle(MessagePipeHandle(handed_on.release()));
  }
  LOG(ERROR) << "no thread left to finish handing over a pipe of "
             << interface_name_ << "; what was sent meanwhile is lost";
  return ScopedMessagePipeHandle();
}

std::deque<internal::OutgoingMessage> Connector::TakeIncomingQueue() {
  std::deque<internal::OutgoingMessage> queue;
  for (Message& message : incoming_queue_)
    queue.push_back(ToOutgoing(&message));
  incoming_queue_.clear();
  return queue;
}

bool Connector::SendsBlocked() const {
  std::lock_guard<std::mutex> guard(write_lock_);
  return send_blocked_;
}

void Connector::CloseMessagePipe() {
  // Sends the peer refused belong after a switch it may have left behind.
  if (SendsBlocked())
    ReadAheadAfterPeerGone();
  if (switch_pending()) {
    incoming_queue_.clear();
    FinishSwitchInBackground(false);
    return;
  }
  std::deque<internal::OutgoingMessage> queue;
  ScopedMessagePipeHandle pipe = TakePipeAndQueue(&queue);
  incoming_queue_.clear();
  if (!pipe.is_valid() || queue.empty())
    return;
  // A helper thread finishes writing, so closing never blocks the owner
  // (whose own thread might be the one that has to read them).
  if (!internal::FlushAndCloseInBackground(
          base::ScopedFD(pipe.release().value()), std::move(queue),
          std::move(reader_))) {
    LOG(ERROR) << "no thread left to finish writing to a closed pipe of "
               << interface_name_ << "; what it still had queued is lost";
  }
}

ScopedMessagePipeHandle Connector::PassMessagePipe() {
  if (SendsBlocked())
    ReadAheadAfterPeerGone();
  if (switch_pending())
    return FinishSwitchInBackground(true);
  std::deque<internal::OutgoingMessage> to_pipe;
  ScopedMessagePipeHandle pipe = TakePipeAndQueue(&to_pipe);
  std::deque<internal::OutgoingMessage> from_pipe = TakeIncomingQueue();
  if (!pipe.is_valid() ||
      (to_pipe.empty() && from_pipe.empty() && !reader_.has_partial_message()))
    return pipe;

  // The pipe cannot go as it is: the new owner would overtake what waits
  // for the peer, or would start reading in the middle of a message.
  base::ScopedFD fd(pipe.release().value());
  base::ScopedFD handed_on =
      internal::StartMessagePipeRelay(&fd, &to_pipe, &from_pipe, &reader_);
  if (handed_on.is_valid())
    return ScopedMessagePipeHandle(MessagePipeHandle(handed_on.release()));
  // Out of descriptors or threads: the pipe goes as it is, once the peer
  // has taken what waits for it.
  LOG(ERROR) << "cannot relay a pipe of " << interface_name_
             << " that is handed on; waiting for its peer to read";
  if (!from_pipe.empty() || reader_.has_partial_message()) {
    LOG(WARNING) << "messages read from a pipe of " << interface_name_
                 << " are dropped as the pipe is passed on";
  }
  {
    std::lock_guard<std::mutex> guard(write_lock_);
    handle_ = ScopedMessagePipeHandle(MessagePipeHandle(fd.release()));
    outgoing_ = std::move(to_pipe);
  }
  FlushOutgoingBlocking();
  return Shutdown();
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
  if (!incoming_queue_.empty() || peer_closed_)
    ScheduleReadTask();
  UpdateWatch();
}

bool Connector::WaitForIncomingMessage() {
  if (error_ || !handle_.is_valid())
    return false;
  Message message;
  if (!incoming_queue_.empty()) {
    message = std::move(incoming_queue_.front());
    incoming_queue_.pop_front();
  } else {
    for (;;) {
      if (peer_closed_) {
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
  return Dispatch(&message);
}

bool Connector::SyncWaitForResponse(uint64_t request_id, Message* response) {
  auto matches = [request_id](const Message& message) {
    return message.has_flag(kMessageIsResponse) &&
           message.request_id() == request_id;
  };
  for (auto it = incoming_queue_.begin(); it != incoming_queue_.end(); ++it) {
    if (matches(*it)) {
      *response = std::move(*it);
      incoming_queue_.erase(it);
      return true;
    }
  }
  if (error_ || !handle_.is_valid())
    return false;

  for (;;) {
    if (peer_closed_) {
      // Whatever was queued is dispatched, then the close is reported.
      ScheduleReadTask();
      return false;
    }
    Message message;
    const ReadOutcome outcome = ReadOne(&message);
    if (outcome == ReadOutcome::kMessage) {
      if (matches(message)) {
        *response = std::move(message);
        if (!incoming_queue_.empty() && !paused_)
          ScheduleReadTask();
        return true;
      }
      incoming_queue_.push_back(std::move(message));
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
