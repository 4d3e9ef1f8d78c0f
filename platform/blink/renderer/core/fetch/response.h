#ifndef BLINK_RENDERER_CORE_FETCH_RESPONSE_H_
#define BLINK_RENDERER_CORE_FETCH_RESPONSE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

class FetchBody;
class Response;

// Where a body still arriving comes from: the load that feeds it.
class BodyFeed {
 public:
  // `clone` takes whatever arrives from now on as well.
  virtual void AddClone(scoped_refptr<Response> clone) = 0;
  // `body` wants nothing more (its stream was cancelled).
  virtual void Cancel(FetchBody* body) = 0;

 protected:
  virtual ~BodyFeed() = default;
};

// The body of a request or a response (none for a null body), read at
// most once. A response's body may still be arriving: it then holds what
// came and was not read yet, until its load ends.
class FetchBody {
 public:
  // What a reader of a body that is still arriving hears of: more bytes,
  // or the end of the load.
  using Observer = std::function<void()>;
  // A whole body once it is all there; ok false when its load failed.
  using WholeCallback = std::function<void(bool ok, std::string bytes)>;

  bool bodyUsed() const { return used_; }
  // A reader holds the body: nothing else may read it.
  bool IsLocked() const { return locked_; }
  void Lock() { locked_ = true; }
  bool HasBody() const { return bytes_.has_value(); }
  const std::optional<std::string>& bytes() const { return bytes_; }
  void SetBody(std::optional<std::string> bytes) { bytes_ = std::move(bytes); }
  // The bytes for a reader, marking the body used; false when it was, or
  // when the body is still arriving (those who need all of it at once use
  // ReadWhole, so nobody takes half a body for the whole).
  bool Consume(std::string* out);
  void MarkUsed() { used_ = true; }

  // Bodies still arriving.
  bool IsLoading() const { return feed_ != nullptr; }
  // The net error that ended the load (0 while loading or when it worked).
  int net_error() const { return net_error_; }
  void StartLoading(BodyFeed* feed);
  // From the feed: more bytes; false when the body outgrew what a page
  // may hold unread (it then fails and wants nothing more).
  bool Append(std::string_view data);
  // From the feed: the load ended (net::OK when it worked).
  void FinishLoading(int net_error);
  // The feed went without finishing (its document went away): the body
  // fails without telling anyone, since no script may run then.
  void DropFeed();
  // The body's reader wants nothing more: the load may stop.
  void CancelLoad();
  // What came and was not read yet, taken out.
  std::string TakeReceived();
  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  // Calls `done` with all of the body once it has come (at once when it
  // is there), marking it used; false when it was used or is locked.
  bool ReadWhole(WholeCallback done);

  // The stream script got from `body`, while it lives (it keeps this
  // body's object alive, so the pointer goes when the stream does).
  ReadableStream* stream = nullptr;

 protected:
  void CopyBodyTo(FetchBody* copy) const;
  std::optional<std::string> bytes_;
  bool used_ = false;
  bool locked_ = false;
  BodyFeed* feed_ = nullptr;
  int net_error_ = 0;
  Observer observer_;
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
  std::string cache() const;
  std::string redirect() const;
  std::string integrity() const { return ""; }
  bool keepalive() const { return false; }
  AbortSignal* signal() const { return signal_.get(); }
  scoped_refptr<Request> clone(ExceptionState& es) const;

  const GURL& GetURL() const { return url_; }
  RequestMode Mode() const { return mode_; }
  CredentialsMode Credentials() const { return credentials_; }
  RedirectMode Redirect() const { return redirect_; }
  CacheMode Cache() const { return cache_; }

  // Fields the constructor fills.
  GURL url_;
  std::string method_ = "GET";
  scoped_refptr<Headers> headers_ = Headers::Create(Headers::Guard::kRequest);
  std::string referrer_ = "about:client";
  std::string referrer_policy_;
  RequestMode mode_ = RequestMode::kCors;
  CredentialsMode credentials_ = CredentialsMode::kSameOrigin;
  RedirectMode redirect_ = RedirectMode::kFollow;
  CacheMode cache_ = CacheMode::kDefault;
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
