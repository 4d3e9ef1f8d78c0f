#ifndef SHELL_BROWSER_API_KESTRUNE_API_COOKIES_H_
#define SHELL_BROWSER_API_KESTRUNE_API_COOKIES_H_

#include <memory>
#include <string>

#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/cookie_change_relay.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

class GURL;

namespace net {
struct CanonicalCookie;
}

namespace kestrune {

class KestruneBrowserContext;

namespace api {

// session.cookies: reads, writes, removes and flushes the cookies of a
// session's store, and emits "changed" for each change of it.
class Cookies : public gin::Wrappable<Cookies>,
                public gin_helper::EventEmitterMixin<Cookies> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The wrapper of a new object for `context`; empty when none could be
  // made.
  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     KestruneBrowserContext* context);

  Cookies(const Cookies&) = delete;
  Cookies& operator=(const Cookies&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // The plain object JavaScript sees for a cookie.
  static v8::Local<v8::Object> CookieToV8(v8::Isolate* isolate,
                                          const net::CanonicalCookie& cookie);
  // The filter rule of get() for domains.
  static bool MatchesDomain(std::string filter, const std::string& domain);
  // A time in seconds since the Unix epoch as the store counts time; 0 for
  // NaN (none).
  static int64_t TimeFromSeconds(double seconds);
  static const char* ChangeCauseName(int32_t cause);

 private:
  Cookies(v8::Isolate* isolate, KestruneBrowserContext* context);
  ~Cookies() override;

  v8::Local<v8::Promise> Get(v8::Isolate* isolate, v8::Local<v8::Object> filter);
  v8::Local<v8::Promise> Set(v8::Isolate* isolate, v8::Local<v8::Object> details);
  v8::Local<v8::Promise> Remove(v8::Isolate* isolate, const GURL& url,
                                const std::string& name);
  v8::Local<v8::Promise> FlushStore(v8::Isolate* isolate);

  void OnCookieChanged(const network::mojom::CookieChangeInfo& change);

  std::unique_ptr<CookieChangeRelay::Subscription> change_subscription_;
  KestruneBrowserContext* browser_context_;
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_COOKIES_H_
