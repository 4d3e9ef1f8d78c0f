#ifndef CONTENT_PUBLIC_UTILITY_CONTENT_UTILITY_CLIENT_H_
#define CONTENT_PUBLIC_UTILITY_CONTENT_UTILITY_CLIENT_H_

namespace content {

// The embedder's hooks in a utility process; the service registration hooks
// arrive with the services a utility process hosts.
class ContentUtilityClient {
 public:
  ContentUtilityClient();
  ContentUtilityClient(const ContentUtilityClient&) = delete;
  ContentUtilityClient& operator=(const ContentUtilityClient&) = delete;
  virtual ~ContentUtilityClient();
};

}  // namespace content

#endif  // CONTENT_PUBLIC_UTILITY_CONTENT_UTILITY_CLIENT_H_
