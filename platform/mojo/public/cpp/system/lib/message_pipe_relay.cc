#include "mojo/public/cpp/system/lib/message_pipe_relay.h"

#include <errno.h>
#include <poll.h>
#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/threading/platform_thread.h"

namespace mojo {
namespace internal {

namespace {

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
  Relay(RelaySide pipe, RelaySide owner) {
    sides_[0] = std::move(pipe);
    sides_[1] = std::move(owner);
  }

  RelaySide& side(int i) { return sides_[i]; }

  void ThreadMain() override {
    base::PlatformThread::SetName("PipeRelay");
    Run();
    delete this;
  }

 private:
  static void Flush(RelaySide& side) {
    while (!side.write_dead && !side.queue.empty()) {
      switch (side.queue.front().Send(side.fd.get())) {
        case OutgoingMessage::Result::kDone:
          side.queue.pop_front();
          break;
        case OutgoingMessage::Result::kWouldBlock:
          return;
        case OutgoingMessage::Result::kPeerClosed:
        case OutgoingMessage::Result::kError:
          side.write_dead = true;
          side.queue.clear();
          return;
      }
    }
  }

  // Everything `from` holds now goes to `to`, or is dropped when nobody is
  // left to read it.
  static void Drain(RelaySide& from, RelaySide& to) {
    while (!from.read_done) {
      std::vector<uint8_t> bytes;
      std::vector<base::ScopedFD> fds;
      std::string error;
      switch (from.reader.Read(from.fd.get(), &bytes, &fds, &error)) {
        case MessageReader::Result::kMessage:
          if (!to.write_dead)
            to.queue.emplace_back(std::move(bytes), std::move(fds));
          break;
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

  void Run() {
    for (;;) {
      for (RelaySide& side : sides_)
        Flush(side);
      if (Finished(sides_[0], sides_[1]) || Finished(sides_[1], sides_[0]))
        return;
      struct pollfd fds[2];
      for (int i = 0; i < 2; ++i) {
        const RelaySide& side = sides_[i];
        short events = 0;
        // A side is read only while the other way is clear, so that a slow
        // reader holds its sender back through the pipes rather than
        // through this process's memory.
        if (!side.read_done && sides_[1 - i].queue.empty())
          events |= POLLIN;
        if (!side.write_dead && !side.queue.empty())
          events |= POLLOUT;
        // Also watched while not read, for its hang-up.
        const bool watched = events != 0 || !side.read_done;
        fds[i] = {watched ? side.fd.get() : -1, events, 0};
      }
      if (poll(fds, 2, -1) < 0) {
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
          Drain(sides_[i], sides_[1 - i]);
      }
    }
  }

  RelaySide sides_[2];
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
                                     MessageReader* reader) {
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
  auto relay =
      std::make_unique<Relay>(std::move(pipe_side), std::move(owner_side));
  if (StartRelayThread(&relay))
    return owner_end;
  *pipe = std::move(relay->side(0).fd);
  *reader = std::move(relay->side(0).reader);
  *to_pipe = std::move(relay->side(0).queue);
  *from_pipe = std::move(relay->side(1).queue);
  return base::ScopedFD();
}

bool FlushAndCloseInBackground(base::ScopedFD pipe,
                               std::deque<OutgoingMessage> queue) {
  RelaySide pipe_side;
  pipe_side.fd = std::move(pipe);
  pipe_side.queue = std::move(queue);
  // Nobody takes over: what the peer still sends is dropped.
  RelaySide owner_side;
  owner_side.read_done = true;
  owner_side.write_dead = true;
  auto relay =
      std::make_unique<Relay>(std::move(pipe_side), std::move(owner_side));
  return StartRelayThread(&relay);
}

}  // namespace internal
}  // namespace mojo
