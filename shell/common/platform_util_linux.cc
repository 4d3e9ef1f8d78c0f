#include "shell/common/platform_util.h"

#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <utility>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/nix/xdg_util.h"
#include "base/no_destructor.h"
#include "base/process/kill.h"
#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/thread_pool.h"
#include "base/threading/platform_thread.h"
#include "url/gurl.h"

namespace platform_util {

namespace {

constexpr char kFailedToOpen[] = "Failed to open path";
constexpr char kFailedToTrash[] = "Failed to move item to trash";

constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kPortalOpenURI[] = "org.freedesktop.portal.OpenURI";
constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";

// Starts a desktop tool: looked up on PATH, with MM_NOTTTY=1 (so mailcap
// helpers do not take over a terminal), free to gain privileges (a file
// manager may need to), in `working_dir` when that can be entered.
base::Process LaunchTool(const std::vector<std::string>& argv,
                         const base::FilePath& working_dir) {
  base::LaunchOptions options;
  options.environment["MM_NOTTTY"] = "1";
  options.allow_new_privs = true;
  if (!working_dir.empty()) {
    options.current_directory = working_dir;
    base::Process process = base::LaunchProcess(argv, options);
    if (process.IsValid())
      return process;
    // A folder that is gone must not keep the tool from saying so itself.
    options.current_directory = base::FilePath();
  }
  return base::LaunchProcess(argv, options);
}

// The tool is left to run; a background thread reaps it.
bool LaunchToolAndForget(const std::vector<std::string>& argv,
                         const base::FilePath& working_dir) {
  base::Process process = LaunchTool(argv, working_dir);
  if (!process.IsValid())
    return false;
  base::EnsureProcessGetsReaped(std::move(process));
  return true;
}

struct ExitWait {
  base::Process process;
  scoped_refptr<base::SequencedTaskRunner> reply_runner;
  base::OnceCallback<void(int)> done;
};

void WaitAndReply(std::shared_ptr<ExitWait> wait) {
  int exit_code = -1;
  if (!wait->process.WaitForExit(&exit_code))
    exit_code = -1;
  wait->reply_runner->PostTask(FROM_HERE,
                               base::BindOnce(std::move(wait->done), exit_code));
}

// Waits for `process` on a thread of its own (a tool may run as long as
// the application it opens) and gives its exit code, -1 when the wait
// failed, to `done` on the calling sequence.
void WaitForExitAsync(base::Process process,
                      base::OnceCallback<void(int)> done) {
  auto wait = std::make_shared<ExitWait>();
  wait->process = std::move(process);
  wait->reply_runner = base::SequencedTaskRunner::GetCurrentDefault();
  wait->done = std::move(done);
  if (base::PlatformThread::RunOnNewThread(base::BindOnce(&WaitAndReply, wait)))
    return;
  LOG(ERROR) << "no thread to wait for a desktop tool";
  base::EnsureProcessGetsReaped(std::move(wait->process));
  wait->reply_runner->PostTask(FROM_HERE,
                               base::BindOnce(std::move(wait->done), -1));
}

void PostCallback(OpenCallback callback, const std::string& error) {
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(std::move(callback), error));
}

void ReplyWithExitText(OpenCallback callback, int exit_code) {
  std::move(callback).Run(internal::ErrorTextForExitCode(exit_code));
}

// Opens `folder` itself with xdg-open.
void ShowFolder(const base::FilePath& folder) {
  if (!base::DirectoryExists(folder))
    return;
  LaunchToolAndForget({"xdg-open", "."}, folder);
}

// Which service shows items, decided once per process.
enum class ShowMethod { kUndecided, kFileManager, kPortal };

// The show-in-folder state, made on first use and kept for the process.
// The bus is GLib's session connection, whose I/O runs on GLib's worker
// thread; every reply comes back on the thread-default main context of the
// caller (the UI thread), which owns this object.
class ShowInFolderHelper {
 public:
  static ShowInFolderHelper* Get() {
    static base::NoDestructor<ShowInFolderHelper> helper;
    return helper.get();
  }

  void ShowItemInFolder(const base::FilePath& path) {
    if (!connection_) {
      pending_.push_back(path);
      Connect();
      return;
    }
    switch (method_) {
      case ShowMethod::kFileManager:
        CallShowItems(path);
        return;
      case ShowMethod::kPortal:
        CallOpenDirectory(path);
        return;
      case ShowMethod::kUndecided:
        CallNameHasOwner(path);
        return;
    }
  }

 private:
  friend class base::NoDestructor<ShowInFolderHelper>;

  // What a call's reply needs to know.
  struct Request {
    base::FilePath path;
    const char* method = nullptr;
  };

  ShowInFolderHelper() = default;

  void Connect() {
    if (connecting_)
      return;
    connecting_ = true;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &ShowInFolderHelper::OnConnected,
              this);
  }

  static void OnConnected(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<ShowInFolderHelper*>(data);
    self->connecting_ = false;
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    std::vector<base::FilePath> pending = std::move(self->pending_);
    self->pending_.clear();
    if (!connection) {
      LOG(ERROR) << "Failed to connect to the session bus: "
                 << (error ? error->message : "unknown error");
      g_clear_error(&error);
      for (const base::FilePath& path : pending)
        ShowFolder(path.DirName());
      return;
    }
    self->connection_ = connection;
    for (const base::FilePath& path : pending)
      self->ShowItemInFolder(path);
  }

  void Call(const char* service,
            const char* object_path,
            const char* interface,
            const char* method,
            GVariant* parameters,
            const GVariantType* reply_type,
            const base::FilePath& path,
            GAsyncReadyCallback on_reply,
            GUnixFDList* fds = nullptr) {
    auto* request = new Request{path, method};
    g_dbus_connection_call_with_unix_fd_list(
        connection_, service, object_path, interface, method, parameters,
        reply_type, G_DBUS_CALL_FLAGS_NONE, -1, fds, nullptr, on_reply,
        request);
  }

  // The reply of a call, and its request (owned by the caller from here).
  static GVariant* Finish(GAsyncResult* result,
                          gpointer data,
                          std::unique_ptr<Request>* request) {
    request->reset(static_cast<Request*>(data));
    return g_dbus_connection_call_with_unix_fd_list_finish(
        Get()->connection_, nullptr, result, nullptr);
  }

  void CallShowItems(const base::FilePath& path) {
    // A URI, escaped: "#", "?", "%" and spaces in names stay part of the
    // path. Only absolute paths reach here.
    gchar* uri = g_filename_to_uri(path.value().c_str(), nullptr, nullptr);
    if (!uri) {
      LOG(ERROR) << "Cannot make a URI of " << path.value();
      ShowFolder(path.DirName());
      return;
    }
    const gchar* uris[] = {uri, nullptr};
    Call(kFileManagerService, kFileManagerPath, kFileManagerService,
         "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, path,
         &ShowInFolderHelper::OnShowMethodReply);
    g_free(uri);
  }

  void CallOpenDirectory(const base::FilePath& path) {
    // Without blocking: a FIFO must not wait for a writer here.
    int fd;
    do {
      fd = open(path.value().c_str(),
                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      LOG(ERROR) << "Failed to open " << path.value() << " for URI portal";
      ShowFolder(path.DirName());
      return;
    }
    GUnixFDList* fds = g_unix_fd_list_new();
    const int index = g_unix_fd_list_append(fds, fd, nullptr);
    close(fd);
    if (index < 0) {
      g_object_unref(fds);
      ShowFolder(path.DirName());
      return;
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    Call(kPortalService, kPortalPath, kPortalOpenURI, "OpenDirectory",
         g_variant_new("(sha{sv})", "", index, &options), nullptr, path,
         &ShowInFolderHelper::OnShowMethodReply, fds);
    g_object_unref(fds);
  }

  static void OnShowMethodReply(GObject* source,
                                GAsyncResult* result,
                                gpointer data) {
    std::unique_ptr<Request> request;
    GVariant* reply = Finish(result, data, &request);
    if (reply) {
      g_variant_unref(reply);
      return;
    }
    LOG(ERROR) << "Error calling " << request->method;
    ShowFolder(request->path.DirName());
  }

  void CallNameHasOwner(const base::FilePath& path) {
    Call(kBusService, kBusPath, kBusService, "NameHasOwner",
         g_variant_new("(s)", kFileManagerService), nullptr, path,
         &ShowInFolderHelper::OnNameHasOwnerReply);
  }

  static void OnNameHasOwnerReply(GObject* source,
                                  GAsyncResult* result,
                                  gpointer data) {
    std::unique_ptr<Request> request;
    GVariant* reply = Finish(result, data, &request);
    ShowInFolderHelper* self = Get();
    bool has_owner = false;
    if (!reply) {
      LOG(ERROR) << "Failed to call NameHasOwner";
    } else if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
      gboolean value = FALSE;
      g_variant_get(reply, "(b)", &value);
      has_owner = value;
    } else {
      LOG(ERROR) << "Failed to read NameHasOwner response";
    }
    if (reply)
      g_variant_unref(reply);
    // An earlier request's reply may have decided meanwhile.
    if (self->method_ != ShowMethod::kUndecided) {
      self->ShowItemInFolder(request->path);
      return;
    }
    if (has_owner) {
      self->method_ = ShowMethod::kFileManager;
      self->ShowItemInFolder(request->path);
      return;
    }
    self->Call(kBusService, kBusPath, kBusService, "ListActivatableNames",
               nullptr, nullptr, request->path,
               &ShowInFolderHelper::OnListActivatableNamesReply);
  }

  static void OnListActivatableNamesReply(GObject* source,
                                          GAsyncResult* result,
                                          gpointer data) {
    std::unique_ptr<Request> request;
    GVariant* reply = Finish(result, data, &request);
    ShowInFolderHelper* self = Get();
    if (self->method_ == ShowMethod::kUndecided) {
      ShowMethod method = ShowMethod::kPortal;
      if (!reply) {
        LOG(ERROR) << "Failed to call ListActivatableNames";
      } else if (!g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
        LOG(ERROR) << "Failed to read ListActivatableNames response";
      } else {
        GVariant* names = g_variant_get_child_value(reply, 0);
        gsize count = 0;
        const gchar** strings = g_variant_get_strv(names, &count);
        for (gsize i = 0; i < count; ++i) {
          if (std::string_view(strings[i]) == kFileManagerService)
            method = ShowMethod::kFileManager;
        }
        g_free(strings);
        g_variant_unref(names);
      }
      self->method_ = method;
    }
    if (reply)
      g_variant_unref(reply);
    self->ShowItemInFolder(request->path);
  }

  GDBusConnection* connection_ = nullptr;
  bool connecting_ = false;
  std::vector<base::FilePath> pending_;
  ShowMethod method_ = ShowMethod::kUndecided;
};

bool MoveItemToTrash(const std::vector<std::string>& command) {
  base::Process process = LaunchTool(command, {});
  int exit_code = -1;
  return process.IsValid() && process.WaitForExit(&exit_code) &&
         exit_code == 0;
}

}  // namespace

namespace internal {

std::string ErrorTextForExitCode(int exit_code) {
  switch (exit_code) {
    case 0:
      return std::string();
    case 1:
      return "Error in command line syntax";
    case 2:
      return "The item does not exist";
    case 3:
      return "A required tool could not be found";
    default:
      return "The action failed";
  }
}

std::vector<std::string> TrashCommand(const base::FilePath& absolute_path) {
  std::unique_ptr<base::Environment> env(base::Environment::Create());
  std::string tool;
  if (!env->GetVar("KESTRUNE_TRASH", &tool)) {
    switch (base::nix::GetDesktopEnvironment(env.get())) {
      case base::nix::DESKTOP_ENVIRONMENT_KDE4:
      case base::nix::DESKTOP_ENVIRONMENT_KDE5:
        tool = "kioclient5";
        break;
      case base::nix::DESKTOP_ENVIRONMENT_KDE3:
        tool = "kioclient";
        break;
      default:
        break;
    }
  }
  // The path is absolute (see TrashItem), so no tool reads it as an option.
  const std::string& path = absolute_path.value();
  if (tool == "kioclient5" || tool == "kioclient")
    return {tool, "move", path, "trash:/"};
  if (tool == "trash-cli")
    return {"trash-put", path};
  if (tool == "gvfs-trash")
    return {"gvfs-trash", path};
  return {"gio", "trash", path};
}

base::FilePath MakeAbsolute(const base::FilePath& path) {
  if (path.empty() || path.IsAbsolute())
    return path;
  base::FilePath current;
  if (!base::GetCurrentDirectory(&current))
    return base::FilePath("/").Append(path);
  return current.Append(path);
}

bool RingBell(const std::vector<std::string>& devices) {
  for (const std::string& device : devices) {
    int fd;
    do {
      fd = open(device.c_str(),
                O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
      continue;
    const char kBell = '\a';
    ssize_t written;
    do {
      written = write(fd, &kBell, 1);
    } while (written < 0 && errno == EINTR);
    close(fd);
    return true;
  }
  return false;
}

}  // namespace internal

void ShowItemInFolder(const base::FilePath& full_path) {
  if (full_path.empty())
    return;
  ShowInFolderHelper::Get()->ShowItemInFolder(
      internal::MakeAbsolute(full_path));
}

void OpenPath(const base::FilePath& full_path, OpenCallback callback) {
  const base::FilePath path = internal::MakeAbsolute(full_path);
  base::Process process =
      LaunchTool({"xdg-open", path.value()}, path.DirName());
  if (!process.IsValid()) {
    PostCallback(std::move(callback), kFailedToOpen);
    return;
  }
  WaitForExitAsync(std::move(process),
                   base::BindOnce(&ReplyWithExitText, std::move(callback)));
}

void OpenExternal(const GURL& url,
                  const OpenExternalOptions& options,
                  OpenCallback callback) {
  // An invalid URL has no canonical text; what the caller typed is not
  // handed to a tool that would read it as an option.
  bool started = false;
  if (url.is_valid()) {
    const char* tool = url.SchemeIs("mailto") ? "xdg-email" : "xdg-open";
    started = LaunchToolAndForget({tool, url.spec()}, base::FilePath());
  }
  PostCallback(std::move(callback), started ? "" : kFailedToOpen);
}

void TrashItem(const base::FilePath& full_path, TrashCallback callback) {
  // Mends a relative name that starts with "-" reaching the tool as an
  // option ("-f" would make gio report a file it never trashed as trashed).
  const base::FilePath path = internal::MakeAbsolute(full_path);
  // Kept here too, so that a pool that takes no task still gets an answer.
  auto shared = std::make_shared<TrashCallback>(std::move(callback));
  auto reply = [](std::shared_ptr<TrashCallback> callback, bool ok) {
    std::move(*callback).Run(ok, ok ? "" : kFailedToTrash);
  };
  const bool posted = base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE,
      {base::MayBlock(), base::WithBaseSyncPrimitives(),
       base::TaskPriority::USER_BLOCKING,
       base::TaskShutdownBehavior::CONTINUE_ON_SHUTDOWN},
      // The command is made here: the environment is read on this thread.
      base::BindOnce(&MoveItemToTrash, internal::TrashCommand(path)),
      base::BindOnce(reply, shared));
  if (!posted) {
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(reply, shared, false));
  }
}

void Beep() {
  internal::RingBell({"/dev/console", "/dev/tty"});
}

}  // namespace platform_util
