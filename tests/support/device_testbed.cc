// Runs a command in a made-up machine for device tests: libudev in the
// command (and its children) sees the devices of a umockdev description
// file instead of the real ones, and every tty device of it is a
// pseudo-terminal whose other end this program holds. Nodes that are no
// terminals (hidraw) get raw pseudo-terminals, passing every byte as is.
//
//   kestrune_device_testbed [--blocking] DESCRIPTION -- COMMAND [ARG...]
//
// The command gets, in the environment:
//   KESTRUNE_TESTBED_PTYS     "DEVNODE=FD DEVNODE=FD ...": for each tty device
//                             node, a descriptor of its pseudo-terminal's
//                             other end (non-blocking unless --blocking),
//                             inherited by the command;
//   KESTRUNE_TESTBED_CONTROL  a descriptor to write commands to, one a line:
//                             "add FILE" adds the devices of another
//                             description (announcing them to udev monitors),
//                             "remove SYSPATH" removes a device. "done" is
//                             written back on KESTRUNE_TESTBED_REPLY after each.
// A description FILE.umockdev may come with FILE.ioctl, a usbfs ioctl
// record (umockdev-record --ioctl) that its USB device node then replays:
// the transfers that device answers, as the record says.
// The exit status is the command's.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The device nodes ("N:" lines) of a description, as /dev paths.
std::vector<std::string> NodesOf(const std::string& file) {
  std::vector<std::string> nodes;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("N: ", 0) == 0) {
      std::string name = line.substr(3);
      const size_t space = name.find(' ');
      if (space != std::string::npos) name = name.substr(0, space);
      nodes.push_back("/dev/" + name);
    }
  }
  return nodes;
}

bool g_blocking = false;

bool AddFile(UMockdevTestbed* testbed, const std::string& file, std::string* ptys) {
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_file(testbed, file.c_str(), &error)) {
    fprintf(stderr, "device_testbed: %s: %s\n", file.c_str(), error ? error->message : "?");
    if (error) g_error_free(error);
    return false;
  }
  const std::string suffix = ".umockdev";
  if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string record = file.substr(0, file.size() - suffix.size()) + ".ioctl";
    std::ifstream in(record);
    std::string first;
    if (in && std::getline(in, first) && first.rfind("@DEV ", 0) == 0) {
      const std::string dev = first.substr(5, first.find(' ', 5) - 5);
      if (!umockdev_testbed_load_ioctl(testbed, dev.c_str(), record.c_str(), &error)) {
        fprintf(stderr, "device_testbed: %s: %s\n", record.c_str(), error ? error->message : "?");
        if (error) g_error_free(error);
        return false;
      }
    }
  }
  for (const std::string& node : NodesOf(file)) {
    // USB device nodes answer ioctls only.
    if (node.rfind("/dev/bus/usb/", 0) == 0) continue;
    const int fd = umockdev_testbed_get_dev_fd(testbed, node.c_str());
    if (fd < 0) continue;
    if (node.rfind("/dev/tty", 0) != 0) {
      struct termios raw;
      if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
      }
    }
    // Inherited by the command, which never blocks on it.
    fcntl(fd, F_SETFD, 0);
    if (!g_blocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!ptys->empty()) *ptys += " ";
    *ptys += node + "=" + std::to_string(fd);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  char** args = argv + 1;
  if (args[0] && strcmp(args[0], "--blocking") == 0) {
    g_blocking = true;
    ++args;
  }
  if (!args[0] || !args[1] || !args[2] || strcmp(args[1], "--") != 0) {
    fprintf(stderr, "usage: %s [--blocking] DESCRIPTION -- COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  // The testbed itself must see its made-up /sys: run again under the
  // preload library when not yet.
  const char* preload = getenv("LD_PRELOAD");
  if (!preload || !strstr(preload, "libumockdev-preload")) {
    std::string value = "libumockdev-preload.so.0";
    if (preload && *preload) value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    perror("device_testbed: exec");
    return 2;
  }
  UMockdevTestbed* testbed = umockdev_testbed_new();
  std::string ptys;
  if (!AddFile(testbed, args[0], &ptys)) return 2;
  int control[2], reply[2];
  if (pipe(control) != 0 || pipe(reply) != 0) return 2;
  fcntl(control[1], F_SETFD, 0);
  fcntl(reply[0], F_SETFD, 0);
  fcntl(control[0], F_SETFD, FD_CLOEXEC);
  fcntl(reply[1], F_SETFD, FD_CLOEXEC);
  setenv("KESTRUNE_TESTBED_PTYS", ptys.c_str(), 1);
  setenv("KESTRUNE_TESTBED_CONTROL", std::to_string(control[1]).c_str(), 1);
  setenv("KESTRUNE_TESTBED_REPLY", std::to_string(reply[0]).c_str(), 1);
  const pid_t child = fork();
  if (child == 0) {
    execvp(args[2], args + 2);
    perror("device_testbed: exec command");
    _exit(127);
  }
  close(control[1]);
  close(reply[0]);
  signal(SIGPIPE, SIG_IGN);
  std::string pending;
  bool control_open = true;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      umockdev_testbed_clear(testbed);
      g_object_unref(testbed);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    struct pollfd fd = {control[0], POLLIN, 0};
    if (!control_open || poll(&fd, 1, 50) <= 0) {
      if (!control_open) usleep(50 * 1000);
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(control[0], buffer, sizeof(buffer));
    if (got <= 0) {
      control_open = false;
      continue;
    }
    pending.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      std::string answer = "done\n";
      if (line.rfind("add ", 0) == 0) {
        std::string more;
        if (!AddFile(testbed, line.substr(4), &more)) answer = "failed\n";
        else answer = "done " + more + "\n";
      } else if (line.rfind("remove ", 0) == 0) {
        const std::string syspath = line.substr(7);
        umockdev_testbed_uevent(testbed, syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed, syspath.c_str());
      } else {
        answer = "unknown\n";
      }
      (void)!write(reply[1], answer.data(), answer.size());
    }
  }
}
