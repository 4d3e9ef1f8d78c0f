#ifndef CONTENT_PUBLIC_BROWSER_DEVTOOLS_SOCKET_FACTORY_H_
#define CONTENT_PUBLIC_BROWSER_DEVTOOLS_SOCKET_FACTORY_H_

namespace content {

// Makes the listening socket of the remote-debugging server. The embedder
// decides the address and port.
class DevToolsSocketFactory {
 public:
  virtual ~DevToolsSocketFactory() = default;

  // A listening TCP socket (file descriptor, owned by the caller), or -1
  // when listening fails (the server then does not start).
  virtual int CreateForHttpServer() = 0;
  // Tethering is not offered: -1.
  virtual int CreateForTethering() { return -1; }
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DEVTOOLS_SOCKET_FACTORY_H_
