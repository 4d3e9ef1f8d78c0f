/*
 * Lets JavaScript make one network request and follow it through events. Create turns an options
 * object into a request, pins the new wrapper and calls Start, which hands a copy of the request
 * to the factory chosen for its URL. Redirects, the response and the completion status come back
 * over mojo, while the body is drained from a data pipe, one chunk for each resume call. Success
 * is reported once both the completion status and the end of the body are in. Listeners may cancel
 * from inside an event, so steps that carry on after one check running_ again.
 */
#include "shell/common/api/kestrune_api_url_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/sequenced_task_runner.h"
#include "base/strings/string_util.h"
#include "gin/arguments.h"
#include "gin/object_template_builder.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "net/base/load_flags.h"
#include "net/base/net_errors.h"
#include "node.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/net/net_module_backend.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace kestrune {
namespace api {

namespace {

// Binary search, so a table must stay in ascending byte order or entries go missing. The match is
// exact and case-sensitive: "CORS" finds nothing among the request modes. The nullptr for an
// unknown name lets callers keep their default, and a found pointer refers to the table itself, so
// it outlives the call.
template <typename T, size_t N>
const T* FindByName(const std::pair<std::string_view, T> (&table)[N],
                    std::string_view name) {
  auto it = std::lower_bound(
      std::begin(table), std::end(table), name,
      [](const auto& entry, std::string_view key) { return entry.first < key; });
  if (it == std::end(table) || it->first != name)
    return nullptr;
  return &it->second;
}

// Sorted by byte order.
constexpr std::pair<std::string_view, int> kCacheModes[] = {
    {"default", net::LOAD_NORMAL},
    {"force-cache", net::LOAD_SKIP_CACHE_VALIDATION},
    {"no-cache", net::LOAD_VALIDATE_CACHE},
    {"no-store", net::LOAD_DISABLE_CACHE},
    {"only-if-cached", net::LOAD_ONLY_FROM_CACHE | net::LOAD_SKIP_CACHE_VALIDATION},
    {"reload", net::LOAD_BYPASS_CACHE},
};

constexpr std::pair<std::string_view, network::mojom::CredentialsMode>
    kCredentialsModes[] = {
        {"include", network::mojom::CredentialsMode::kInclude},
        {"omit", network::mojom::CredentialsMode::kOmit},
        {"same-origin", network::mojom::CredentialsMode::kSameOrigin},
};

constexpr std::pair<std::string_view, network::mojom::RequestMode>
    kRequestModes[] = {
        {"cors", network::mojom::RequestMode::kCors},
        {"navigate", network::mojom::RequestMode::kNavigate},
        {"no-cors", network::mojom::RequestMode::kNoCors},
        {"same-origin", network::mojom::RequestMode::kSameOrigin},
};

// The destinations the service tells apart; the others load as "empty".
constexpr std::pair<std::string_view, network::mojom::RequestDestination>
    kDestinations[] = {
        {"audio", network::mojom::RequestDestination::kEmpty},
        {"audioworklet", network::mojom::RequestDestination::kEmpty},
        {"document", network::mojom::RequestDestination::kDocument},
        {"embed", network::mojom::RequestDestination::kEmpty},
        {"empty", network::mojom::RequestDestination::kEmpty},
        {"font", network::mojom::RequestDestination::kFont},
        {"frame", network::mojom::RequestDestination::kIframe},
        {"iframe", network::mojom::RequestDestination::kIframe},
        {"image", network::mojom::RequestDestination::kImage},
        {"manifest", network::mojom::RequestDestination::kEmpty},
        {"object", network::mojom::RequestDestination::kEmpty},
        {"paintworklet", network::mojom::RequestDestination::kEmpty},
        {"report", network::mojom::RequestDestination::kEmpty},
        {"script", network::mojom::RequestDestination::kScript},
        {"serviceworker", network::mojom::RequestDestination::kScript},
        {"style", network::mojom::RequestDestination::kStyle},
        {"track", network::mojom::RequestDestination::kEmpty},
        {"video", network::mojom::RequestDestination::kEmpty},
        {"worker", network::mojom::RequestDestination::kScript},
        {"xslt", network::mojom::RequestDestination::kEmpty},
};

// Kept sorted because Create looks names up with std::binary_search. The empty string is a valid
// entry and must stay first; Create maps it to the default policy.
constexpr std::string_view kReferrerPolicies[] = {
    "",
    "no-referrer",
    "no-referrer-when-downgrade",
    "origin",
    "origin-when-cross-origin",
    "same-origin",
    "strict-origin",
    "strict-origin-when-cross-origin",
    "unsafe-url",
};

bool IsTokenChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || std::strchr("!#$%&'*+-.^_|~`", c);
}

// The referrer the policy lets go from a request to `url`.
std::string ApplyReferrerPolicy(const std::string& policy,
                                const GURL& referrer, const GURL& url) {
  // Whatever the policy, a missing, malformed or non-HTTP referrer sends nothing.
  if (!referrer.is_valid() || !referrer.SchemeIsHTTPOrHTTPS())
    return std::string();
  // The slash turns the serialized origin into a URL with an empty path. For a page with path /a
  // and query b=1, this is the origin plus "/", while the full form below is the origin plus
  // "/a?b=1".
  const std::string origin = url::Origin::Create(referrer).Serialize() + "/";
  // No credentials and no fragment go along.
  const std::string full =
      url::Origin::Create(referrer).Serialize() + referrer.path() +
      (referrer.has_query() ? "?" + referrer.query() : std::string());
  const bool same_origin =
      url::Origin::Create(referrer).IsSameOriginWith(url::Origin::Create(url));
  // Only https to http counts as a downgrade here; the policies that don't consult this flag, such
  // as "origin" and "unsafe-url", still send a referrer in that case.
  const bool downgrade = referrer.SchemeIs("https") && url.SchemeIs("http");
  if (policy == "no-referrer")
    return std::string();
  if (policy == "unsafe-url")
    return full;
  if (policy == "no-referrer-when-downgrade")
    return downgrade ? std::string() : full;
  if (policy == "origin")
    return origin;
  if (policy == "origin-when-cross-origin")
    return same_origin ? full : origin;
  if (policy == "same-origin")
    return same_origin ? full : std::string();
  if (policy == "strict-origin")
    return downgrade ? std::string() : origin;
  // "strict-origin-when-cross-origin", the default.
  if (same_origin)
    return full;
  // Cross-origin from here on. The same-origin case above needs no downgrade test, since equal
  // origins share a scheme.
  return downgrade ? std::string() : origin;
}

// Replaces rather than appends: entries whose name differs only in case are erased first, so the
// last value wins. Adding "Accept" and then "accept" leaves just the second, with its own spelling
// and at the end of the list.
void AddHeader(std::vector<network::mojom::HttpHeaderPtr>* headers,
               const std::string& name, const std::string& value) {
  std::erase_if(*headers, [&](const network::mojom::HttpHeaderPtr& header) {
    return base::EqualsCaseInsensitiveASCII(header->name, name);
  });
  auto header = std::make_unique<network::mojom::HttpHeader>();
  header->name = name;
  header->value = value;
  headers->push_back(std::move(header));
}

// Field-by-field copy, so a field added to the request must be added here too or it is lost on the
// way to the factory. The observer and the chunked body are left out on purpose of the caller:
// they are pipe ends that can't be duplicated, and Start attaches them to each copy itself.
network::mojom::URLRequestPtr CopyRequest(
    const network::mojom::URLRequest& request) {
  auto copy = std::make_unique<network::mojom::URLRequest>();
  copy->url = request.url;
  copy->method = request.method;
  for (const auto& header : request.headers)
    AddHeader(&copy->headers, header->name, header->value);
  copy->destination = request.destination;
  copy->body = request.body;
  copy->mode = request.mode;
  copy->credentials_mode = request.credentials_mode;
  copy->redirect_mode = request.redirect_mode;
  copy->referrer = request.referrer;
  copy->referrer_policy = request.referrer_policy;
  copy->request_initiator = request.request_initiator;
  copy->load_flags = request.load_flags;
  return copy;
}

// Builds an object from lower-case header name to an array of values, in arrival order. Two
// "Set-Cookie" headers become one "set-cookie" key holding two strings, and a single header still
// gets an array. Without headers the result is an empty object, so script can index it either way.
v8::Local<v8::Value> HeadersToJS(
    v8::Isolate* isolate,
    const std::optional<std::vector<network::mojom::HttpHeaderPtr>>& headers) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  if (!headers)
    return object;
  for (const auto& header : *headers) {
    v8::Local<v8::String> key =
        gin::StringToV8(isolate, base::ToLowerASCII(header->name));
    v8::Local<v8::Value> existing;
    v8::Local<v8::Array> values;
    if (object->Get(context, key).ToLocal(&existing) && existing->IsArray()) {
      values = existing.As<v8::Array>();
    } else {
      values = v8::Array::New(isolate);
      object->Set(context, key, values).Check();
    }
    values->Set(context, values->Length(), gin::StringToV8(isolate, header->value))
        .Check();
  }
  return object;
}

// A chunk of the body, copied out of the JavaScript buffer.
class OwnedBytesSource : public mojo::DataPipeProducer::DataSource {
 public:
  // Owning the bytes keeps them stable while the producer works through them, even if script
  // changes or drops its buffer in the meantime.
  explicit OwnedBytesSource(std::vector<char> bytes)
      : bytes_(std::move(bytes)) {}
  uint64_t GetLength() const override { return bytes_.size(); }
  ReadResult Read(uint64_t offset, base::span<char> buffer) override {
    ReadResult result;
    // An offset at or past the end gives zero bytes and no error. Otherwise the read is cut to
    // what is left: with 10 bytes, offset 8 and room for 4, it returns 2.
    if (offset >= bytes_.size())
      return result;
    result.bytes_read = std::min<size_t>(buffer.size(), bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, result.bytes_read, buffer.data());
    return result;
  }

 private:
  const std::vector<char> bytes_;
};

// The source of a chunked upload: the network service asks for the body,
// the JavaScript function it wraps is called with this object and pushes
// the chunks through write() (one at a time) and ends them with done().
class JSChunkedDataPipeGetter
    : public gin::Wrappable<JSChunkedDataPipeGetter>,
      public network::mojom::ChunkedDataPipeGetter {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The object belongs to its JavaScript wrapper, so whoever creates it must hold the handle for
  // as long as the upload may run; SimpleURLLoaderWrapper::Create pins it for that.
  static gin::Handle<JSChunkedDataPipeGetter> Create(
      v8::Isolate* isolate, v8::Local<v8::Function> body_func,
      mojo::PendingReceiver<network::mojom::ChunkedDataPipeGetter> receiver) {
    return gin::CreateHandle(
        isolate,
        new JSChunkedDataPipeGetter(isolate, body_func, std::move(receiver)));
  }

  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    return gin::Wrappable<JSChunkedDataPipeGetter>::GetObjectTemplateBuilder(
               isolate)
        .SetMethod("write", &JSChunkedDataPipeGetter::WriteChunk)
        .SetMethod("done", &JSChunkedDataPipeGetter::Done);
  }
  const char* GetTypeName() override { return "JSChunkedDataPipeGetter"; }

  // network::mojom::ChunkedDataPipeGetter:
  void GetSize(GetSizeCallback callback) override {
    // Kept unanswered until done(), because the total is unknown while chunks are still coming.
    // Its presence also marks the upload as open for WriteChunk and Done.
    size_callback_ = std::move(callback);
  }
  // Finish clears the function, so a read that comes after the upload has ended stops at the first
  // check.
  void StartReading(mojo::ScopedDataPipeProducerHandle pipe) override {
    if (body_func_.IsEmpty()) {
      LOG(ERROR) << "Tried to read twice from a JSChunkedDataPipeGetter";
      return;
    }
    // Must be set before the function runs, since script may call write() straight away from
    // inside it.
    data_producer_ = std::make_unique<mojo::DataPipeProducer>(std::move(pipe));
    v8::HandleScope handle_scope(isolate_);
    v8::Local<v8::Object> wrapper;
    if (!GetWrapper(isolate_).ToLocal(&wrapper))
      return;
    v8::Local<v8::Function> func = body_func_.Get(isolate_);
    v8::Local<v8::Context> context = func->GetCreationContextChecked();
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> argv[] = {wrapper};
    // node::MakeCallback also runs pending ticks and promise jobs afterwards, which a plain call
    // from native code would not do.
    node::MakeCallback(isolate_, context->Global(), func, 1, argv, {0, 0})
        .IsEmpty();
  }

 private:
  JSChunkedDataPipeGetter(
      v8::Isolate* isolate, v8::Local<v8::Function> body_func,
      mojo::PendingReceiver<network::mojom::ChunkedDataPipeGetter> receiver)
      : receiver_(this, std::move(receiver)),
        isolate_(isolate),
        body_func_(isolate, body_func) {}
  ~JSChunkedDataPipeGetter() override = default;

  // Copies one view into the pipe and returns a promise that settles when the write completes.
  // Misuse rejects the promise instead of throwing. Writing needs both the size callback and the
  // producer, so it works only after GetSize and StartReading have arrived and before Finish has
  // run.
  v8::Local<v8::Promise> WriteChunk(v8::Local<v8::Value> chunk) {
    gin_helper::Promise<void> promise(isolate_);
    v8::Local<v8::Promise> handle = promise.GetHandle();
    if (!chunk->IsArrayBufferView()) {
      promise.RejectWithErrorMessage("Expected an ArrayBufferView");
      return handle;
    }
    if (is_writing_) {
      promise.RejectWithErrorMessage("Only one write can be pending at a time");
      return handle;
    }
    if (!size_callback_ || !data_producer_) {
      promise.RejectWithErrorMessage("Can't write after calling done()");
      return handle;
    }
    is_writing_ = true;
    v8::Local<v8::ArrayBufferView> view = chunk.As<v8::ArrayBufferView>();
    std::vector<char> bytes(view->ByteLength());
    view->CopyContents(bytes.data(), bytes.size());
    // Counted when the chunk is accepted, not when it is written; Done reports this sum as the
    // body size. Chunks of 100 and 50 bytes give 150.
    bytes_written_ += bytes.size();
    data_producer_->WriteChunk(
        std::make_unique<OwnedBytesSource>(std::move(bytes)),
        base::BindOnce(&JSChunkedDataPipeGetter::OnWriteChunkComplete,
                       weak_factory_.GetWeakPtr(), std::move(promise)));
    return handle;
  }

  void OnWriteChunkComplete(gin_helper::Promise<void> promise,
                            MojoResult result) {
    // Cleared before the promise settles, so that script continuing from it can write the next
    // chunk at once.
    is_writing_ = false;
    if (result == MOJO_RESULT_OK) {
      promise.Resolve();
      return;
    }
    promise.RejectWithErrorMessage("mojo result not ok: " +
                                   std::to_string(result));
    // A failed write ends the whole upload. The size callback is dropped without an answer, and
    // the closed pipe tells the other side.
    Finish();
  }

  // Ends the body by answering the pending size request with the total. A second call finds the
  // callback gone and does nothing.
  void Done() {
    if (!size_callback_)
      return;
    std::move(size_callback_).Run(net::OK, bytes_written_);
    Finish();
  }

  // The receiver goes before the size callback: mojo does not allow a response callback to be
  // destroyed unanswered while its pipe is still open.
  void Finish() {
    body_func_.Reset();
    data_producer_.reset();
    receiver_.reset();
    size_callback_.Reset();
  }

  // Declared before receiver_ so that it is destroyed after it. Members go in reverse order, and
  // an unanswered callback may only die once its pipe is closed.
  GetSizeCallback size_callback_;
  mojo::Receiver<network::mojom::ChunkedDataPipeGetter> receiver_;
  std::unique_ptr<mojo::DataPipeProducer> data_producer_;
  bool is_writing_ = false;
  uint64_t bytes_written_ = 0;
  v8::Isolate* const isolate_;
  v8::Global<v8::Function> body_func_;
  // Last member, so weak pointers are invalidated before any other member is destroyed.
  base::WeakPtrFactory<JSChunkedDataPipeGetter> weak_factory_{this};
};

gin::WrapperInfo JSChunkedDataPipeGetter::kWrapperInfo = {
    gin::kEmbedderNativeGin};

}  // namespace

gin::WrapperInfo SimpleURLLoaderWrapper::kWrapperInfo = {
    gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> SimpleURLLoaderWrapper::Create(gin::Arguments* args) {
  // Errors in the options come in two kinds: a bad URL or header throws, while an unknown name for
  // mode, destination, credentials, cache or referrer policy is ignored and the default stays.
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Value> first;
  if (!args->GetNext(&first) || !first->IsObject()) {
    args->ThrowTypeError("Expected a dictionary");
    return v8::Local<v8::Value>();
  }
  gin_helper::Dictionary opts(isolate, first.As<v8::Object>());
  auto request = std::make_unique<network::mojom::URLRequest>();
  request->method = "GET";
  request->mode = network::mojom::RequestMode::kNoCors;
  request->credentials_mode = network::mojom::CredentialsMode::kInclude;
  request->destination = network::mojom::RequestDestination::kEmpty;
  opts.Get("method", &request->method);
  std::string url_text;
  // A missing url leaves the text empty, which fails the validity check below just as a malformed
  // one does.
  opts.Get("url", &url_text);
  const GURL url(url_text);
  if (!url.is_valid()) {
    args->ThrowTypeError("Invalid URL");
    return v8::Local<v8::Value>();
  }
  request->url = url.spec();

  std::string referrer;
  opts.Get("referrer", &referrer);
  std::string policy = "strict-origin-when-cross-origin";
  std::string policy_name;
  if (opts.Get("referrerPolicy", &policy_name)) {
    // Unlike the table lookups further down, policy names match in any case: "Origin" is accepted
    // as "origin".
    policy_name = base::ToLowerASCII(policy_name);
    if (std::binary_search(std::begin(kReferrerPolicies),
                           std::end(kReferrerPolicies), policy_name)) {
      policy = policy_name.empty() ? "strict-origin-when-cross-origin"
                                   : policy_name;
    }
  }
  request->referrer_policy = policy;
  request->referrer = ApplyReferrerPolicy(policy, GURL(referrer), url);

  std::string origin;
  if (opts.Get("origin", &origin) && !origin.empty())
    request->request_initiator = url::Origin::Create(GURL(origin)).Serialize();

  std::string name;
  if (opts.Get("mode", &name)) {
    if (const auto* mode = FindByName(kRequestModes, name))
      request->mode = *mode;
  }
  if (opts.Get("destination", &name)) {
    if (const auto* destination = FindByName(kDestinations, name))
      request->destination = *destination;
  }
  bool credentials_given = false;
  if (opts.Get("credentials", &name)) {
    if (const auto* mode = FindByName(kCredentialsModes, name)) {
      request->credentials_mode = *mode;
      credentials_given = true;
    }
  }

  v8::Local<v8::Value> extra;
  // Headers are gathered first and added only if every value is a string. With {a: "1", b: 2}
  // neither is added, and no error is thrown for it.
  if (opts.Get("extraHeaders", &extra) && extra->IsObject()) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> object = extra.As<v8::Object>();
    v8::Local<v8::Array> keys;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool all_strings = object->GetOwnPropertyNames(context).ToLocal(&keys);
    for (uint32_t i = 0; all_strings && i < keys->Length(); ++i) {
      v8::Local<v8::Value> key;
      v8::Local<v8::Value> value;
      if (!keys->Get(context, i).ToLocal(&key) ||
          !object->Get(context, key).ToLocal(&value) || !value->IsString()) {
        all_strings = false;
        break;
      }
      pairs.emplace_back(gin::V8ToString(isolate, key),
                         gin::V8ToString(isolate, value));
    }
    if (all_strings) {
      for (const auto& [header_name, header_value] : pairs) {
        const bool name_ok =
            !header_name.empty() &&
            std::all_of(header_name.begin(), header_name.end(),
                        [](char c) { return IsTokenChar(c); });
        // The length 3 is needed because the set begins with a NUL, at which a plain C string
        // would end. CR and LF must be kept out, as they would end the header line and let a value
        // start another.
        const bool value_ok =
            header_value.find_first_of(std::string_view("\0\r\n", 3)) ==
            std::string::npos;
        if (!name_ok || !value_ok) {
          args->ThrowTypeError("Invalid header name or value");
          return v8::Local<v8::Value>();
        }
        AddHeader(&request->headers, header_name, header_value);
      }
    }
  }

  if (opts.Get("cache", &name)) {
    if (const int* flags = FindByName(kCacheModes, name))
      request->load_flags |= *flags;
  }

  uint32_t options = kURLLoadOptionSniffMimeType;
  v8::Local<v8::Value> flag;
  const bool use_session_cookies =
      opts.Get("useSessionCookies", &flag) && flag->BooleanValue(isolate);
  // An unrecognised credentials name counts as none given, because the flag is set only on a table
  // match. A recognised one makes useSessionCookies irrelevant here.
  if (!credentials_given && !use_session_cookies) {
    // Without a word about credentials the request neither sends nor
    // stores cookies, while logins still work.
    request->credentials_mode = network::mojom::CredentialsMode::kInclude;
    options |= kURLLoadOptionBlockAllCookies;
  }
  if (opts.Get("bypassCustomProtocolHandlers", &flag) &&
      flag->BooleanValue(isolate)) {
    options |= kBypassCustomProtocolHandlers;
  }

  mojo::PendingRemote<network::mojom::ChunkedDataPipeGetter> chunked;
  gin::Handle<JSChunkedDataPipeGetter> getter;
  v8::Local<v8::Value> body;
  // A view is sent as a fixed body and a function as a chunked one; other types are ignored and
  // the request goes without a body.
  if (opts.Get("body", &body)) {
    if (body->IsArrayBufferView()) {
      v8::Local<v8::ArrayBufferView> view = body.As<v8::ArrayBufferView>();
      std::vector<uint8_t> bytes(view->ByteLength());
      view->CopyContents(bytes.data(), bytes.size());
      // A copy, so script can reuse its buffer. It stays in the stored request, which lets a
      // restart send it again, unlike a chunked body.
      request->body = std::move(bytes);
    } else if (body->IsFunction()) {
      getter = JSChunkedDataPipeGetter::Create(
          isolate, body.As<v8::Function>(),
          chunked.InitWithNewPipeAndPassReceiver());
    }
  }

  content::BrowserContext* browser_context = nullptr;
  // Without a backend the context stays null. FactoryForURL then has no factory to give, and the
  // failure reaches script as an "error" event rather than an exception here.
  if (NetModuleBackend* backend = NetModuleBackend::Get()) {
    v8::Local<v8::Value> session_value;
    v8::Local<v8::Value> partition_value;
    opts.Get("session", &session_value);
    opts.Get("partition", &partition_value);
    browser_context =
        backend->BrowserContextFor(isolate, session_value, partition_value);
  }

  auto* wrapper = new SimpleURLLoaderWrapper(isolate, browser_context,
                                             std::move(request), options,
                                             std::move(chunked));
  gin::Handle<SimpleURLLoaderWrapper> handle =
      gin::CreateHandle(isolate, wrapper);
  if (handle.IsEmpty())
    return v8::Local<v8::Value>();
  v8::Local<v8::Object> object = handle.ToV8().As<v8::Object>();
  // A strong handle to its own JavaScript object: script may drop its reference while the load
  // runs, and the object must not be collected before the last event. Finish and Cancel release
  // it.
  wrapper->pin_.Reset(isolate, object);
  // The getter needs its own pin, since the network side reaches it only through a pipe, which
  // does not keep a JavaScript object alive.
  if (!getter.IsEmpty())
    wrapper->pinned_chunk_pipe_getter_.Reset(isolate, getter.ToV8());
  wrapper->Start();
  return object;
}

SimpleURLLoaderWrapper::SimpleURLLoaderWrapper(
    v8::Isolate* isolate,
    content::BrowserContext* browser_context,
    network::mojom::URLRequestPtr request,
    uint32_t options,
    mojo::PendingRemote<network::mojom::ChunkedDataPipeGetter> chunked_body)
    : isolate_(isolate),
      browser_context_(browser_context),
      request_options_(options),
      request_(std::move(request)),
      chunked_body_(std::move(chunked_body)) {}

SimpleURLLoaderWrapper::~SimpleURLLoaderWrapper() = default;

gin::ObjectTemplateBuilder SimpleURLLoaderWrapper::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<
             SimpleURLLoaderWrapper>::GetObjectTemplateBuilder(isolate)
      .SetMethod("cancel", &SimpleURLLoaderWrapper::Cancel);
}

const char* SimpleURLLoaderWrapper::GetTypeName() {
  return "SimpleURLLoaderWrapper";
}

network::mojom::URLLoaderFactory* SimpleURLLoaderWrapper::FactoryForURL(
    const std::string& url) {
  // Releases the factory held for the previous URL first; the backend gets this member as a place
  // to leave one that must live as long as the load.
  own_factory_.reset();
  NetModuleBackend* backend = NetModuleBackend::Get();
  if (!backend)
    return nullptr;
  return backend->FactoryFor(browser_context_, url, request_options_,
                             &own_factory_);
}

void SimpleURLLoaderWrapper::Start() {
  // Runs once from Create and again for each redirect to another scheme. It works on a copy
  // because the stored request must survive for such a restart.
  running_ = true;
  network::mojom::URLRequestPtr copy = CopyRequest(*request_);
  mojo::PendingRemote<network::mojom::URLLoaderNetworkServiceObserver> observer;
  observers_.Add(this, observer.InitWithNewPipeAndPassReceiver());
  copy->observer = std::move(observer);
  // A chunked body can be read once: a restart after a redirect to
  // another scheme goes without it.
  if (chunked_body_.is_valid())
    copy->chunked_body = std::move(chunked_body_);
  // On a restart both ends are still bound to the previous loader, and they have to be unbound
  // before new pipes can be attached.
  loader_.reset();
  client_receiver_.reset();
  network::mojom::URLLoaderFactory* factory = FactoryForURL(copy->url);
  // Posted instead of called directly because Create has not returned yet: an "error" emitted now
  // would fire before script could attach a listener.
  if (!factory) {
    // A utility process the browser gave no network.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(&SimpleURLLoaderWrapper::Finish,
                                  weak_factory_.GetWeakPtr(), net::ERR_FAILED));
    return;
  }
  factory->CreateLoaderAndStart(loader_.BindNewPipeAndPassReceiver(), 0,
                                 request_options_, std::move(copy),
                                 client_receiver_.BindNewPipeAndPassRemote());
  // Unretained is fine because the receiver is a member: once it is reset or destroyed with this
  // object, the handler can't run.
  client_receiver_.set_disconnect_handler(base::BindOnce(
      &SimpleURLLoaderWrapper::OnDisconnect, base::Unretained(this)));
}

// Empty once the JavaScript object is gone; callers then have nobody to emit to and stop.
v8::MaybeLocal<v8::Context> SimpleURLLoaderWrapper::WrapperContext() {
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return v8::MaybeLocal<v8::Context>();
  return wrapper->GetCreationContext();
}

void SimpleURLLoaderWrapper::OnDisconnect() {
  // The loader went away without a word: the service died, or a factory
  // dropped the request.
  if (!completion_)
    Finish(net::ERR_FAILED);
}

// Tells script first, then either lets the current loader follow the redirect or starts over with
// another factory. The choice depends on the schemes of the current and the new URL.
void SimpleURLLoaderWrapper::OnReceiveRedirect(
    network::mojom::URLRedirectInfoPtr info,
    network::mojom::URLResponseHeadPtr head) {
  if (!running_)
    return;
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context;
  if (!WrapperContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  const GURL new_url(info->new_url);
  gin_helper::Dictionary redirect = gin_helper::Dictionary::CreateEmpty(isolate_);
  redirect.Set("statusCode", info->status_code);
  redirect.Set("newMethod", info->new_method);
  redirect.Set("newUrl", info->new_url);
  redirect.Set("newSiteForCookies",
               url::Origin::Create(new_url).Serialize());
  redirect.Set("newReferrer", info->new_referrer);
  redirect.Set("insecureSchemeWasUpgraded", false);
  redirect.Set("isSignedExchangeFallbackRedirect", false);
  Emit("redirect", redirect, HeadersToJS(isolate_, head->headers));
  // A listener may have cancelled.
  if (!running_ || !loader_.is_bound())
    return;
  const GURL current(request_->url);
  // WebSocket schemes count as web, so a redirect between http, https, ws and wss stays with the
  // same loader.
  auto web = [](const GURL& u) {
    return u.SchemeIsHTTPOrHTTPS() || u.SchemeIs("ws") || u.SchemeIs("wss");
  };
  if (web(new_url) && web(current)) {
    // Kept up to date on each hop: the next redirect compares its scheme with this URL, and the
    // response falls back on it when no URL list is given.
    request_->url = new_url.spec();
    request_->method = info->new_method;
    loader_->FollowRedirect({}, {});
    return;
  }
  // Another scheme: the request starts again there, through the factory
  // that serves it.
  if (info->new_method != request_->method &&
      (info->new_method == "GET" || info->new_method == "HEAD")) {
    // When a POST is redirected as a GET, the body goes, and with it headers such as Content-Type
    // and Content-Length that described it. A redirect that keeps the method keeps both.
    request_->body.reset();
    std::erase_if(request_->headers, [](const auto& header) {
      return base::StartsWith(base::ToLowerASCII(header->name), "content-");
    });
  }
  request_->url = new_url.spec();
  request_->method = info->new_method;
  request_->referrer = info->new_referrer;
  Start();
}

void SimpleURLLoaderWrapper::OnReceiveResponse(
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body) {
  if (!running_)
    return;
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context;
  if (!WrapperContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate_);
  dict.Set("statusCode", head->http_status_code);
  dict.Set("statusMessage", head->status_text);
  gin_helper::Dictionary version = gin_helper::Dictionary::CreateEmpty(isolate_);
  version.Set("major", head->http_version_major);
  version.Set("minor", head->http_version_minor);
  dict.Set("httpVersion", version);
  dict.Set("headers", HeadersToJS(isolate_, head->headers));
  // Unlike "headers", this list keeps the names' own case, the order and each repeated line as a
  // separate entry.
  v8::Local<v8::Array> raw = v8::Array::New(isolate_);
  if (head->headers) {
    for (const auto& header : *head->headers) {
      gin_helper::Dictionary line = gin_helper::Dictionary::CreateEmpty(isolate_);
      line.Set("key", header->name);
      line.Set("value", header->value);
      raw->Set(context, raw->Length(), line.GetHandle()).Check();
    }
  }
  dict.Set("rawHeaders", raw);
  dict.Set("mimeType", head->mime_type);
  const std::string final_url =
      head->url_list.empty() ? request_->url : head->url_list.back();
  // Stored before the event, so that a listener calling cancel closes this pipe too.
  body_ = std::move(body);
  Emit("response-started", final_url, dict);
  if (!running_)
    return;
  // No body to wait for, so only the completion status is outstanding.
  if (!body_.is_valid()) {
    MaybeFinish();
    return;
  }
  // Manual arming means one notification per arming. ReadBody arms when it finds the pipe empty
  // and Resume when script wants more, so nothing is read in between.
  body_watcher_ = std::make_unique<mojo::SimpleWatcher>(
      FROM_HERE, mojo::SimpleWatcher::ArmingPolicy::MANUAL);
  body_watcher_->Watch(
      body_.get(), MOJO_HANDLE_SIGNAL_READABLE,
      base::BindRepeating(&SimpleURLLoaderWrapper::OnBodyReadable,
                          base::Unretained(this)));
  // A small body is often in the pipe already: no trip through the loop.
  ReadBody();
}

// The result can be ignored: ReadBody learns from the pipe itself whether there is data or the
// producer has closed.
void SimpleURLLoaderWrapper::OnBodyReadable(MojoResult) {
  ReadBody();
}

// Does at most one chunk per call and then waits for Resume. While script holds off, the pipe
// fills up and the sender is slowed down instead of data piling up here.
void SimpleURLLoaderWrapper::ReadBody() {
  if (!running_ || waiting_for_resume_ || !body_.is_valid())
    return;
  // All that is in the pipe, in one chunk: fewer, larger "data" events.
  uint32_t size = 0;
  body_->ReadData(nullptr, &size, MOJO_READ_DATA_FLAG_QUERY);
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context;
  if (!WrapperContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::ArrayBuffer> chunk;
  MojoResult result = MOJO_RESULT_SHOULD_WAIT;
  if (size > 0) {
    const uint32_t allocated = size;
    chunk = v8::ArrayBuffer::New(isolate_, allocated);
    result = body_->ReadData(chunk->Data(), &size, MOJO_READ_DATA_FLAG_NONE);
    // The read may return less than the query promised; the copy keeps script from seeing unfilled
    // bytes at the end of the chunk.
    if (result == MOJO_RESULT_OK && size < allocated) {
      v8::Local<v8::ArrayBuffer> exact = v8::ArrayBuffer::New(isolate_, size);
      std::memcpy(exact->Data(), chunk->Data(), size);
      chunk = exact;
    }
  } else {
    // With nothing available, an empty read tells the two cases apart: "should wait" means the
    // pipe is still open, an error means the producer has closed it.
    result = body_->ReadData(nullptr, &size, MOJO_READ_DATA_FLAG_NONE);
  }
  if (result == MOJO_RESULT_SHOULD_WAIT ||
      (result == MOJO_RESULT_OK && size == 0)) {
    body_watcher_->ArmOrNotify();
    return;
  }
  if (result != MOJO_RESULT_OK) {
    // The producer closed: the whole body is here.
    body_watcher_.reset();
    body_.reset();
    MaybeFinish();
    return;
  }
  body_received_ += size;
  // Set before emitting, because a listener may call resume from inside the "data" event; set
  // afterwards, it would undo that and stall the load.
  waiting_for_resume_ = true;
  gin_helper::Translater resume = base::BindRepeating(
      [](base::WeakPtr<SimpleURLLoaderWrapper> self, gin_helper::Arguments*) {
        if (self)
          self->Resume();
      },
      weak_factory_.GetWeakPtr());
  // Sent ahead of the chunk it counts: after chunks of 100 and 50 bytes, the second event says
  // 150. A listener that cancels here gets no "data" event for the chunk.
  Emit("download-progress", static_cast<double>(body_received_));
  if (!running_)
    return;
  Emit("data", chunk.As<v8::Value>(),
       gin_helper::CreateFunctionFromTranslater(isolate_, resume, true));
}

void SimpleURLLoaderWrapper::Resume() {
  waiting_for_resume_ = false;
  if (!running_ || !body_watcher_)
    return;
  // Read again later, not inside the reader's own call.
  body_watcher_->ArmOrNotify();
}

// The status and the end of the body travel on separate pipes and can arrive in either order. An
// error ends the load at once and discards unread data; success waits until the body is drained.
void SimpleURLLoaderWrapper::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  if (!running_)
    return;
  completion_ = status->error_code;
  if (status->error_code != net::OK) {
    Finish(status->error_code);
    return;
  }
  // The rest of the body (or its end) may be in the pipe already.
  if (body_.is_valid() && !waiting_for_resume_) {
    ReadBody();
    return;
  }
  // If a chunk still awaits resume, this does nothing yet; the stored status is used when a later
  // ReadBody reaches the end.
  MaybeFinish();
}

// Called from both sides, when the body ends and when the status arrives. Whichever comes second
// passes the check and finishes the load.
void SimpleURLLoaderWrapper::MaybeFinish() {
  if (!completion_ || body_.is_valid())
    return;
  Finish(*completion_);
}

void SimpleURLLoaderWrapper::Finish(int net_error) {
  if (!running_)
    return;
  // Cleared first, so a listener that calls cancel during the last event, or a late posted Finish,
  // can't cause a second one.
  running_ = false;
  v8::HandleScope handle_scope(isolate_);
  // Alive through the last event even if nothing else holds it.
  v8::Local<v8::Object> keep = pin_.Get(isolate_);
  // The watcher goes before the pipe it watches, and all connections are closed before script
  // hears of the end, so nothing more can arrive during the event.
  body_watcher_.reset();
  body_.reset();
  loader_.reset();
  client_receiver_.reset();
  observers_.Clear();
  if (net_error == net::OK)
    Emit("complete");
  else
    Emit("error", net::ErrorToString(net_error));
  // From here the object may be collected once script lets go of it. Releasing the pin must stay
  // after the last event.
  pin_.Reset();
  pinned_chunk_pipe_getter_.Reset();
  (void)keep;
}

// Stops without any event and can be called repeatedly, also from inside a listener. A resume
// function still held by script does nothing afterwards, since Resume checks running_.
void SimpleURLLoaderWrapper::Cancel() {
  running_ = false;
  body_watcher_.reset();
  body_.reset();
  loader_.reset();
  client_receiver_.reset();
  observers_.Clear();
  own_factory_.reset();
  pin_.Reset();
  pinned_chunk_pipe_getter_.Reset();
}

void SimpleURLLoaderWrapper::OnSSLCertificateError(
    const std::string& url, int32_t net_error,
    OnSSLCertificateErrorCallback callback) {
  // A net request never overrides a certificate error.
  std::move(callback).Run(net_error);
}

void SimpleURLLoaderWrapper::OnAuthRequired(
    const std::string& url, bool first_auth_attempt,
    network::mojom::AuthChallengeInfoPtr info,
    std::vector<network::mojom::HttpHeaderPtr> response_headers,
    OnAuthRequiredCallback callback) {
  // Each early exit still answers, with no credentials, so the network side is not left waiting
  // for a login.
  if (!running_) {
    std::move(callback).Run(false, std::string(), std::string());
    return;
  }
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Context> context;
  if (!WrapperContext().ToLocal(&context)) {
    std::move(callback).Run(false, std::string(), std::string());
    return;
  }
  v8::Context::Scope context_scope(context);
  const GURL challenger(info->challenger);
  gin_helper::Dictionary auth = gin_helper::Dictionary::CreateEmpty(isolate_);
  auth.Set("isProxy", info->is_proxy);
  auth.Set("scheme", info->scheme);
  auth.Set("host", challenger.host());
  // Gives the scheme's default when the challenger names no port, such as 443 for https.
  auth.Set("port", challenger.EffectiveIntPort());
  auth.Set("realm", info->realm);
  // The answer can be given only once, but the function handed to script is built from a repeating
  // callback. Sharing the one-time callback lets the first call use it up and later calls find it
  // empty.
  auto answer = std::make_shared<OnAuthRequiredCallback>(std::move(callback));
  gin_helper::Translater translater = base::BindRepeating(
      [](std::shared_ptr<OnAuthRequiredCallback> answer,
         gin_helper::Arguments* args) {
        if (!*answer)
          return;
        v8::Local<v8::Value> username = args->PeekNext();
        std::string user;
        std::string password;
        // Both strings are needed. Calling with no arguments, or with a user name alone, gives up
        // on the login instead of sending half of it.
        if (args->GetNext(&user) && args->GetNext(&password)) {
          std::move(*answer).Run(true, user, password);
          return;
        }
        (void)username;
        std::move(*answer).Run(false, std::string(), std::string());
      },
      answer);
  Emit("login", auth,
       gin_helper::CreateFunctionFromTranslater(isolate_, translater, true));
}

// Counts become doubles because that is what a JavaScript number is; they stay exact up to 2^53
// bytes.
void SimpleURLLoaderWrapper::OnUploadProgress(int64_t current, int64_t total) {
  if (!running_)
    return;
  Emit("upload-progress", static_cast<double>(current),
       static_cast<double>(total));
}

}  // namespace api
}  // namespace kestrune
