#ifndef BLINK_RENDERER_CORE_FETCH_RESPONSE_H_
#define BLINK_RENDERER_CORE_FETCH_RESPONSE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/abort_signal.h"
#include "blink/renderer/core/fetch/headers.h"
#include "blink/renderer/core/fetch/readable_stream.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"

namespace blink {

class ExceptionState;

// The body of a request or a response: all of its bytes (none for a null
// body), read at most once.
class FetchBody {
 public:
  bool bodyUsed() const { return used_; }
  // A reader holds the body: nothing else may read it.
  bool IsLocked() const { return locked_; }
  void Lock() { locked_ = true; }
  bool HasBody() const { return bytes_.has_value(); }
  const std::optional<std::string>& bytes() const { return bytes_; }
  void SetBody(std::optional<std::string> bytes) { bytes_ = std::move(bytes); }
  // The bytes for a reader, marking the body used; false when it was.
  bool Consume(std::string* out);
  void MarkUsed() { used_ = true; }
  // The stream script got from `body`, while it lives (it keeps this
  // body's object alive, so the pointer goes when the stream does).
  ReadableStream* stream = nullptr;

 protected:
  std::optional<std::string> bytes_;
  bool used_ = false;
  bool locked_ = false;
};

class Request final : public ScriptWrappable, public FetchBody {
 public:
  static scoped_refptr<Request> Create(const GURL& url);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string method() const { return method_; }
  std::string url() const { return url_.spec(); }
  Headers* headers() const { return headers_.get(); }
  std::string destination() const { return ""; }
  std::string referrer() const { return referrer_; }
  std::string referrerPolicy() const { return referrer_policy_; }
  std::string mode() const;
  std::string credentials() const;
  std::string cache() const { return cache_; }
  std::string redirect() const;
  std::string integrity() const { return ""; }
  bool keepalive() const { return false; }
  AbortSignal* signal() const { return signal_.get(); }
  scoped_refptr<Request> clone(ExceptionState& es) const;

  const GURL& GetURL() const { return url_; }
  RequestMode Mode() const { return mode_; }
  CredentialsMode Credentials() const { return credentials_; }
  RedirectMode Redirect() const { return redirect_; }

  // Fields the constructor fills.
  GURL url_;
  std::string method_ = "GET";
  scoped_refptr<Headers> headers_ = Headers::Create(Headers::Guard::kRequest);
  std::string referrer_ = "about:client";
  std::string referrer_policy_;
  RequestMode mode_ = RequestMode::kCors;
  CredentialsMode credentials_ = CredentialsMode::kSameOrigin;
  RedirectMode redirect_ = RedirectMode::kFollow;
  std::string cache_ = "default";
  scoped_refptr<AbortSignal> signal_;
 private:
  explicit Request(const GURL& url);
};

class Response final : public ScriptWrappable, public FetchBody {
 public:
  enum class Type { kBasic, kCors, kDefault, kError, kOpaque, kOpaqueRedirect };

  static scoped_refptr<Response> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  static scoped_refptr<Response> error();
  static scoped_refptr<Response> redirect(const std::string& url, uint16_t status,
                                          ExceptionState& es);

  std::string type() const;
  std::string url() const;
  bool redirected() const { return url_list_.size() > 1; }
  uint16_t status() const { return status_; }
  bool ok() const { return status_ >= 200 && status_ <= 299; }
  std::string statusText() const { return status_text_; }
  Headers* headers() const { return headers_.get(); }
  scoped_refptr<Response> clone(ExceptionState& es) const;

  // A response as a load gave it, filtered for `type` (headers a script of
  // that kind may see; opaque ones show nothing).
  static scoped_refptr<Response> FromLoad(const ResourceResponse& response,
                                          std::string body, Type type);

  Type type_ = Type::kDefault;
  std::vector<GURL> url_list_;
  uint16_t status_ = 200;
  std::string status_text_;
  scoped_refptr<Headers> headers_ = Headers::Create(Headers::Guard::kResponse);
 private:
  Response();
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FETCH_RESPONSE_H_
