#ifndef CONTENT_TEST_SUPPORT_IN_PROCESS_NETWORK_SERVICE_H_
#define CONTENT_TEST_SUPPORT_IN_PROCESS_NETWORK_SERVICE_H_

#include <memory>

namespace network {
class NetworkServiceImpl;
}

namespace content {

// Unit tests never start the network service in a process of its own (the
// test binary is no utility executable): a test that reaches the service
// without one of these fails. While it lives, the service runs inside the
// test on the calling (UI) thread of a BrowserTaskEnvironment, started on
// first use as in the browser.
class ScopedInProcessNetworkService {
 public:
  ScopedInProcessNetworkService();
  ScopedInProcessNetworkService(const ScopedInProcessNetworkService&) = delete;
  ScopedInProcessNetworkService& operator=(
      const ScopedInProcessNetworkService&) = delete;
  ~ScopedInProcessNetworkService();

  // Ends the running service as a crash would: every pipe into it closes,
  // and the next use starts another.
  void Crash();

  // How many services were started so far.
  int starts() const { return starts_; }
  // The running service, or null.
  network::NetworkServiceImpl* service() { return service_.get(); }

 private:
  std::unique_ptr<network::NetworkServiceImpl> service_;
  int starts_ = 0;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_IN_PROCESS_NETWORK_SERVICE_H_
