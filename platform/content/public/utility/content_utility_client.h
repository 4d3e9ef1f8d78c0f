#ifndef CONTENT_PUBLIC_UTILITY_CONTENT_UTILITY_CLIENT_H_
#define CONTENT_PUBLIC_UTILITY_CONTENT_UTILITY_CLIENT_H_

namespace content {

class ServiceFactory;

// The embedder's hooks in a utility process: which services it can host.
class ContentUtilityClient {
 public:
  ContentUtilityClient();
  ContentUtilityClient(const ContentUtilityClient&) = delete;
  ContentUtilityClient& operator=(const ContentUtilityClient&) = delete;
  virtual ~ContentUtilityClient();

  // Services run on the utility process's IO thread; none by default.
  virtual void RegisterIOThreadServices(ServiceFactory& services);
  // Services run on its main thread; none by default.
  virtual void RegisterMainThreadServices(ServiceFactory& services);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_UTILITY_CONTENT_UTILITY_CLIENT_H_
