#include "mojo/public/cpp/system/lib/message_pipe_relay.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {
namespace internal {

namespace {

// The process's running relays, for a process about to exit: what they
// hold is lost with them.
struct RelayRegistry {
  RelayRegistry() : wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  std::mutex lock;
  std::condition_variable changed;
  // Relays that have not yet read what their pipes held when the exit was
  // asked for.
  int undrained = 0;
  // Relays with messages queued either way.
  int busy = 0;
  // What any relay wrote, in messages and parts of them; a wait gives up
  // when this stands still.
  uint64_t delivered = 0;
  std::atomic<bool> exit_requested{false};
  // Readable once the exit was asked for; every relay polls it.
  const int wake_fd;
};

RelayRegistry& GetRelayRegistry() {
  static base::NoDestructor<RelayRegistry> registry;
  return *registry;
}

// A relay's entry in the registry, from its construction to its end.
class RelayRegistration {
 public:
  RelayRegistration() {
    RelayRegistry& registry = GetRelayRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    ++registry.undrained;
  }
  RelayRegistration(const RelayRegistration&) = delete;
  RelayRegistration& operator=(const RelayRegistration&) = delete;
  ~RelayRegistration() {
    MarkDrained();
    SetBusy(false);
  }

  void MarkDrained() {
    if (drained_)
      return;
    drained_ = true;
    Update([](RelayRegistry& registry) { --registry.undrained; });
  }

  void SetBusy(bool busy) {
    if (busy == busy_)
      return;
    busy_ = busy;
    Update([busy](RelayRegistry& registry) { registry.busy += busy ? 1 : -1; });
  }

  void AddDelivered(uint64_t count) {
    if (count)
      Update([count](RelayRegistry& registry) { registry.delivered += count; });
  }

  bool drained() const { return drained_; }

 private:
  template <typename Change>
  static void Update(Change change) {
    RelayRegistry& registry = GetRelayRegistry();
    {
      std::lock_guard<std::mutex> guard(registry.lock);
      change(registry);
    }
    registry.changed.notify_all();
  }

  bool drained_ = false;
  bool busy_ = false;
};

// One pipe end of a relay: what is read from it goes into the other side's
// queue, and its own queue is written into it.
struct RelaySide {
  base::ScopedFD fd;
  MessageReader reader;
  std::deque<OutgoingMessage> queue;
  // End of stream, or data that cannot be read on.
  bool read_done = false;
  // The process at the far end of this pipe is gone.
  bool write_dead = false;
};

class Relay : public base::PlatformThread::Delegate {
 public:
  Relay(RelaySide pipe, RelaySide owner, bool hand_over)
      : hand_over_(hand_over) {
    sides_[0] = std::move(pipe);
    sides_[1] = std::move(owner);
    for (RelaySide& side : sides_)
      side.reader.set_accept_control(hand_over_);
  }

  RelaySide& side(int i) { return sides_[i]; }

  // Nothing goes into the relayed pipe until `gate` (written with its own
  // queue first) has closed.
  void SetGate(base::ScopedFD fd, std::deque<OutgoingMessage> queue) {
    gate_.fd = std::move(fd);
    gate_.queue = std::move(queue);
    gate_.reader.set_accept_control(true);
  }

  void ThreadMain() override {
    base::PlatformThread::SetName("PipeRelay");
    Run();
    delete this;
  }

 private:
  // Returns how far it got: one for each message written whole, and one
  // for part of a large one.
  static uint64_t Flush(RelaySide& side) {
    uint64_t progress = 0;
    while (!side.write_dead && !side.queue.empty()) {
      OutgoingMessage& front = side.queue.front();
      const size_t before = front.bytes_sent();
      switch (front.Send(side.fd.get())) {
        case OutgoingMessage::Result::kDone:
          side.queue.pop_front();
          ++progress;
          break;
        case OutgoingMessage::Result::kWouldBlock:
          return progress + (front.bytes_sent() != before ? 1 : 0);
        case OutgoingMessage::Result::kPeerClosed:
        case OutgoingMessage::Result::kError:
          side.write_dead = true;
          side.queue.clear();
          return progress;
      }
    }
    return progress;
  }

  // Everything side `i` holds now goes to the other side, or is dropped
  // when nobody is left to read it.
  void Drain(int i) {
    RelaySide& from = sides_[i];
    RelaySide& to = sides_[1 - i];
    // Once offered, the relayed pipe is the owner's to read.
    while (!from.read_done && !(i == 0 && offered_)) {
      std::vector<uint8_t> bytes;
      std::vector<base::ScopedFD> fds;
      std::string error;
      switch (from.reader.Read(from.fd.get(), &bytes, &fds, &error)) {
        case MessageReader::Result::kMessage:
          if (!to.write_dead)
            to.queue.emplace_back(std::move(bytes), std::move(fds));
          break;
        case MessageReader::Result::kControl: {
          const auto kind = static_cast<ControlKind>(bytes[0]);
          if (i == 1 && kind == ControlKind::kMarker && offered_) {
            // The owner sends nothing more this way.
            from.read_done = true;
            return;
          }
          // Another relay's switch on its way to the owner, or the owner's
          // marker on its way back to it: passed on as they are. A relay
          // that passed a switch on is taken down by that one's close.
          if (i == 0 && kind == ControlKind::kSwitch)
            passed_switch_ = true;
          if (!to.write_dead)
            to.queue.push_back(OutgoingMessage::Control(kind, std::move(fds)));
          break;
        }
        case MessageReader::Result::kWouldBlock:
          return;
        case MessageReader::Result::kPeerClosed:
          from.read_done = true;
          return;
        case MessageReader::Result::kError:
          LOG(ERROR) << "relayed message pipe: " << error;
          from.read_done = true;
          return;
      }
    }
  }

  // Once one side sends no more and all it sent is delivered (or cannot
  // be), closing both ends tells each owner what a direct pipe would.
  static bool Finished(const RelaySide& from, const RelaySide& to) {
    return from.read_done && (to.queue.empty() || to.write_dead);
  }

  bool GateOpen() const { return gate_.fd.is_valid(); }

  // Reads the gate for its close; nothing else comes that way.
  void DrainGate() {
    for (;;) {
      std::vector<uint8_t> bytes;
      std::vector<base::ScopedFD> fds;
      std::string error;
      const MessageReader::Result result =
          gate_.reader.Read(gate_.fd.get(), &bytes, &fds, &error);
      if (result == MessageReader::Result::kWouldBlock)
        return;
      if (result == MessageReader::Result::kPeerClosed ||
          result == MessageReader::Result::kError) {
        if (!gate_.queue.empty()) {
          LOG(ERROR) << "relayed message pipe: a relay ended before reading "
                        "all sent through it";
        }
        gate_ = RelaySide();
        return;
      }
    }
  }

  // Hands the relayed pipe over once nothing waits either way.
  bool MaybeOffer() {
    RelaySide& pipe = sides_[0];
    RelaySide& owner = sides_[1];
    if (!hand_over_ || offered_ || passed_switch_ || GateOpen() ||
        pipe.read_done || pipe.reader.has_partial_message() ||
        !pipe.queue.empty() || !owner.queue.empty() || owner.write_dead ||
        owner.read_done) {
      return false;
    }
    const int copy = fcntl(pipe.fd.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
      return false;
    std::vector<base::ScopedFD> fds;
    fds.emplace_back(copy);
    owner.queue.push_back(
        OutgoingMessage::Control(ControlKind::kSwitch, std::move(fds)));
    offered_ = true;
    return true;
  }

  void Run() {
    RelayRegistry& registry = GetRelayRegistry();
    for (;;) {
      if (!registration_.drained() && registry.exit_requested.load()) {
        // The process is about to exit: everything the pipes hold now is
        // taken in, whatever waits the other way, to be written out before
        // the exit.
        Drain(0);
        Drain(1);
        // Busy first: a waiter must never see this relay as neither.
        registration_.SetBusy(Busy());
        registration_.MarkDrained();
      }
      uint64_t progress = 0;
      if (GateOpen())
        progress += Flush(gate_);
      else
        progress += Flush(sides_[0]);
      progress += Flush(sides_[1]);
      if (MaybeOffer())
        progress += Flush(sides_[1]);
      registration_.AddDelivered(progress);
      registration_.SetBusy(Busy());
      if (Finished(sides_[0], sides_[1]) || Finished(sides_[1], sides_[0])) {
        if (!GateOpen())
          return;
      }
      struct pollfd fds[4];
      for (int i = 0; i < 2; ++i) {
        const RelaySide& side = sides_[i];
        short events = 0;
        const bool readable = !side.read_done && !(i == 0 && offered_);
        // A side is read only while the other way is clear, so that a slow
        // reader holds its sender back through the pipes rather than
        // through this process's memory.
        if (readable && sides_[1 - i].queue.empty())
          events |= POLLIN;
        if (!side.write_dead && !side.queue.empty() && !(i == 0 && GateOpen()))
          events |= POLLOUT;
        // Also watched while not read, for its hang-up.
        const bool watched = events != 0 || readable;
        fds[i] = {watched ? side.fd.get() : -1, events, 0};
      }
      fds[2] = {registration_.drained() ? -1 : registry.wake_fd, POLLIN, 0};
      fds[3] = {
          GateOpen() ? gate_.fd.get() : -1,
          static_cast<short>(POLLIN | (gate_.queue.empty() ? 0 : POLLOUT)), 0};
      if (poll(fds, 4, -1) < 0) {
        if (errno == EINTR)
          continue;
        PLOG(ERROR) << "relayed message pipe: poll failed: " << strerror(errno);
        return;
      }
      for (int i = 0; i < 2; ++i) {
        // A hang-up is read at once, whatever waits the other way: what the
        // peer sent before it went is finite, and the end is all that is
        // left to learn.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
          Drain(i);
      }
      if (fds[3].revents & (POLLIN | POLLHUP | POLLERR))
        DrainGate();
    }
  }

  // What an exit waits for. Whether the owner read the offer (a syscall)
  // matters only once an exit is under way.
  bool Busy() const {
    return !sides_[0].queue.empty() || !sides_[1].queue.empty() || GateOpen() ||
           (GetRelayRegistry().exit_requested.load() && AwaitingMarker());
  }

  // An owner that has read the switch answers at once: what it sent before
  // the marker still goes through here. One that has not read it is not
  // waited for; it finds the switch behind the relay's end on its own.
  bool AwaitingMarker() const {
    if (!offered_ || sides_[1].read_done || !sides_[1].queue.empty())
      return false;
    int unread = 0;
    return ioctl(sides_[1].fd.get(), SIOCOUTQ, &unread) == 0 && unread == 0;
  }

  // Whether the pipe may be handed over: control frames are taken and the
  // pipe is offered to the owner once nothing waits.
  const bool hand_over_;
  RelaySide sides_[2];
  // The owner's previous relay, while it finishes (see SetGate).
  RelaySide gate_;
  bool offered_ = false;
  bool passed_switch_ = false;
  RelayRegistration registration_;
};

// Starts `relay`'s thread; on failure gives the relay back.
bool StartRelayThread(std::unique_ptr<Relay>* relay) {
  if (!base::PlatformThread::CreateNonJoinable(0, relay->get()))
    return false;
  // The thread owns it now.
  relay->release();
  return true;
}

}  // namespace

base::ScopedFD StartMessagePipeRelay(base::ScopedFD* pipe,
                                     std::deque<OutgoingMessage>* to_pipe,
                                     std::deque<OutgoingMessage>* from_pipe,
                                     MessageReader* reader,
                                     bool hand_over) {
  base::ScopedFD relay_end;
  base::ScopedFD owner_end;
  if (!CreateMessagePipeDescriptors(&relay_end, &owner_end))
    return base::ScopedFD();
  RelaySide pipe_side;
  pipe_side.fd = std::move(*pipe);
  pipe_side.reader = std::move(*reader);
  pipe_side.queue = std::move(*to_pipe);
  RelaySide owner_side;
  owner_side.fd = std::move(relay_end);
  owner_side.queue = std::move(*from_pipe);
  auto relay = std::make_unique<Relay>(std::move(pipe_side),
                                       std::move(owner_side), hand_over);
  if (StartRelayThread(&relay))
    return owner_end;
  *pipe = std::move(relay->side(0).fd);
  *reader = std::move(relay->side(0).reader);
  *to_pipe = std::move(relay->side(0).queue);
  *from_pipe = std::move(relay->side(1).queue);
  return base::ScopedFD();
}

bool FlushAndCloseInBackground(base::ScopedFD pipe,
                               std::deque<OutgoingMessage> queue,
                               MessageReader reader,
                               bool hand_over) {
  RelaySide pipe_side;
  pipe_side.fd = std::move(pipe);
  // Reading on from a fresh start in the middle of a message would look
  // like malformed data and end the writing early.
  pipe_side.reader = std::move(reader);
  pipe_side.queue = std::move(queue);
  // Nobody takes over: what the peer still sends is dropped.
  RelaySide owner_side;
  owner_side.read_done = true;
  owner_side.write_dead = true;
  auto relay = std::make_unique<Relay>(std::move(pipe_side),
                                       std::move(owner_side), hand_over);
  return StartRelayThread(&relay);
}

bool FinishSwitchThroughRelay(base::ScopedFD relay_pipe,
                              std::deque<OutgoingMessage> to_relay,
                              base::ScopedFD relayed,
                              std::deque<OutgoingMessage> to_relayed,
                              std::deque<OutgoingMessage>* to_owner,
                              base::ScopedFD* handed_on) {
  RelaySide pipe_side;
  pipe_side.fd = std::move(relayed);
  pipe_side.queue = std::move(to_relayed);
  RelaySide owner_side;
  base::ScopedFD owner_end;
  if (handed_on) {
    base::ScopedFD relay_end;
    if (!CreateMessagePipeDescriptors(&relay_end, &owner_end))
      return false;
    owner_side.fd = std::move(relay_end);
    owner_side.queue = std::move(*to_owner);
  } else {
    // Nobody takes over: what the peer still sends is dropped.
    owner_side.read_done = true;
    owner_side.write_dead = true;
  }
  // Only the pipes of message ports are switched.
  auto relay =
      std::make_unique<Relay>(std::move(pipe_side), std::move(owner_side),
                              /*hand_over=*/true);
  relay->SetGate(std::move(relay_pipe), std::move(to_relay));
  if (!StartRelayThread(&relay))
    return false;
  if (handed_on)
    *handed_on = std::move(owner_end);
  return true;
}

}  // namespace internal

bool DeliverRelayedMessagesBeforeExit(base::TimeDelta stall_limit) {
  internal::RelayRegistry& registry = internal::GetRelayRegistry();
  registry.exit_requested = true;
  if (registry.wake_fd >= 0) {
    const uint64_t one = 1;
    // Stays readable: every relay sees it.
    (void)!write(registry.wake_fd, &one, sizeof(one));
  }
  std::unique_lock<std::mutex> guard(registry.lock);
  uint64_t delivered = registry.delivered;
  base::TimeTicks last_progress = base::TimeTicks::Now();
  for (;;) {
    if (registry.undrained == 0 && registry.busy == 0)
      return true;
    registry.changed.wait_for(guard, std::chrono::milliseconds(100));
    const base::TimeTicks now = base::TimeTicks::Now();
    if (registry.delivered != delivered) {
      delivered = registry.delivered;
      last_progress = now;
    } else if (now - last_progress >= stall_limit) {
      LOG(ERROR) << "messages of handed-on or closed pipes are lost at exit: "
                    "their peers read nothing for "
                 << stall_limit.InSeconds() << " s";
      return false;
    }
  }
}

}  // namespace mojo
