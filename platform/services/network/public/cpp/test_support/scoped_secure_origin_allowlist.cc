/*
 * Swaps the allow-list switch on the process's command line for a scope, by saving the arguments,
 * appending the switch and dropping the cached list.
 */
#include "services/network/public/cpp/test_support/scoped_secure_origin_allowlist.h"

#include "base/command_line.h"
#include "services/network/public/cpp/network_switches.h"
#include "services/network/public/cpp/secure_origin_allowlist.h"

namespace network::test {

ScopedSecureOriginAllowlist::ScopedSecureOriginAllowlist(
    std::string_view value) {
  // Remembered so that the destructor removes a command line this object had to create, and leaves
  // an existing one in place.
  initialized_here_ = !base::CommandLine::InitializedForCurrentProcess();
  if (initialized_here_)
    base::CommandLine::Init(0, nullptr);
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  saved_argv_ = command_line->argv();
  command_line->AppendSwitchASCII(
      switches::kUnsafelyTreatInsecureOriginAsSecure, value);
  // Comes after the switch is added, so the next GetInstance() parses the new value.
  SecureOriginAllowlist::ResetForTesting();
}

ScopedSecureOriginAllowlist::~ScopedSecureOriginAllowlist() {
  base::CommandLine::ForCurrentProcess()->InitFromArgv(saved_argv_);
  if (initialized_here_)
    base::CommandLine::Reset();
  SecureOriginAllowlist::ResetForTesting();
}

}  // namespace network::test
