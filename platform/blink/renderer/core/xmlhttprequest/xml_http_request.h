/*
 * Declares the request object that script sees, its upload half and the progress event both of
 * them fire. XMLHttpRequest is an event target towards script and a FetchClient towards the
 * loader, so loader callbacks turn into state changes and events. The getters give empty or zero
 * results until state_ and error_ allow more. A request object can be reused: open() starts it
 * over and ends any load still running.
 */
#ifndef BLINK_RENDERER_CORE_XMLHTTPREQUEST_XML_HTTP_REQUEST_H_
#define BLINK_RENDERER_CORE_XMLHTTPREQUEST_XML_HTTP_REQUEST_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;
class WindowHold;

// The defaults describe an event with nothing loaded and no known length.
struct ProgressEventInit : EventInit {
  bool length_computable = false;
  uint64_t loaded = 0;
  uint64_t total = 0;
};

// The values are fixed at construction; a new event is made for each report.
class ProgressEvent final : public Event {
 public:
  static scoped_refptr<ProgressEvent> Create(const std::string& type,
                                             const ProgressEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool lengthComputable() const { return length_computable_; }
  uint64_t loaded() const { return loaded_; }
  uint64_t total() const { return total_; }

 private:
  ProgressEvent(const std::string& type, const ProgressEventInit& init);
  bool length_computable_;
  uint64_t loaded_;
  uint64_t total_;
};

// Shared base of the request and its upload object, so both fire progress events in the same way.
class XMLHttpRequestEventTarget : public EventTarget {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void FireProgress(const std::string& type, uint64_t loaded, uint64_t total);
};

// Holds no state of its own; the request keeps the sizes and decides when its events fire.
class XMLHttpRequestUpload final : public XMLHttpRequestEventTarget {
 public:
  static scoped_refptr<XMLHttpRequestUpload> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
};

// XMLHttpRequest over the frame's ResourceFetcher. An asynchronous load
// keeps the object alive until it ends; the window cancels it when its
// frame goes. A synchronous one waits in a nested loop for the load.
class XMLHttpRequest final : public XMLHttpRequestEventTarget, public FetchClient {
 public:
  // The numbers are what readyState returns to script, and their order matters, since the code
  // compares states with less-than.
  enum State : uint16_t { kUnsent = 0, kOpened = 1, kHeadersReceived = 2, kLoading = 3, kDone = 4 };
  // kDefault and kText both give text, but only kDefault is accepted by open() for a synchronous
  // request.
  enum class ResponseType { kDefault, kText, kJson, kArrayBuffer, kBlob, kDocument };

  static scoped_refptr<XMLHttpRequest> Create(scoped_refptr<LocalDOMWindow> window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  uint16_t readyState() const { return state_; }
  void open(const std::string& method, const std::string& url, ExceptionState& es);
  void open(const std::string& method, const std::string& url, bool async,
            const std::optional<std::string>& username,
            const std::optional<std::string>& password, ExceptionState& es);
  void setRequestHeader(const std::string& name, const std::string& value, ExceptionState& es);
  uint32_t timeout() const { return timeout_ms_; }
  void setTimeout(uint32_t timeout, ExceptionState& es);
  bool withCredentials() const { return with_credentials_; }
  void setWithCredentials(bool value, ExceptionState& es);
  // Never null and the same object for the request's whole life, so listeners on it survive
  // open().
  XMLHttpRequestUpload* upload() const { return upload_.get(); }
  // `body` as bytes with the Content-Type it implies (empty: none).
  void Send(std::optional<std::string> body, const std::string& content_type,
            ExceptionState& es);
  void abort();
  std::string responseURL() const;
  uint16_t status() const;
  std::string statusText() const;
  std::optional<std::string> getResponseHeader(const std::string& name) const;
  std::string getAllResponseHeaders() const;
  void overrideMimeType(const std::string& mime, ExceptionState& es);
  std::string responseType() const;
  void setResponseType(const std::string& type, ExceptionState& es);
  std::string responseText(ExceptionState& es) const;
  ResponseType GetResponseType() const { return response_type_; }
  // The raw bytes, without the checks that responseText() makes on state and type. They are empty
  // after a failure.
  const std::string& ResponseBytes() const { return body_; }
  std::string ResponseMimeType() const;
  bool HasError() const { return error_; }

  // FetchClient
  void DidReceiveResponse(const ResourceResponse& response) override;
  // May be called many times for one response; each call appends to the body.
  void DidReceiveData(std::string_view data) override;
  void DidFinishLoading(int net_error) override;

  // The window's frame went: the load ends without events.
  void CancelForWindow();

 private:
  explicit XMLHttpRequest(scoped_refptr<LocalDOMWindow> window);
  ~XMLHttpRequest() override;
  void KeepWrapper(bool keep);
  void ChangeState(State state);
  // Ends the load with `type` ("error", "abort", "timeout").
  void Fail(const std::string& type);
  void OnTimeout();
  void EndLoad();
  bool IsForbiddenHeader(const std::string& lower) const;

  scoped_refptr<LocalDOMWindow> window_;
  scoped_refptr<XMLHttpRequestUpload> upload_;
  State state_ = kUnsent;
  // True from Send() until the load ends. Together with kOpened it tells a request that was only
  // opened from one already sent.
  bool send_flag_ = false;
  bool async_ = true;
  // Set by a network error, abort, timeout or a vanished window, not by an HTTP error status.
  bool error_ = false;
  bool with_credentials_ = false;
  // In milliseconds; 0 means no limit.
  uint32_t timeout_ms_ = 0;
  // The body's size until its upload is reported done.
  uint64_t upload_size_ = 0;
  ResponseType response_type_ = ResponseType::kDefault;
  // Not cleared by open(), so an override holds for later requests too.
  std::optional<std::string> override_mime_;
  std::string method_;
  GURL url_;
  HeaderList request_headers_;
  ResourceResponse response_;
  // Needed beside response_, because a default response looks the same as a real one without a
  // status code.
  bool received_response_ = false;
  std::string body_;
  // Present only while the fetcher works for this object; each way of ending a load resets it.
  std::unique_ptr<FetchHandle> handle_;
  // Held while a load runs, so that script need not keep the object.
  scoped_refptr<XMLHttpRequest> self_;
  // Whether it is a root of the collector's tracing now (KeepWrapper).
  bool kept_as_root_ = false;
  // Not owned. Set by Send() and cleared by the hook itself when the window goes.
  WindowHold* window_load_ = nullptr;
  // Separate from weak_factory_, so timers can be invalidated at the end of a load while other
  // weak pointers stay valid. Both factories come last, so they are destroyed before the members
  // that tasks would use.
  base::WeakPtrFactory<XMLHttpRequest> timeout_factory_{this};
  base::WeakPtrFactory<XMLHttpRequest> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_XMLHTTPREQUEST_XML_HTTP_REQUEST_H_
