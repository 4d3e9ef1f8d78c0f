#ifndef SHELL_BROWSER_DEVTOOLS_MANAGER_DELEGATE_H_
#define SHELL_BROWSER_DEVTOOLS_MANAGER_DELEGATE_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "content/public/browser/devtools_manager_delegate.h"
#include "content/public/browser/devtools_socket_factory.h"

namespace kestrune {

// The listening socket of the remote-debugging server.
class TCPServerSocketFactory : public content::DevToolsSocketFactory {
 public:
  TCPServerSocketFactory(std::string address, uint16_t port);
  int CreateForHttpServer() override;

 private:
  const std::string address_;
  const uint16_t port_;
};

// The framework's part of the protocol: "Browser.close" quits the
// application; everything else is the platform's.
class DevToolsManagerDelegate : public content::DevToolsManagerDelegate {
 public:
  // Starts the remote-debugging server on 127.0.0.1, on the port of the
  // switch "remote-debugging-port" (0, a free port, when it does not parse
  // as 0 to 65534), writing "DevToolsActivePort" into the user-data dir.
  static void StartHttpHandler();
  // The port the switch value asks for.
  static uint16_t PortFromSwitch(const std::string& value);

  void HandleCommand(content::DevToolsAgentHost* agent_host,
                     content::DevToolsAgentHostClient* client,
                     base::span<const uint8_t> message,
                     NotHandledCallback callback) override;
  std::string GetProduct() override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_DEVTOOLS_MANAGER_DELEGATE_H_
