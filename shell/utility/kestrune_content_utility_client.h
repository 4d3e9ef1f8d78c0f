/*
 * Declares the hook that tells a utility process which services it can run and on which thread;
 * the client keeps no state of its own.
 */
#ifndef SHELL_UTILITY_KESTRUNE_CONTENT_UTILITY_CLIENT_H_
#define SHELL_UTILITY_KESTRUNE_CONTENT_UTILITY_CLIENT_H_

#include "content/public/utility/content_utility_client.h"

namespace kestrune {

// The client of every utility process: the services it can host.
class KestruneContentUtilityClient : public content::ContentUtilityClient {
 public:
  KestruneContentUtilityClient();
  KestruneContentUtilityClient(const KestruneContentUtilityClient&) = delete;
  KestruneContentUtilityClient& operator=(const KestruneContentUtilityClient&) =
      delete;
  ~KestruneContentUtilityClient() override;

  // A service belongs in just one of the two tables, since a request is looked up only in the
  // table of its thread.
  void RegisterIOThreadServices(content::ServiceFactory& services) override;
  void RegisterMainThreadServices(content::ServiceFactory& services) override;
};

}  // namespace kestrune

#endif  // SHELL_UTILITY_KESTRUNE_CONTENT_UTILITY_CLIENT_H_
