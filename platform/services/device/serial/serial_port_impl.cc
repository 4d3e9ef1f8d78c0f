/*
 * Opens a serial device, sets up its terminal and moves bytes between it and two data pipes. The
 * port object answers interface calls and owns a Pump, whose thread runs a poll() loop over the
 * terminal, the pipes and an eventfd. Pipe ends, drain requests and the stop flag are handed to
 * that thread under a mutex, followed by a wake; drain answers return as posted tasks. The pump
 * only borrows the terminal's descriptor, so it has to be stopped before the descriptor is closed.
 */
#include "services/device/serial/serial_port_impl.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/sequenced_task_runner.h"

namespace device {

namespace {

// B0 stands for an unsupported rate: the match is exact, so 9600 gives B9600 and 9601 gives B0.
// Callers must test for it, since setting B0 on a terminal asks it to hang up.
speed_t SpeedOf(uint32_t bitrate) {
  switch (bitrate) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return B0;
  }
}

// A write to a pipe whose reader is gone fails with EPIPE instead of
// raising SIGPIPE, which would end the browser.
void BlockSigPipeOnThisThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // The mask is per thread, and the SIGPIPE of a failed write goes to the thread that wrote, so
  // other threads keep their own handling.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Clears the signal that a write failing with EPIPE left pending. The zero timeout makes it return
// at once when there is none, and it relies on SIGPIPE being blocked on the calling thread.
void ConsumePendingSigPipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  const struct timespec no_wait = {0, 0};
  while (sigtimedwait(&set, nullptr, &no_wait) > 0) {
  }
}

}  // namespace

// Checks the options before touching the device, then changes the settings it reads back, so
// fields not named here keep their values.
bool ConfigureSerialPort(int fd, const mojom::SerialConnectionOptions& options) {
  const speed_t speed = SpeedOf(options.bitrate);
  if (speed == B0 || (options.data_bits != 7 && options.data_bits != 8) ||
      (options.stop_bits != 1 && options.stop_bits != 2))
    return false;
  struct termios config;
  if (tcgetattr(fd, &config) != 0)
    return false;
  cfmakeraw(&config);
  // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD turns
  // the receiver on.
  config.c_cflag |= CLOCAL | CREAD;
  // The device may still carry an earlier user's settings, so these bits are cleared and the lines
  // below only have to set some. Seven data bits, odd parity and two stop bits give CS7 | PARENB |
  // PARODD | CSTOPB.
  config.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  config.c_cflag |= options.data_bits == 7 ? CS7 : CS8;
  if (options.parity == mojom::SerialParity::kEven) {
    config.c_cflag |= PARENB;
  } else if (options.parity == mojom::SerialParity::kOdd) {
    config.c_cflag |= PARENB | PARODD;
  }
  if (options.stop_bits == 2) config.c_cflag |= CSTOPB;
  if (options.cts_flow_control) config.c_cflag |= CRTSCTS;
  // A non-blocking read returns what is there. Not VMIN 0: with it the
  // terminal polls readable while empty and a read returns 0, which would
  // look like the device hanging up.
  config.c_cc[VMIN] = 1;
  config.c_cc[VTIME] = 0;
  cfsetispeed(&config, speed);
  cfsetospeed(&config, speed);
  return tcsetattr(fd, TCSANOW, &config) == 0;
}

// The thread between the terminal and the pipes. Pipe ends come in from the
// UI thread under the lock; the thread owns them from then on.
class SerialPortImpl::Pump {
 public:
  // Needs a current task runner on the constructing thread, because drain answers are posted
  // there.
  explicit Pump(int tty)
      : tty_(tty),
        wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        reply_runner_(base::SequencedTaskRunner::GetCurrentDefault()) {
    // Started in the body and not in the initializer list: thread_ is declared before the mutex
    // and the hand-over fields, which Run() uses at once.
    thread_ = std::thread([this] { Run(); });
  }

  // Blocks until the thread has ended. The flag is set before the wake, so the loop finds it on
  // its next turn; bytes still in the buffers or pipes are not sent.
  ~Pump() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    Wake();
    thread_.join();
    if (wake_ >= 0) close(wake_);
  }

  // The flag, not the handle, marks a hand-over, so an invalid handle counts too and ends the
  // current reading. A second call before the thread looks replaces the first.
  void SetProducer(mojo::ScopedDataPipeProducerHandle producer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_producer_ = std::move(producer);
      has_incoming_producer_ = true;
    }
    Wake();
  }

  void SetConsumer(mojo::ScopedDataPipeConsumerHandle consumer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_consumer_ = std::move(consumer);
      has_incoming_consumer_ = true;
    }
    Wake();
  }

  // `done` runs on the UI thread once what the page wrote so far has left
  // for the device.
  void Drain(base::OnceClosure done) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      drains_.push_back(std::move(done));
    }
    Wake();
  }

 private:
  // An eventfd adds up what is written until it is read, so a wake sent before the thread reaches
  // poll() is not lost and several merge into one.
  void Wake() {
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof(one));
  }

  // Each turn takes over new work, answers drains if it can, polls for what the buffers allow and
  // then moves bytes. Each direction has one buffer whose [begin, end) range is still unsent, and
  // its source is polled only when that range is empty, so a slow receiver holds back its sender.
  // The pipes and buffers are locals that only this thread touches, without the lock.
  void Run() {
    BlockSigPipeOnThisThread();
    mojo::ScopedDataPipeProducerHandle producer;
    mojo::ScopedDataPipeConsumerHandle consumer;
    std::vector<uint8_t> rx(kBufferSize), tx(kBufferSize);
    size_t rx_begin = 0, rx_end = 0, tx_begin = 0, tx_end = 0;
    bool tty_readable = true, tty_writable = true;
    std::vector<base::OnceClosure> drains;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        if (has_incoming_producer_) {
          producer = std::move(incoming_producer_);
          has_incoming_producer_ = false;
          // Bytes read for the old pipe are dropped so that they do not turn up in the new one;
          // the other direction does the same below.
          rx_begin = rx_end = 0;
        }
        if (has_incoming_consumer_) {
          consumer = std::move(incoming_consumer_);
          has_incoming_consumer_ = false;
          tx_begin = tx_end = 0;
        }
        // Taken in the same locked pass as the pipes, so a drain asked for after StartWriting() is
        // judged against that new pipe.
        for (auto& drain : drains_) drains.push_back(std::move(drain));
        drains_.clear();
      }
      const int producer_fd = producer.is_valid() ? static_cast<int>(producer->value()) : -1;
      const int consumer_fd = consumer.is_valid() ? static_cast<int>(consumer->value()) : -1;
      // Pending drains are done once nothing written waits here or in the
      // terminal's output queue. Not tcdrain(): a device that holds its
      // flow control would block it, and the port could then not close.
      if (!drains.empty() && tx_begin == tx_end) {
        // A query that fails counts as empty, so it cannot hold up a drain. With 12 bytes still in
        // the pipe, `queued` is 12 and the drains wait for a later turn even though tx is empty.
        int queued = 0, unsent = 0;
        const bool pipe_empty =
            consumer_fd < 0 || ioctl(consumer_fd, FIONREAD, &queued) != 0 || queued == 0;
        const bool sent =
            !tty_writable || ioctl(tty_, TIOCOUTQ, &unsent) != 0 || unsent == 0;
        if (pipe_empty && sent) {
          for (auto& drain : drains) reply_runner_->PostTask(FROM_HERE, std::move(drain));
          drains.clear();
        }
      }
      struct pollfd fds[3];
      nfds_t count = 0;
      // The eventfd goes first so that it is fds[0] below; the other slots depend on the state and
      // are remembered by index.
      fds[count++] = {wake_, POLLIN, 0};
      short tty_events = 0;
      int producer_slot = -1, consumer_slot = -1;
      // Without a producer, or while rx holds unsent bytes, the terminal's input is left unread.
      if (producer_fd >= 0) {
        if (rx_begin < rx_end) {
          producer_slot = static_cast<int>(count);
          fds[count++] = {producer_fd, POLLOUT, 0};
        } else if (tty_readable) {
          tty_events |= POLLIN;
        }
      }
      if (consumer_fd >= 0) {
        if (tx_begin < tx_end) {
          if (tty_writable) tty_events |= POLLOUT;
        } else {
          consumer_slot = static_cast<int>(count);
          fds[count++] = {consumer_fd, POLLIN, 0};
        }
      }
      int tty_slot = -1;
      // Left out when nothing is wanted from the terminal: poll() reports POLLHUP and POLLERR even
      // for no requested events, and a hung-up terminal would make the loop spin.
      if (tty_events) {
        tty_slot = static_cast<int>(count);
        fds[count++] = {tty_, tty_events, 0};
      }
      // With drains waiting on data still on its way, look again soon.
      const int timeout = drains.empty() ? -1 : 10;
      if (poll(fds, count, timeout) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Reading sets the counter back to zero; otherwise the next poll() would return at once.
      if (fds[0].revents) {
        uint64_t value;
        (void)!read(wake_, &value, sizeof(value));
      }
      // Hang-up and error lead to a read as well, because its result tells whether bytes are left
      // or the device is gone.
      if (tty_slot >= 0 && (fds[tty_slot].revents & (POLLIN | POLLHUP | POLLERR)) &&
          (tty_events & POLLIN)) {
        const ssize_t got = read(tty_, rx.data(), rx.size());
        if (got > 0) {
          rx_begin = 0;
          rx_end = static_cast<size_t>(got);
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          // The device is gone (or hung up): the page's reading ends.
          tty_readable = false;
          producer.reset();
        }
      }
      if (producer_slot >= 0 && fds[producer_slot].revents) {
        // May take only part: of 4096 bytes with 1000 taken, rx_begin becomes 1000 and the next
        // turn offers the other 3096.
        const ssize_t put = write(producer_fd, rx.data() + rx_begin, rx_end - rx_begin);
        if (put > 0) {
          rx_begin += static_cast<size_t>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
          // The page stopped reading: what the device sends now is dropped.
          ConsumePendingSigPipe();
          producer.reset();
          rx_begin = rx_end = 0;
        }
      }
      if (consumer_slot >= 0 && fds[consumer_slot].revents) {
        const ssize_t got = read(consumer_fd, tx.data(), tx.size());
        if (got > 0) {
          tx_begin = 0;
          tx_end = static_cast<size_t>(got);
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          // The writing end closed, or reading failed. Nothing is lost from tx, as the pipe is
          // polled only while tx is empty, and a new consumer can still be handed in.
          consumer.reset();
        }
      }
      if (tty_slot >= 0 && (tty_events & POLLOUT) &&
          (fds[tty_slot].revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t put = write(tty_, tx.data() + tx_begin, tx_end - tx_begin);
        if (put > 0) {
          tx_begin += static_cast<size_t>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
          // Together with the reset and the emptied buffer, this lets waiting drains be answered
          // without asking the output queue.
          tty_writable = false;
          consumer.reset();
          tx_begin = tx_end = 0;
        }
      }
    }
    // Drains asked for while closing still get their answer.
    for (auto& drain : drains) reply_runner_->PostTask(FROM_HERE, std::move(drain));
    // Requests made after the loop's last hand-over are still in the shared list.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& drain : drains_) reply_runner_->PostTask(FROM_HERE, std::move(drain));
    drains_.clear();
  }

  static constexpr size_t kBufferSize = 64 * 1024;

  // Borrowed from the port object and not closed here.
  const int tty_;
  const int wake_;
  scoped_refptr<base::SequencedTaskRunner> reply_runner_;
  std::thread thread_;
  std::mutex mutex_;
  bool stop_ = false;
  mojo::ScopedDataPipeProducerHandle incoming_producer_;
  bool has_incoming_producer_ = false;
  mojo::ScopedDataPipeConsumerHandle incoming_consumer_;
  bool has_incoming_consumer_ = false;
  std::vector<base::OnceClosure> drains_;
};

// static
bool SerialPortImpl::Open(const base::FilePath& path,
                          const mojom::SerialConnectionOptions& options,
                          mojo::PendingReceiver<mojom::SerialPort> receiver) {
  if (!receiver.is_valid())
    return false;
  // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open()
  // from waiting for a carrier and the pump's reads and writes from blocking. O_CLOEXEC keeps the
  // descriptor out of programs started later.
  base::ScopedFD fd(open(path.value().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.is_valid()) {
    PLOG(WARNING) << "cannot open serial port " << path.value();
    return false;
  }
  // Returning here closes the descriptor and drops the receiver unbound.
  if (!ConfigureSerialPort(fd.get(), options))
    return false;
  // Owned by its pipe: it goes when the page's end closes.
  new SerialPortImpl(std::move(fd), std::move(receiver));
  return true;
}

SerialPortImpl::SerialPortImpl(base::ScopedFD fd,
                               mojo::PendingReceiver<mojom::SerialPort> receiver)
    : fd_(std::move(fd)), pump_(std::make_unique<Pump>(fd_.get())) {
  receiver_.Bind(std::move(receiver));
  receiver_.set_disconnect_handler(
      base::BindOnce([](SerialPortImpl* self) { delete self; }, base::Unretained(this)));
}

SerialPortImpl::~SerialPortImpl() {
  pump_.reset();
}

// After Close() there is no pump, and the pipe end goes away with the argument.
void SerialPortImpl::StartReading(mojo::ScopedDataPipeProducerHandle producer) {
  if (pump_) pump_->SetProducer(std::move(producer));
}

void SerialPortImpl::StartWriting(mojo::ScopedDataPipeConsumerHandle consumer) {
  if (pump_) pump_->SetConsumer(std::move(consumer));
}

void SerialPortImpl::GetControlSignals(GetControlSignalsCallback callback) {
  int status = 0;
  // Null is the answer for a closed port and for a device that cannot report its lines.
  if (!fd_.is_valid() || ioctl(fd_.get(), TIOCMGET, &status) != 0) {
    std::move(callback).Run(nullptr);
    return;
  }
  auto signals = std::make_unique<mojom::SerialPortControlSignals>();
  signals->dcd = status & TIOCM_CAR;
  signals->cts = status & TIOCM_CTS;
  signals->ri = status & TIOCM_RNG;
  signals->dsr = status & TIOCM_DSR;
  std::move(callback).Run(std::move(signals));
}

void SerialPortImpl::SetControlSignals(mojom::SerialHostControlSignalsPtr signals,
                                       SetControlSignalsCallback callback) {
  // A request that sets no has_ flag succeeds on an open port without touching the device.
  bool ok = fd_.is_valid() && signals;
  if (ok && (signals->has_dtr || signals->has_rts)) {
    int status = 0;
    // TIOCMSET writes all the lines at once, so their state is read first. With RTS on and only
    // DTR asked for, the result is both on, not DTR alone.
    ok = ioctl(fd_.get(), TIOCMGET, &status) == 0;
    if (ok) {
      if (signals->has_dtr) status = signals->dtr ? (status | TIOCM_DTR) : (status & ~TIOCM_DTR);
      if (signals->has_rts) status = signals->rts ? (status | TIOCM_RTS) : (status & ~TIOCM_RTS);
      ok = ioctl(fd_.get(), TIOCMSET, &status) == 0;
    }
  }
  // Break has its own ioctls and comes last, only if the lines were set; a failure here does not
  // undo them.
  if (ok && signals->has_brk)
    ok = ioctl(fd_.get(), signals->brk ? TIOCSBRK : TIOCCBRK, 0) == 0;
  std::move(callback).Run(ok);
}

void SerialPortImpl::Drain(DrainCallback callback) {
  // A closed port has nothing left to send, so the answer comes at once.
  if (!pump_) {
    std::move(callback).Run();
    return;
  }
  pump_->Drain(std::move(callback));
}

void SerialPortImpl::Close(CloseCallback callback) {
  // The thread is joined before the descriptor is closed; the other way round it could go on using
  // a number already given to another file. Drains still waiting are posted as the pump ends.
  pump_.reset();
  fd_.reset();
  // The object itself goes with the page's end of the interface.
  std::move(callback).Run();
}

}  // namespace device
