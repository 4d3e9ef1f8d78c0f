#ifndef SHELL_BROWSER_API_KESTRUNE_API_WEB_REQUEST_H_
#define SHELL_BROWSER_API_KESTRUNE_API_WEB_REQUEST_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/memory/weak_ptr.h"
#include "gin/arguments.h"
#include "gin/wrappable.h"
#include "shell/browser/net/web_request_hooks.h"
#include "shell/browser/net/web_request_url_pattern.h"
#include "shell/common/gin_helper/callback.h"
#include "v8.h"

namespace content {
class BrowserContext;
}

namespace kestrune::api {

// session.webRequest: at most one listener per request event, each with
// an optional filter of URL patterns and resource types. The interception
// layer reports every stage of a session's requests to it; blocking
// listeners answer through a callback that may cancel, redirect or change
// the headers. UI thread only.
class WebRequest : public gin::Wrappable<WebRequest>, public WebRequestHooks {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // A new object for `context` and its wrapper; empty when none could be
  // made.
  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     content::BrowserContext* context);
  // The live object of `context`, or null.
  static WebRequest* FromBrowserContext(content::BrowserContext* context);

  // The names listeners and filters use, and back; false for a name not
  // in the table ("other" included).
  static const char* ResourceTypeName(WebRequestResourceType type);
  static bool ParseResourceType(const std::string& name,
                                WebRequestResourceType* type);

  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // WebRequestHooks:
  bool HasListener() const override;
  bool HasRequestHeadersListener() const override;
  bool HasResponseHeadersListener() const override;
  int OnBeforeRequest(const RequestInfo& info,
                      const network::mojom::URLRequest& request,
                      CompletionCallback callback,
                      GURL* new_url) override;
  int OnBeforeSendHeaders(const RequestInfo& info,
                          const network::mojom::URLRequest& request,
                          BeforeSendHeadersCallback callback,
                          net::HttpRequestHeaders* headers) override;
  int OnHeadersReceived(
      const RequestInfo& info,
      const network::mojom::URLRequest& request,
      CompletionCallback callback,
      const net::HttpResponseHeaders* original_response_headers,
      scoped_refptr<net::HttpResponseHeaders>* override_response_headers,
      GURL* allowed_unsafe_redirect_url) override;
  void OnSendHeaders(const RequestInfo& info,
                     const network::mojom::URLRequest& request,
                     const net::HttpRequestHeaders& headers) override;
  void OnBeforeRedirect(const RequestInfo& info,
                        const network::mojom::URLRequest& request,
                        const GURL& new_location) override;
  void OnResponseStarted(const RequestInfo& info,
                         const network::mojom::URLRequest& request) override;
  void OnErrorOccurred(const RequestInfo& info,
                       const network::mojom::URLRequest& request,
                       int net_error) override;
  void OnCompleted(const RequestInfo& info,
                   const network::mojom::URLRequest& request,
                   int net_error) override;
  void OnRequestWillBeDestroyed(const RequestInfo& info) override;

  // The context goes before this object may.
  void OnBrowserContextDestroyed() { browser_context_ = nullptr; }

 private:
  enum class Event {
    kOnBeforeRequest,
    kOnBeforeSendHeaders,
    kOnHeadersReceived,
    kOnSendHeaders,
    kOnBeforeRedirect,
    kOnResponseStarted,
    kOnErrorOccurred,
    kOnCompleted,
  };

  struct Listener {
    std::set<WebRequestURLPattern> patterns;
    std::set<WebRequestResourceType> types;
    std::optional<gin_helper::PersistentJsFunction> function;
  };

  WebRequest(v8::Isolate* isolate, content::BrowserContext* context);
  ~WebRequest() override;

  template <Event event>
  void SetListener(gin::Arguments* args);
  static bool MatchesFilter(const Listener& listener, const RequestInfo& info);
  // The event's listener when it applies to the request, else null.
  const Listener* FindListener(Event event, const RequestInfo& info) const;

  // Calls the listener with fresh details (and, for blocking events, the
  // one-time answer callback). `extra` adds the event's own keys.
  using ExtraDetails =
      std::function<void(v8::Isolate*, v8::Local<v8::Object>)>;
  void CallListener(const Listener& listener,
                    const RequestInfo& info,
                    const network::mojom::URLRequest& request,
                    const ExtraDetails& extra,
                    v8::Local<v8::Value> callback);
  using AnswerHandler = base::RepeatingCallback<int(v8::Isolate*,
                                                    v8::Local<v8::Value>)>;
  int HandleBlockingEvent(Event event,
                          const RequestInfo& info,
                          const network::mojom::URLRequest& request,
                          CompletionCallback callback,
                          const ExtraDetails& extra,
                          AnswerHandler apply);
  void HandleNotificationEvent(Event event,
                               const RequestInfo& info,
                               const network::mojom::URLRequest& request,
                               const ExtraDetails& extra);
  // The answer of the blocking listener of request `id`.
  void OnListenerResult(uint64_t id,
                        const AnswerHandler& apply,
                        gin::Arguments* args);

  v8::Isolate* const isolate_;
  std::map<Event, Listener> listeners_;
  std::map<uint64_t, CompletionCallback> pending_responses_;
  // Null once the context is gone.
  content::BrowserContext* browser_context_;
  base::WeakPtrFactory<WebRequest> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_WEB_REQUEST_H_
