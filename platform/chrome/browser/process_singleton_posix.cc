#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/memory/ref_counted.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"
#include "base/threading/thread_restrictions.h"
#include "chrome/browser/process_singleton.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "mojo/public/cpp/system/lib/fd_watcher.h"

namespace {

constexpr char kLockName[] = "SingletonLock";
constexpr char kSocketName[] = "SingletonSocket";
constexpr char kCookieName[] = "SingletonCookie";
constexpr char kSocketDirTemplate[] = ".kestrune-singleton.XXXXXX";

constexpr char kStartToken[] = "START";
constexpr char kAckToken[] = "ACK";
constexpr char kShutdownToken[] = "SHUTDOWN";
// The sender reads at most this much of the answer.
constexpr size_t kMaxAnswerLength = 8;

// How long the sender waits for the holder's answer, which the holder
// gives only once its main loop runs.
constexpr base::TimeDelta kNotifyTimeout = base::Seconds(20);
// How long a holder gives one sender to deliver its notification.
constexpr base::TimeDelta kReadTimeout = base::Seconds(10);
// A lock whose socket does not answer is asked again this often, this many
// times: a new holder links its socket just after taking the lock.
constexpr base::TimeDelta kConnectRetryDelay = base::Milliseconds(50);
constexpr int kConnectAttempts = 20;

// The longest decimal field of a notification (argc, N).
constexpr size_t kMaxDecimalDigits = 10;

std::string HostName() {
  char host[256] = {};
  if (gethostname(host, sizeof(host) - 1) != 0)
    return std::string();
  return host;
}

// "<host>-<pid>"; the host may contain '-', the pid follows the last one.
bool ParseLockTarget(const std::string& target, std::string* host, int* pid) {
  const size_t dash = target.rfind('-');
  if (dash == std::string::npos || dash == 0)
    return false;
  *host = target.substr(0, dash);
  return base::StringToInt(target.substr(dash + 1), pid) && *pid > 0;
}

bool ReadLink(const base::FilePath& path, std::string* target) {
  base::FilePath link_target;
  if (!base::ReadSymbolicLink(path, &link_target))
    return false;
  *target = link_target.value();
  return true;
}

bool FillAddress(const base::FilePath& path, sockaddr_un* address) {
  if (path.value().size() >= sizeof(address->sun_path))
    return false;
  *address = {};
  address->sun_family = AF_UNIX;
  memcpy(address->sun_path, path.value().c_str(), path.value().size() + 1);
  return true;
}

// Whether the process at the other end of `fd` runs as this user.
bool PeerIsSameUser(int fd) {
  struct ucred credentials = {};
  socklen_t size = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
    return false;
  return credentials.uid == geteuid();
}

// Waits for `events` on `fd` until `deadline`.
bool WaitFor(int fd, short events, base::TimeTicks deadline) {
  while (true) {
    const base::TimeDelta left = deadline - base::TimeTicks::Now();
    if (left <= base::TimeDelta())
      return false;
    struct pollfd poll_fd = {fd, events, 0};
    const int result =
        poll(&poll_fd, 1, static_cast<int>(left.InMillisecondsRoundedUp()));
    if (result > 0)
      return true;
    if (result == 0 || errno != EINTR)
      return false;
  }
}

bool WriteAll(int fd, std::string_view data, base::TimeTicks deadline) {
  while (!data.empty()) {
    const ssize_t written =
        HANDLE_EINTR(send(fd, data.data(), data.size(), MSG_NOSIGNAL));
    if (written > 0) {
      data.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(fd, POLLOUT, deadline)) {
      continue;
    }
    return false;
  }
  return true;
}

// Up to `limit` bytes, until the peer closes its side or `deadline`.
std::optional<std::string> ReadAnswer(int fd,
                                      size_t limit,
                                      base::TimeTicks deadline) {
  std::string answer;
  char buffer[64];
  while (answer.size() < limit) {
    const ssize_t count = HANDLE_EINTR(
        read(fd, buffer, std::min(sizeof(buffer), limit - answer.size())));
    if (count > 0) {
      answer.append(buffer, static_cast<size_t>(count));
      continue;
    }
    if (count == 0)
      break;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(fd, POLLIN, deadline)) {
      continue;
    }
    return std::nullopt;
  }
  return answer;
}

// A notification as a log line can show it: cut short, with bytes that are
// not printable ASCII escaped, so that a hostile sender cannot write
// control sequences into the log.
std::string Printable(std::string_view message) {
  constexpr size_t kShown = 200;
  std::string shown;
  for (unsigned char c : message.substr(0, kShown)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown.push_back(kHex[c >> 4]);
      shown.push_back(kHex[c & 0xf]);
    }
  }
  if (message.size() > kShown)
    shown += "...";
  return shown;
}

// Reads a decimal field ending at the next NUL (or at the end of the
// message when `at_end_ok`), advancing past it.
bool ReadDecimal(std::string_view* rest, size_t* value, bool at_end_ok) {
  size_t end = rest->find('\0');
  if (end == std::string_view::npos) {
    if (!at_end_ok)
      return false;
    end = rest->size();
  }
  std::string_view digits = rest->substr(0, end);
  if (digits.empty() || digits.size() > kMaxDecimalDigits ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  uint64_t parsed = 0;
  for (char c : digits)
    parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
  *value = static_cast<size_t>(parsed);
  rest->remove_prefix(std::min(end + 1, rest->size()));
  return true;
}

}  // namespace

// Reads notifications on the IO thread. Owned by the singleton and by the
// tasks in flight; destroyed wherever the last reference goes, after
// Stop() has run on the IO thread.
class ProcessSingleton::LinuxWatcher
    : public base::RefCountedThreadSafe<ProcessSingleton::LinuxWatcher> {
 public:
  LinuxWatcher(base::WeakPtr<ProcessSingleton> singleton,
               scoped_refptr<base::SingleThreadTaskRunner> ui_task_runner)
      : singleton_(std::move(singleton)),
        ui_task_runner_(std::move(ui_task_runner)) {}
  LinuxWatcher(const LinuxWatcher&) = delete;
  LinuxWatcher& operator=(const LinuxWatcher&) = delete;

  // IO thread.
  void StartListening(int listen_fd) {
    listen_fd_.reset(listen_fd);
    listen_watcher_ = std::make_unique<mojo::internal::FdWatcher>(
        listen_fd, base::BindRepeating(&LinuxWatcher::OnListenReady,
                                       base::Unretained(this)));
    listen_watcher_->SetConditions(G_IO_IN);
  }

  // IO thread: no more notifications; the open ones are dropped.
  void Stop() {
    listen_watcher_.reset();
    listen_fd_.reset();
    readers_.clear();
  }

  // IO thread: the holder's answer to reader `id`.
  void HandleAnswer(int id, bool accepted) {
    auto it = readers_.find(id);
    if (it == readers_.end())
      return;
    if (!accepted) {
      LOG(WARNING) << "Not handling interprocess notification as browser is "
                      "shutting down";
    }
    const std::string_view answer = accepted ? kAckToken : kShutdownToken;
    // The answer fits the socket's buffer; a sender that does not read it
    // simply does not get it.
    (void)HANDLE_EINTR(
        send(it->second->fd.get(), answer.data(), answer.size(),
             MSG_NOSIGNAL | MSG_DONTWAIT));
    readers_.erase(it);
  }

 private:
  friend class base::RefCountedThreadSafe<LinuxWatcher>;

  struct Reader {
    base::ScopedFD fd;
    std::unique_ptr<mojo::internal::FdWatcher> watcher;
    std::string message;
    // Set once the whole notification is in and waits for its answer.
    bool complete = false;
  };

  ~LinuxWatcher() = default;

  void OnListenReady(GIOCondition) {
    while (true) {
      base::ScopedFD connection(HANDLE_EINTR(accept4(
          listen_fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)));
      if (!connection.is_valid())
        return;
      // Only this user's processes may tell this process anything.
      if (!PeerIsSameUser(connection.get())) {
        LOG(WARNING) << "Refused a notification from another user";
        continue;
      }
      if (readers_.size() >= kMaxPendingMessages) {
        LOG(WARNING) << "Too many notifications at once; one is dropped";
        continue;
      }
      const int id = ++last_reader_id_;
      auto reader = std::make_unique<Reader>();
      reader->fd = std::move(connection);
      reader->watcher = std::make_unique<mojo::internal::FdWatcher>(
          reader->fd.get(),
          base::BindRepeating(&LinuxWatcher::OnReaderReady,
                              base::Unretained(this), id));
      reader->watcher->SetConditions(G_IO_IN);
      readers_[id] = std::move(reader);
      content::GetIOThreadTaskRunner({})->PostDelayedTask(
          FROM_HERE,
          base::BindOnce(&LinuxWatcher::OnReadTimeout,
                         scoped_refptr<LinuxWatcher>(this), id),
          kReadTimeout);
    }
  }

  void OnReadTimeout(int id) {
    auto it = readers_.find(id);
    if (it != readers_.end() && !it->second->complete) {
      LOG(WARNING) << "A notification took too long to arrive; dropped";
      readers_.erase(it);
    }
  }

  void OnReaderReady(int id, GIOCondition) {
    auto it = readers_.find(id);
    if (it == readers_.end())
      return;
    Reader& reader = *it->second;
    char buffer[16 * 1024];
    while (true) {
      const ssize_t count =
          HANDLE_EINTR(read(reader.fd.get(), buffer, sizeof(buffer)));
      if (count > 0) {
        if (reader.message.size() + static_cast<size_t>(count) >
            kMaxMessageLength) {
          LOG(WARNING) << "A notification longer than " << kMaxMessageLength
                       << " bytes was dropped";
          readers_.erase(it);
          return;
        }
        reader.message.append(buffer, static_cast<size_t>(count));
        continue;
      }
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;  // More to come.
      break;  // The sender closed its side (or the socket failed).
    }
    reader.watcher->SetConditions(static_cast<GIOCondition>(0));

    std::vector<std::string> argv;
    base::FilePath current_directory;
    std::vector<uint8_t> additional_data;
    if (!ParseMessage(reader.message, &argv, &current_directory,
                      &additional_data)) {
      LOG(ERROR) << "Wrong message format: " << Printable(reader.message);
      readers_.erase(it);
      return;
    }
    reader.complete = true;
    reader.message.clear();
    ui_task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce(&ProcessSingleton::ProcessMessage, singleton_,
                       scoped_refptr<LinuxWatcher>(this), id, std::move(argv),
                       std::move(current_directory),
                       std::move(additional_data)));
  }

  const base::WeakPtr<ProcessSingleton> singleton_;
  const scoped_refptr<base::SingleThreadTaskRunner> ui_task_runner_;
  // IO thread only, from here on.
  base::ScopedFD listen_fd_;
  std::unique_ptr<mojo::internal::FdWatcher> listen_watcher_;
  std::map<int, std::unique_ptr<Reader>> readers_;
  int last_reader_id_ = 0;
};

ProcessSingleton::ProcessSingleton(const base::FilePath& user_data_dir,
                                   std::vector<uint8_t> additional_data,
                                   NotificationCallback notification_callback)
    : user_data_dir_(user_data_dir),
      additional_data_(std::move(additional_data)),
      notification_callback_(std::move(notification_callback)),
      lock_path_(user_data_dir.Append(kLockName)),
      socket_path_(user_data_dir.Append(kSocketName)),
      cookie_path_(user_data_dir.Append(kCookieName)) {}

ProcessSingleton::~ProcessSingleton() {
  weak_factory_.InvalidateWeakPtrs();
  if (watcher_) {
    // Without an IO thread nothing watches any more.
    content::GetIOThreadTaskRunner({})->PostTask(
        FROM_HERE, base::BindOnce(&LinuxWatcher::Stop, watcher_));
  }
  if (listen_fd_ >= 0)
    close(listen_fd_);
}

// static
std::string ProcessSingleton::BuildMessage(
    const base::FilePath& current_directory,
    const std::vector<std::string>& argv,
    const std::vector<uint8_t>& additional_data) {
  std::string message = kStartToken;
  message.push_back('\0');
  message += current_directory.value();
  message.push_back('\0');
  message += base::NumberToString(argv.size());
  for (const std::string& arg : argv) {
    message.push_back('\0');
    message += arg;
  }
  if (!additional_data.empty()) {
    message.push_back('\0');
    message += base::NumberToString(additional_data.size());
    message.push_back('\0');
    message.append(additional_data.begin(), additional_data.end());
  }
  return message;
}

// static
bool ProcessSingleton::ParseMessage(std::string_view message,
                                    std::vector<std::string>* argv,
                                    base::FilePath* current_directory,
                                    std::vector<uint8_t>* additional_data) {
  const std::string_view start = std::string_view(kStartToken, 5);
  if (message.size() < start.size() + 1 ||
      message.substr(0, start.size()) != start ||
      message[start.size()] != '\0') {
    return false;
  }
  std::string_view rest = message.substr(start.size() + 1);

  const size_t cwd_end = rest.find('\0');
  if (cwd_end == std::string_view::npos)
    return false;
  const std::string_view cwd = rest.substr(0, cwd_end);
  rest.remove_prefix(cwd_end + 1);

  size_t argc = 0;
  // A command line names at least its program; the NUL after the count is
  // the first argument's.
  if (!ReadDecimal(&rest, &argc, /*at_end_ok=*/false) || argc == 0 ||
      argc > kMaxArguments) {
    return false;
  }
  std::vector<std::string> args;
  std::vector<uint8_t> data;
  // Each argument takes at least its separator, so a count beyond what the
  // message holds is refused before anything is reserved for it.
  if (argc > rest.size() + 1)
    return false;
  args.reserve(argc);
  for (size_t i = 0; i < argc; ++i) {
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
      // Only the last argument may end the message.
      if (i + 1 != argc)
        return false;
      args.emplace_back(rest);
      rest = std::string_view();
      break;
    }
    args.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    if (i + 1 == argc) {
      // A separator after the last argument starts the additional data:
      // its length, a NUL and exactly that many bytes.
      size_t length = 0;
      if (!ReadDecimal(&rest, &length, /*at_end_ok=*/false) || length == 0 ||
          length != rest.size()) {
        return false;
      }
      data.assign(rest.begin(), rest.end());
      rest = std::string_view();
    }
  }
  *argv = std::move(args);
  *current_directory = base::FilePath(std::string(cwd));
  *additional_data = std::move(data);
  return true;
}

// static
bool ProcessSingleton::IsStaleLockTarget(const std::string& host, int pid) {
  if (host != HostName())
    return false;
  if (kill(pid, 0) != 0 && errno == ESRCH)
    return true;
  // A live process that took the id over is not an instance of this
  // program.
  base::FilePath self_exe;
  base::FilePath other_exe;
  if (!base::ReadSymbolicLink(base::FilePath("/proc/self/exe"), &self_exe) ||
      !base::ReadSymbolicLink(
          base::FilePath("/proc/" + base::NumberToString(pid) + "/exe"),
          &other_exe)) {
    // Another user's process, or one being torn down: not ours to judge.
    return false;
  }
  return self_exe != other_exe;
}

void ProcessSingleton::RemoveStaleLock(const std::string& lock_target) {
  // Only the lock that was found stale: a new holder may have come since.
  std::string current;
  if (!ReadLink(lock_path_, &current) || current != lock_target)
    return;
  std::string socket_target;
  if (ReadLink(socket_path_, &socket_target)) {
    // The dead holder's private directory, when it is one of ours.
    const base::FilePath socket_dir = base::FilePath(socket_target).DirName();
    struct stat info;
    if (socket_dir.BaseName().value().rfind(".kestrune-singleton.", 0) == 0 &&
        lstat(socket_dir.value().c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == geteuid()) {
      unlink(socket_dir.Append(kSocketName).value().c_str());
      unlink(socket_dir.Append(kCookieName).value().c_str());
      rmdir(socket_dir.value().c_str());
    }
  }
  unlink(lock_path_.value().c_str());
  unlink(socket_path_.value().c_str());
  unlink(cookie_path_.value().c_str());
}

ProcessSingleton::NotifyResult ProcessSingleton::NotifyOtherProcessWithTimeout(
    const std::vector<std::string>& argv,
    const base::FilePath& current_directory,
    base::TimeDelta timeout) {
  base::ScopedAllowBlocking allow_blocking;
  const base::TimeTicks deadline = base::TimeTicks::Now() + timeout;
  std::string last_lock_target;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (attempt > 0)
      base::PlatformThread::Sleep(kConnectRetryDelay);

    std::string lock_target;
    if (!ReadLink(lock_path_, &lock_target))
      return PROCESS_NONE;  // Nobody holds the lock.
    std::string host;
    int pid = 0;
    if (!ParseLockTarget(lock_target, &host, &pid)) {
      LOG(WARNING) << "Unreadable lock " << lock_path_ << "; taking it over";
      RemoveStaleLock(lock_target);
      return PROCESS_NONE;
    }
    if (host != HostName()) {
      LOG(ERROR) << "The profile appears to be in use by process " << pid
                 << " on host " << host;
      return PROFILE_IN_USE;
    }
    if (IsStaleLockTarget(host, pid)) {
      RemoveStaleLock(lock_target);
      return PROCESS_NONE;
    }
    last_lock_target = lock_target;

    // The socket and the cookie of this holder: its private directory
    // holds the same cookie as the user-data directory.
    std::string socket_target;
    std::string cookie;
    std::string socket_cookie;
    if (!ReadLink(socket_path_, &socket_target) ||
        !ReadLink(cookie_path_, &cookie) ||
        !ReadLink(base::FilePath(socket_target).DirName().Append(kCookieName),
                  &socket_cookie) ||
        cookie != socket_cookie) {
      continue;
    }
    sockaddr_un address;
    if (!FillAddress(base::FilePath(socket_target), &address))
      return LOCK_ERROR;
    base::ScopedFD socket(
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.is_valid())
      return LOCK_ERROR;
    int result = HANDLE_EINTR(connect(
        socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    if (result != 0 && errno == EAGAIN) {
      // The holder's queue is full; it drains once its loop runs.
      if (!WaitFor(socket.get(), POLLOUT, deadline))
        return PROFILE_IN_USE;
      int error = 0;
      socklen_t size = sizeof(error);
      getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size);
      result = error == 0 ? 0 : -1;
    }
    if (result != 0)
      continue;
    // Only a holder of this user hears this process's command line.
    if (!PeerIsSameUser(socket.get())) {
      LOG(ERROR) << "The singleton socket belongs to another user";
      return PROFILE_IN_USE;
    }
    const std::string message =
        BuildMessage(current_directory, argv, additional_data_);
    if (!WriteAll(socket.get(), message, deadline))
      return PROFILE_IN_USE;
    shutdown(socket.get(), SHUT_WR);
    std::optional<std::string> answer =
        ReadAnswer(socket.get(), kMaxAnswerLength, deadline);
    if (!answer)
      return PROFILE_IN_USE;
    if (*answer == kAckToken)
      return PROCESS_NOTIFIED;
    if (*answer == kShutdownToken)
      return PROCESS_NONE;  // Going away: try to take over.
    return PROFILE_IN_USE;
  }
  // A live holder whose socket never answered.
  LOG(ERROR) << "The instance holding " << lock_path_ << " (" << last_lock_target
             << ") does not answer";
  return PROFILE_IN_USE;
}

bool ProcessSingleton::Create() {
  base::ScopedAllowBlocking allow_blocking;

  base::FilePath temp_dir;
  if (!base::GetTempDir(&temp_dir))
    temp_dir = base::FilePath("/tmp");
  // A socket's path is short; a long temporary directory gives way to /tmp.
  if (temp_dir.value().size() + sizeof(kSocketDirTemplate) +
          sizeof(kSocketName) + 2 >
      sizeof(sockaddr_un::sun_path)) {
    temp_dir = base::FilePath("/tmp");
  }
  std::string dir_template = temp_dir.Append(kSocketDirTemplate).value();
  // mkdtemp makes it 0700: nobody else can reach the socket in it.
  if (!mkdtemp(dir_template.data())) {
    PLOG(ERROR) << "mkdtemp " << dir_template << ": "
                << base::safe_strerror(errno);
    return false;
  }
  const base::FilePath socket_dir(dir_template);
  const base::FilePath socket_target = socket_dir.Append(kSocketName);
  const std::string cookie = base::NumberToString(base::RandUint64());

  auto remove_dir = [&] {
    unlink(socket_target.value().c_str());
    unlink(socket_dir.Append(kCookieName).value().c_str());
    rmdir(socket_dir.value().c_str());
  };

  sockaddr_un address;
  base::ScopedFD listen_socket(
      ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listen_socket.is_valid() || !FillAddress(socket_target, &address) ||
      bind(listen_socket.get(), reinterpret_cast<sockaddr*>(&address),
           sizeof(address)) != 0 ||
      listen(listen_socket.get(), SOMAXCONN) != 0 ||
      symlink(cookie.c_str(), socket_dir.Append(kCookieName).value().c_str()) !=
          0) {
    PLOG(ERROR) << "Cannot set up the singleton socket in " << socket_dir
                << ": " << base::safe_strerror(errno);
    remove_dir();
    return false;
  }

  // Taking the lock is the one atomic step: whoever makes the link holds
  // it.
  const std::string lock_target =
      HostName() + "-" + base::NumberToString(getpid());
  if (symlink(lock_target.c_str(), lock_path_.value().c_str()) != 0) {
    if (errno != EEXIST) {
      PLOG(ERROR) << "Cannot create " << lock_path_ << ": "
                  << base::safe_strerror(errno);
    }
    remove_dir();
    return false;
  }
  // The links to this holder's socket replace any left by an earlier one.
  unlink(socket_path_.value().c_str());
  unlink(cookie_path_.value().c_str());
  if (symlink(socket_target.value().c_str(), socket_path_.value().c_str()) !=
          0 ||
      symlink(cookie.c_str(), cookie_path_.value().c_str()) != 0) {
    PLOG(ERROR) << "Cannot link the singleton socket into " << user_data_dir_
                << ": " << base::safe_strerror(errno);
    unlink(socket_path_.value().c_str());
    unlink(lock_path_.value().c_str());
    remove_dir();
    return false;
  }

  socket_dir_ = socket_dir;
  lock_target_ = lock_target;
  listen_fd_ = listen_socket.release();
  return true;
}

ProcessSingleton::NotifyResult ProcessSingleton::NotifyOtherProcessOrCreate() {
  return NotifyOtherProcessOrCreate(
      base::CommandLine::ForCurrentProcess()->argv());
}

ProcessSingleton::NotifyResult ProcessSingleton::NotifyOtherProcessOrCreate(
    const std::vector<std::string>& argv) {
  base::FilePath current_directory;
  base::GetCurrentDirectory(&current_directory);

  NotifyResult result =
      NotifyOtherProcessWithTimeout(argv, current_directory, kNotifyTimeout);
  if (result != PROCESS_NONE)
    return result;
  if (Create())
    return PROCESS_NONE;
  // Another instance took the lock at the same moment: it is the one to
  // tell.
  result =
      NotifyOtherProcessWithTimeout(argv, current_directory, kNotifyTimeout);
  if (result != PROCESS_NONE)
    return result;
  return LOCK_ERROR;
}

void ProcessSingleton::StartWatching() {
  if (listen_fd_ < 0 || watcher_)
    return;
  watcher_ = base::MakeRefCounted<LinuxWatcher>(
      weak_factory_.GetWeakPtr(), base::SingleThreadTaskRunner::GetCurrentDefault());
  const int listen_fd = listen_fd_;
  if (content::GetIOThreadTaskRunner({})->PostTask(
          FROM_HERE,
          base::BindOnce(&LinuxWatcher::StartListening, watcher_, listen_fd))) {
    listen_fd_ = -1;  // The watcher's now.
  } else {
    LOG(ERROR) << "No IO thread to watch for other instances on";
    watcher_.reset();
  }
}

// static
void ProcessSingleton::ProcessMessage(base::WeakPtr<ProcessSingleton> singleton,
                                      scoped_refptr<LinuxWatcher> watcher,
                                      int reader_id,
                                      std::vector<std::string> argv,
                                      base::FilePath current_directory,
                                      std::vector<uint8_t> additional_data) {
  // A singleton that is gone has given the lock up: the sender may take it.
  const bool accepted =
      singleton && singleton->notification_callback_.Run(
                       std::move(argv), std::move(current_directory),
                       std::move(additional_data));
  content::GetIOThreadTaskRunner({})->PostTask(
      FROM_HERE, base::BindOnce(&LinuxWatcher::HandleAnswer, watcher,
                                reader_id, accepted));
}

void ProcessSingleton::Cleanup() {
  base::ScopedAllowBlocking allow_blocking;
  if (watcher_) {
    content::GetIOThreadTaskRunner({})->PostTask(
        FROM_HERE, base::BindOnce(&LinuxWatcher::Stop, watcher_));
    watcher_.reset();
  }
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
  }
  if (lock_target_.empty())
    return;
  // The links are removed only while they are still this holder's.
  std::string target;
  if (ReadLink(lock_path_, &target) && target == lock_target_) {
    unlink(socket_path_.value().c_str());
    unlink(cookie_path_.value().c_str());
    unlink(lock_path_.value().c_str());
  }
  unlink(socket_dir_.Append(kSocketName).value().c_str());
  unlink(socket_dir_.Append(kCookieName).value().c_str());
  rmdir(socket_dir_.value().c_str());
  lock_target_.clear();
}
