/*
 * Runs the remote-debugging server and handles the one protocol command the application answers
 * itself. StartHttpHandler reads the port from the command line and hands the server a socket
 * factory for the loopback address. HandleCommand then sees each message: Browser.close becomes a
 * posted quit, and everything else goes back through the callback unchanged.
 */
#include "shell/browser/devtools_manager_delegate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/path_service.h"
#include "base/strings/string_number_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/devtools_agent_host.h"
#include "shell/browser/browser.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/kestrune_version.h"

namespace kestrune {

TCPServerSocketFactory::TCPServerSocketFactory(std::string address,
                                               uint16_t port)
    : address_(std::move(address)), port_(port) {}

int TCPServerSocketFactory::CreateForHttpServer() {
  // Close-on-exec keeps programs started later from inheriting the listening socket.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  int reuse = 1;
  // Lets a restarted application bind the same port while connections of the previous run are
  // still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  // The steps run in order and stop at the first failure, so one cleanup serves all three.
  // inet_pton takes dotted IPv4 only: "localhost" fails here.
  if (inet_pton(AF_INET, address_.c_str(), &address.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 10) != 0) {
    close(fd);
    return -1;
  }
  // The caller now owns the descriptor and must close it.
  return fd;
}

// static
uint16_t DevToolsManagerDelegate::PortFromSwitch(const std::string& value) {
  int port = 0;
  // "9222" gives 9222, while "-1", "70000" and "92x" give 0. The parsed number is used only on
  // success, because StringToInt may leave a partial value in port when it fails.
  if (base::StringToInt(value, &port) && port >= 0 && port < 65535)
    return static_cast<uint16_t>(port);
  return 0;
}

// static
void DevToolsManagerDelegate::StartHttpHandler() {
  base::FilePath session_data;
  base::PathService::Get(DIR_SESSION_DATA, &session_data);
  const uint16_t port = PortFromSwitch(
      base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
          "remote-debugging-port"));
  content::DevToolsAgentHost::StartRemoteDebuggingServer(
      std::make_unique<TCPServerSocketFactory>("127.0.0.1", port),
      session_data, base::FilePath());
}

void DevToolsManagerDelegate::HandleCommand(
    content::DevToolsAgentHost* agent_host,
    content::DevToolsAgentHostClient* client,
    base::span<const uint8_t> message, NotHandledCallback callback) {
  const std::string_view text(reinterpret_cast<const char*>(message.data()),
                              message.size());
  // Every command passes here: only one that can be Browser.close is read
  // whole.
  std::optional<base::Value> parsed;
  // A cheap search first, parsing second. A script that merely contains the words is parsed too,
  // but its method differs, so it is still passed on.
  if (text.find("Browser.close") != std::string_view::npos)
    parsed = base::JSONReader::Read(text);
  const std::string* method =
      parsed && parsed->is_dict() ? parsed->GetDict().FindString("method")
                                  : nullptr;
  if (method && *method == "Browser.close") {
    // Quits after the command's handling has returned; no reply.
    content::GetUIThreadTaskRunner({})->PostTask(
        FROM_HERE, base::BindOnce([] {
          // Looked up when the task runs, since the Browser may be gone by then.
          if (Browser* browser = Browser::Get())
            browser->Quit();
        }));
    return;
  }
  std::move(callback).Run(message);
}

std::string DevToolsManagerDelegate::GetProduct() {
  return "Kestrune/" KESTRUNE_VERSION_STRING;
}

}  // namespace kestrune
