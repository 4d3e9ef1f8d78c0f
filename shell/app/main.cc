#include <errno.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "content/public/app/content_main.h"
#include "shell/app/kestrune_main_delegate.h"
#include "shell/app/node_main.h"
#include "shell/common/fuses.h"
#include "shell/common/kestrune_command_line.h"

namespace {

constexpr char kRunAsNode[] = "KESTRUNE_RUN_AS_NODE";

// A process started with a standard descriptor closed would hand that
// number to the next file it opens, and stray writes to stdout or stderr
// would land in it. Point the closed ones at /dev/null instead.
void FixStdioStreams() {
  struct Stream {
    int fd;
    FILE* file;
    const char* mode;
  };
  const Stream streams[] = {
      {0, stdin, "r"},
      {1, stdout, "w"},
      {2, stderr, "w"},
  };
  for (const Stream& stream : streams) {
    struct stat st;
    if (fstat(stream.fd, &st) == 0 || errno != EBADF)
      continue;
    // Nothing can be reported about a failure here; the stream stays closed.
    (void)std::freopen("/dev/null", stream.mode, stream.file);
  }
}

// Only emptiness counts: any non-empty value, "0" included, asks for Node.
bool IsEnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] != '\0';
}

}  // namespace

int main(int argc, char* argv[]) {
  FixStdioStreams();

  if (kestrune::fuses::IsRunAsNodeEnabled() && IsEnvSet(kRunAsNode)) {
    // ICU needs no set-up of its own here: Node loads its data itself while
    // it initialises.
    base::AtExitManager exit_manager;
    return kestrune::NodeMain(argc, argv);
  }

  // A reader that goes away early (`kestrune app.js | head`) must cost the
  // writer an EPIPE error, as in plain Node, not the whole process. The Node
  // road gets this from Node's own start-up.
  std::signal(SIGPIPE, SIG_IGN);

  kestrune::KestruneMainDelegate delegate;
  content::ContentMainParams params(&delegate);
  // Node needs the raw arguments, so they are captured before the platform
  // parses them.
  kestrune::KestruneCommandLine::Init(argc, argv);
  params.argc = argc;
  params.argv = const_cast<const char**>(argv);
  base::CommandLine::Init(argc, argv);
  return content::ContentMain(std::move(params));
}
