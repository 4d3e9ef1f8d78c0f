#ifndef CHROME_BROWSER_PROCESS_SINGLETON_H_
#define CHROME_BROWSER_PROCESS_SINGLETON_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/time/time.h"

// One running instance per user-data directory.
//
// The instance that holds the lock keeps three symbolic links in the
// user-data directory: "SingletonLock" names the holder ("<host>-<pid>"),
// "SingletonSocket" points to a listening local socket in a private (0700)
// directory of the holder under the temporary directory, and
// "SingletonCookie" holds a random value that the socket's directory holds
// too, so that a link left behind by an earlier holder is told apart from
// the live one. A later instance connects to the socket and sends one
// notification (its working directory, command line and additional data),
// then reads the holder's answer: "ACK" when it was taken, "SHUTDOWN" when
// the holder is going away.
//
// Notification:  "START" NUL cwd NUL argc { NUL arg }*argc [ NUL N NUL data ]
// with argc and N in decimal and exactly N bytes of data, present only when
// there is data.
//
// Both ends treat the other as untrusted: the holder only reads from
// processes of its own user (checked on the socket), bounds the size of a
// notification, the time it may take and the number read at once, and
// drops anything that does not parse; the sender only writes to a holder of
// its own user. A lock whose holder has died is taken over.
class ProcessSingleton {
 public:
  enum NotifyResult {
    // This process holds the lock now.
    PROCESS_NONE,
    // Another instance holds it and took the notification.
    PROCESS_NOTIFIED,
    // Another instance holds it and could not be notified (another host,
    // another user, no answer).
    PROFILE_IN_USE,
    // The lock could not be taken, although nobody seems to hold it.
    LOCK_ERROR,
  };

  // Runs in the holder, on the thread that made the singleton, for each
  // notification: the sender's command line, working directory and data.
  // False tells the sender that this process is shutting down.
  using NotificationCallback =
      base::RepeatingCallback<bool(std::vector<std::string> argv,
                                   base::FilePath current_directory,
                                   std::vector<uint8_t> additional_data)>;

  // The longest notification the holder reads.
  static constexpr size_t kMaxMessageLength = 1024 * 1024;
  // How many notifications the holder reads at the same time; more are
  // refused.
  static constexpr size_t kMaxPendingMessages = 16;

  // Limits of a notification's fields, checked when it is parsed.
  static constexpr size_t kMaxArguments = 65536;

  ProcessSingleton(const base::FilePath& user_data_dir,
                   std::vector<uint8_t> additional_data,
                   NotificationCallback notification_callback);
  ProcessSingleton(const ProcessSingleton&) = delete;
  ProcessSingleton& operator=(const ProcessSingleton&) = delete;
  // Stops watching; the lock stays until Cleanup().
  ~ProcessSingleton();

  // Notifies the holder, or takes the lock when there is none (or only a
  // dead one). Blocks while it talks to the holder. The notification
  // carries `argv` (by default this process's command line) and the working
  // directory.
  NotifyResult NotifyOtherProcessOrCreate();
  NotifyResult NotifyOtherProcessOrCreate(const std::vector<std::string>& argv);

  // Starts reading notifications on the browser's IO thread. Later
  // instances that connect before are answered once it has started.
  void StartWatching();

  // Gives the lock up and removes what Create() made.
  void Cleanup();

  // The parts of NotifyOtherProcessOrCreate(), for tests.
  NotifyResult NotifyOtherProcessWithTimeout(
      const std::vector<std::string>& argv,
      const base::FilePath& current_directory,
      base::TimeDelta timeout);
  bool Create();

  // The notification's wire form, and its parse: false for anything that is
  // not exactly one notification within the limits above.
  static std::string BuildMessage(const base::FilePath& current_directory,
                                  const std::vector<std::string>& argv,
                                  const std::vector<uint8_t>& additional_data);
  static bool ParseMessage(std::string_view message,
                           std::vector<std::string>* argv,
                           base::FilePath* current_directory,
                           std::vector<uint8_t>* additional_data);

  const base::FilePath& lock_path() const { return lock_path_; }
  const base::FilePath& socket_path() const { return socket_path_; }
  const base::FilePath& cookie_path() const { return cookie_path_; }

 private:
  class LinuxWatcher;

  // Whether the lock target names a process on this host that no longer
  // exists, or another program that took its process id.
  static bool IsStaleLockTarget(const std::string& host, int pid);

  // Runs the notification callback and tells the watcher the answer.
  static void ProcessMessage(base::WeakPtr<ProcessSingleton> singleton,
                             scoped_refptr<LinuxWatcher> watcher,
                             int reader_id,
                             std::vector<std::string> argv,
                             base::FilePath current_directory,
                             std::vector<uint8_t> additional_data);

  void RemoveStaleLock(const std::string& lock_target);

  const base::FilePath user_data_dir_;
  const std::vector<uint8_t> additional_data_;
  const NotificationCallback notification_callback_;
  const base::FilePath lock_path_;
  const base::FilePath socket_path_;
  const base::FilePath cookie_path_;

  // Set by Create(): the private directory, the listening socket and the
  // lock's target.
  base::FilePath socket_dir_;
  int listen_fd_ = -1;
  std::string lock_target_;
  scoped_refptr<LinuxWatcher> watcher_;

  base::WeakPtrFactory<ProcessSingleton> weak_factory_{this};
};

#endif  // CHROME_BROWSER_PROCESS_SINGLETON_H_
