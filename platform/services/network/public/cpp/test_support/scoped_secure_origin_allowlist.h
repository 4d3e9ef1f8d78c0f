#ifndef SERVICES_NETWORK_PUBLIC_CPP_TEST_SUPPORT_SCOPED_SECURE_ORIGIN_ALLOWLIST_H_
#define SERVICES_NETWORK_PUBLIC_CPP_TEST_SUPPORT_SCOPED_SECURE_ORIGIN_ALLOWLIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace network::test {

// Gives this process the "unsafely-treat-insecure-origin-as-secure" switch
// with `value` while it lives, and makes the process's allow list read it;
// puts the command line and the list back afterwards.
class ScopedSecureOriginAllowlist {
 public:
  explicit ScopedSecureOriginAllowlist(std::string_view value);
  ScopedSecureOriginAllowlist(const ScopedSecureOriginAllowlist&) = delete;
  ScopedSecureOriginAllowlist& operator=(const ScopedSecureOriginAllowlist&) =
      delete;
  ~ScopedSecureOriginAllowlist();

 private:
  bool initialized_here_ = false;
  std::vector<std::string> saved_argv_;
};

}  // namespace network::test

#endif  // SERVICES_NETWORK_PUBLIC_CPP_TEST_SUPPORT_SCOPED_SECURE_ORIGIN_ALLOWLIST_H_
