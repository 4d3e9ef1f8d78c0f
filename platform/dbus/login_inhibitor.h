#ifndef DBUS_LOGIN_INHIBITOR_H_
#define DBUS_LOGIN_INHIBITOR_H_

#include <string>

#include "base/files/scoped_file.h"
#include "base/memory/weak_ptr.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef void* gpointer;

namespace dbus {

inline constexpr char kLoginServiceName[] = "org.freedesktop.login1";
inline constexpr char kLoginObjectPath[] = "/org/freedesktop/login1";
inline constexpr char kLoginManagerInterface[] =
    "org.freedesktop.login1.Manager";

// One inhibitor lock of the login manager: a file descriptor from its
// "Inhibit" call that holds the lock while it is open. Take() asks for it
// and Release() lets it go, in any order and at any time: a lock released
// while its reply is still on the way is closed as soon as the reply
// arrives, so no lock outlives the wish for it. UI thread.
class LoginInhibitor {
 public:
  // `bus` (not owned, may be null: the lock is then never taken) and the
  // "Inhibit" arguments.
  LoginInhibitor(GDBusConnection* bus,
                 std::string what,
                 std::string who,
                 std::string why,
                 std::string mode);
  LoginInhibitor(const LoginInhibitor&) = delete;
  LoginInhibitor& operator=(const LoginInhibitor&) = delete;
  // Closes the lock; a reply still on the way is closed when it comes.
  ~LoginInhibitor();

  // Asks for the lock unless it is held or asked for already.
  void Take();
  // Closes the lock if held; cancels the wish for one still asked for.
  void Release();

  bool held() const { return fd_.is_valid(); }
  bool pending() const { return pending_; }
  // Wanted: taken and not released since.
  bool wanted() const { return wanted_; }

 private:
  static void OnReply(GObject* source, GAsyncResult* result, gpointer data);
  void OnLock(base::ScopedFD fd);

  GDBusConnection* const bus_;
  const std::string what_;
  const std::string who_;
  const std::string why_;
  const std::string mode_;
  base::ScopedFD fd_;
  bool pending_ = false;
  bool wanted_ = false;
  base::WeakPtrFactory<LoginInhibitor> weak_factory_{this};
};

}  // namespace dbus

#endif  // DBUS_LOGIN_INHIBITOR_H_
