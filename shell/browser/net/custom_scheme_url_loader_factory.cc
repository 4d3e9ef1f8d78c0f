/*
 * Answers requests for app-defined schemes by asking a JavaScript handler and turning what it
 * returns into a response. Factory runs the handler with a callback that owns the pipe ends and a
 * copy of the request. StartLoading, the callback's target, reads the answer into a Head, deals
 * with errors and redirects first, and then picks a source by protocol type: bytes in memory, a
 * Node stream, a file or another URL. The client end is moved along this path, so one branch alone
 * finishes the request. The stream and redirect loaders live on the heap and delete themselves.
 */
#include "shell/browser/net/custom_scheme_url_loader_factory.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "gin/converter.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "net/base/filename_util.h"
#include "net/base/net_errors.h"
#include "base/uuid.h"
#include "content/public/browser/storage_partition.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/net/url_pipe_loader.h"
#include "shell/browser/net/vyrk/vyrk_url_loader.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "url/gurl.h"
#include "node.h"
#include "v8.h"

namespace kestrune {

namespace {

using content::HttpHeaderList;

// In bytes, so 64 KiB. A larger chunk still goes through: the producer writes it in parts as the
// page reads, and the next chunk is not taken until the last part is in.
constexpr uint32_t kPipeCapacity = 65536;
// A stream that runs this far ahead of the page is paused until it drains.

struct Head {
  // These defaults are the response to an answer that is not an object: a handler that returns a
  // bare string gets status 200, text/html and utf-8. A length of -1 means that none was given.
  int status = 200;
  std::string mime_type = "text/html";
  std::string charset = "utf-8";
  int64_t content_length = -1;
  HttpHeaderList headers;
  std::string location;
};

const char* ReasonPhrase(int code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
  }
  return "";
}

void AddHeader(HttpHeaderList* headers, const std::string& name,
               const std::string& value) {
  auto header = std::make_unique<network::mojom::HttpHeader>();
  header->name = name;
  header->value = value;
  headers->push_back(std::move(header));
}

// Copies the fields named here and leaves the others at their defaults, so a field that a loader
// starts to depend on has to be added. The headers are rebuilt one by one because each is held by
// a unique pointer.
network::mojom::URLRequestPtr CloneRequest(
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

// `location` read against `base`, as a redirect's Location header is.
GURL ResolveLocation(const GURL& base, const std::string& location) {
  const size_t colon = location.find(':');
  const size_t slash = location.find_first_of("/?#");
  if (colon != std::string::npos && colon > 0 &&
      (slash == std::string::npos || colon < slash))
    return GURL(location);
  const std::string& spec = base.spec();
  const std::string scheme = spec.substr(0, spec.find(':') + 1);
  if (location.rfind("//", 0) == 0)
    return GURL(scheme + location);
  const size_t authority = spec.find("//") == scheme.size()
                               ? spec.find('/', scheme.size() + 2)
                               : scheme.size();
  const std::string origin = spec.substr(0, authority);
  std::string path = authority == std::string::npos ? "/" : spec.substr(authority);
  path = path.substr(0, path.find_first_of("?#"));
  if (location.empty())
    return GURL(origin + path);
  if (location[0] == '/')
    return GURL(origin + location);
  if (location[0] == '?')
    return GURL(origin + path + location);
  if (location[0] == '#')
    return GURL(spec.substr(0, spec.find('#')) + location);
  // The last segment gives way: with path "/dir/page" the slash at 4 keeps "/dir/", and "next"
  // becomes "/dir/next". If path has no slash, npos plus 1 wraps to 0 and nothing is kept.
  return GURL(origin + path.substr(0, path.rfind('/') + 1) + location);
}

bool IsObject(v8::Local<v8::Value> value) {
  return value->IsObject() && !value->IsFunction();
}

// Gives undefined alike for a non-object, a missing property and a getter that throws, so callers
// can test the type of the result without checking the object first.
v8::Local<v8::Value> Get(v8::Isolate* isolate, v8::Local<v8::Value> object,
                         const char* name) {
  v8::Local<v8::Value> value;
  if (!IsObject(object) ||
      !object.As<v8::Object>()
           ->Get(isolate->GetCurrentContext(), gin::StringToV8(isolate, name))
           .ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

// Needed where presence matters: {data: undefined} and {} look the same through Get, but only the
// first has data. Inherited properties count too.
bool Has(v8::Isolate* isolate, v8::Local<v8::Value> object, const char* name) {
  return IsObject(object) &&
         object.As<v8::Object>()
             ->Has(isolate->GetCurrentContext(), gin::StringToV8(isolate, name))
             .FromMaybe(false);
}

// No conversion is done: a number or an object gives an empty string, not its text.
std::string ToString(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  std::string out;
  if (!gin::ConvertFromV8(isolate, value, &out))
    out.clear();
  return out;
}

// The MIME type and charset of a content-type value.
void ParseContentType(const std::string& value, std::string* mime_type,
                      std::string* charset) {
  // For Text/HTML; Charset="ISO-8859-1" the type becomes text/html, and the lowercased parameters
  // yield iso-8859-1 once the quotes are trimmed. Without a charset parameter the charset is left
  // as the caller set it.
  const size_t semicolon = value.find(';');
  *mime_type = base::ToLowerASCII(
      base::TrimWhitespaceASCII(value.substr(0, semicolon), base::TRIM_ALL));
  if (semicolon == std::string::npos)
    return;
  const std::string params = base::ToLowerASCII(value.substr(semicolon + 1));
  const size_t at = params.find("charset=");
  if (at == std::string::npos)
    return;
  std::string cs = params.substr(at + 8);
  cs = cs.substr(0, cs.find(';'));
  base::TrimString(cs, " \"'", &cs);
  *charset = cs;
}

Head BuildResponseHead(v8::Isolate* isolate, v8::Local<v8::Value> answer) {
  Head head;
  if (!IsObject(answer))
    return head;
  v8::Local<v8::Value> status = Get(isolate, answer, "statusCode");
  if (status->IsInt32())
    head.status = status.As<v8::Int32>()->Value();
  v8::Local<v8::Value> charset = Get(isolate, answer, "charset");
  if (charset->IsString())
    head.charset = ToString(isolate, charset);
  v8::Local<v8::Value> mime = Get(isolate, answer, "mimeType");
  const bool mime_given = mime->IsString();
  if (mime_given)
    head.mime_type = ToString(isolate, mime);
  bool content_type_given = false;
  v8::Local<v8::Value> headers = Get(isolate, answer, "headers");
  if (IsObject(headers) && !headers->IsArray()) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> names;
    // Sorting fixes the order in which headers are applied, whatever order the object had. Names
    // are compared with their case, so "Location" and "location" are two entries; the lowercase
    // one sorts later, and its value ends up in head.location.
    std::map<std::string, v8::Local<v8::Value>> sorted;
    if (headers.As<v8::Object>()->GetOwnPropertyNames(context).ToLocal(&names)) {
      for (uint32_t i = 0; i < names->Length(); ++i) {
        v8::Local<v8::Value> name;
        v8::Local<v8::Value> value;
        if (!names->Get(context, i).ToLocal(&name) ||
            !headers.As<v8::Object>()->Get(context, name).ToLocal(&value))
          continue;
        sorted[ToString(isolate, name)] = value;
      }
    }
    for (const auto& [name, value] : sorted) {
      // Names and values with line breaks would forge further headers.
      if (name.empty() || name.find_first_of("\r\n:") != std::string::npos)
        continue;
      std::vector<std::string> values;
      if (value->IsString()) {
        values.push_back(ToString(isolate, value));
      } else if (value->IsArray()) {
        v8::Local<v8::Array> array = value.As<v8::Array>();
        for (uint32_t i = 0; i < array->Length(); ++i) {
          v8::Local<v8::Value> element;
          if (array->Get(context, i).ToLocal(&element) && element->IsString())
            values.push_back(ToString(isolate, element));
        }
      } else {
        continue;
      }
      const std::string lower = base::ToLowerASCII(name);
      for (const std::string& v : values) {
        if (v.find_first_of("\r\n") != std::string::npos)
          continue;
        AddHeader(&head.headers, name, v);
        if (lower == "content-type") {
          // A content-type header replaces both mimeType and charset of the answer. Clearing first
          // keeps the default charset from surviving: "image/png" leaves the charset empty, not
          // utf-8.
          head.mime_type.clear();
          head.charset.clear();
          ParseContentType(v, &head.mime_type, &head.charset);
          content_type_given = true;
        } else if (lower == "content-length") {
          int64_t length;
          // A value that is not wholly a 64-bit number, such as "12a", does not set the length;
          // the header itself has been added above all the same.
          if (base::StringToInt64(v, &length))
            head.content_length = length;
        } else if (lower == "location") {
          head.location = v;
        }
      }
    }
  }
  if (mime_given && !content_type_given)
    AddHeader(&head.headers, "content-type", head.mime_type);
  return head;
}

network::mojom::URLResponseHeadPtr ToMojoHead(Head head,
                                              const std::string& url) {
  network::mojom::URLResponseHeadPtr out =
      content::NewResponseHead(std::move(head.headers));
  out->http_status_code = head.status;
  out->status_text = ReasonPhrase(head.status);
  out->mime_type = head.mime_type;
  out->charset = head.charset;
  out->content_length = head.content_length;
  out->url_list = {url};
  return out;
}

void CompleteWithError(
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    int code) {
  if (client.is_valid())
    content::CompleteWithError(std::move(client), code);
}

// The wildcard lets pages of other origins fetch this body without credentials. Stream and
// redirect responses do not get it from this code; file responses do.
void SendBody(mojo::PendingRemote<network::mojom::URLLoaderClient> client,
              Head head, const std::string& url, std::string bytes) {
  AddHeader(&head.headers, "Access-Control-Allow-Origin", "*");
  content::SendResponseWithBody(std::move(client),
                                ToMojoHead(std::move(head), url),
                                std::move(bytes));
}

std::string ViewBytes(v8::Local<v8::Value> value) {
  v8::Local<v8::ArrayBufferView> view = value.As<v8::ArrayBufferView>();
  std::string bytes(view->ByteLength(), '\0');
  if (!bytes.empty())
    view->CopyContents(bytes.data(), bytes.size());
  return bytes;
}

// Pipes a Node readable stream into the response body. The stream is read
// in paused mode, one chunk in the pipe at a time, so the pipe's room is the
// only buffer; a cancelled request destroys the stream, so a handler's
// stream never runs on for a page that went away.
class ReadableStreamURLLoader : public network::mojom::URLLoader {
 public:
  // The head goes out before any listener is attached, so the client has the response before body
  // or completion. The readable listener comes last: adding it makes Node start to fill the
  // stream, and by then the end and error listeners are in place.
  static void Start(v8::Isolate* isolate, v8::Local<v8::Object> stream,
                    mojo::PendingReceiver<network::mojom::URLLoader> loader,
                    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
                    Head head, const std::string& url) {
    auto* self = new ReadableStreamURLLoader(isolate, stream, std::move(loader),
                                             std::move(client));
    mojo::ScopedDataPipeProducerHandle producer;
    mojo::ScopedDataPipeConsumerHandle consumer;
    if (mojo::CreateDataPipe(kPipeCapacity, producer, consumer) !=
        MOJO_RESULT_OK) {
      self->NotifyComplete(net::ERR_INSUFFICIENT_RESOURCES);
      return;
    }
    self->producer_ = std::make_unique<mojo::DataPipeProducer>(std::move(producer));
    self->client_->OnReceiveResponse(ToMojoHead(std::move(head), url),
                                     std::move(consumer));
    self->Subscribe("end", &ReadableStreamURLLoader::OnEnd);
    self->Subscribe("error", &ReadableStreamURLLoader::OnError);
    self->Subscribe("readable", &ReadableStreamURLLoader::NotifyReadable);
  }

  // network::mojom::URLLoader:
  void FollowRedirect(
      const std::vector<std::string>& removed_headers,
      std::vector<network::mojom::HttpHeaderPtr> modified_headers) override {}
  void SetPriority(int32_t priority) override {}
  void PauseReadingBodyFromNet() override {}
  void ResumeReadingBodyFromNet() override {}

 private:
  ReadableStreamURLLoader(
      v8::Isolate* isolate, v8::Local<v8::Object> stream,
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client)
      : receiver_(this, std::move(loader)), client_(std::move(client)),
        isolate_(isolate), stream_(isolate, stream) {
    // Unretained holds because receiver_ is a member: its handler cannot run after the loader is
    // gone.
    receiver_.set_disconnect_handler(
        base::BindOnce(&ReadableStreamURLLoader::NotifyComplete,
                       base::Unretained(this), net::ERR_FAILED));
  }

  ~ReadableStreamURLLoader() override {
    // The calls below run the stream's ticks, which may emit events: none
    // may reach this loader any more.
    weak_factory_.InvalidateWeakPtrs();
    v8::HandleScope scope(isolate_);
    for (auto& [name, handler] : handlers_) {
      v8::Local<v8::Value> argv[] = {gin::StringToV8(isolate_, name),
                                     handler.Get(isolate_)};
      CallStream("removeListener", 2, argv);
    }
    if (!ended_)
      CallStream("destroy", 0, nullptr);
  }

  void OnEnd() { NotifyComplete(net::OK); }
  void OnError() { NotifyComplete(net::ERR_FAILED); }

  // The stream may keep the function longer than the loader lives, so the function holds a weak
  // pointer and does nothing afterwards. It is also stored in handlers_, because Node removes a
  // listener by identity and the destructor must pass the same object. A second subscription to
  // one event would overwrite the first entry.
  void Subscribe(const char* event, void (ReadableStreamURLLoader::*method)()) {
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Value> fn = gin_helper::CallbackToV8Leaked(
        isolate_, base::BindRepeating(
                      [](base::WeakPtr<ReadableStreamURLLoader> self,
                         void (ReadableStreamURLLoader::*method)()) {
                        if (self)
                          (self.get()->*method)();
                      },
                      weak_factory_.GetWeakPtr(), method));
    handlers_[event].Reset(isolate_, fn);
    v8::Local<v8::Value> argv[] = {gin::StringToV8(isolate_, event), fn};
    CallStream("on", 2, argv);
  }

  // Calls a method of the stream as Node callbacks run, so its ticks and
  // microtasks run after it.
  v8::Local<v8::Value> CallStream(const char* name, int argc,
                                  v8::Local<v8::Value>* argv) {
    v8::EscapableHandleScope scope(isolate_);
    v8::Local<v8::Object> stream = stream_.Get(isolate_);
    v8::Local<v8::Context> context = stream->GetCreationContextChecked();
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Value> method;
    if (!stream->Get(context, gin::StringToV8(isolate_, name))
             .ToLocal(&method) ||
        !method->IsFunction())
      return {};
    // An exception from the app's stream stops here and gives an empty result, as a missing method
    // does; ReadMore takes that for a read that found nothing.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> result;
    if (!node::MakeCallback(isolate_, stream, method.As<v8::Function>(), argc,
                            argv, {0, 0})
             .ToLocal(&result))
      return {};
    return scope.Escape(result);
  }

  void NotifyReadable() {
    // The stream can emit readable before its read returns. Reading again from inside it would
    // nest, so the signal is noted and ReadMore acts on it.
    if (is_reading_) {
      has_read_waiting_ = true;
      return;
    }
    // Set before reading, and left clear by a read that found nothing, so
    // the next signal reads again (a stream that signals before its data
    // arrives would otherwise stall).
    readable_ = true;
    if (!is_writing_)
      ReadMore();
  }

  // Takes one chunk and starts one write, or finds nothing and waits for the next signal. For a
  // stream that holds 10 bytes: the read gives 10, the write begins, DidWrite reads again and gets
  // null, readable_ is cleared, and an end event that follows completes the load with 10 bytes
  // written.
  void ReadMore() {
    if (is_reading_)
      return;
    is_reading_ = true;
    auto weak = weak_factory_.GetWeakPtr();
    std::string bytes;
    bool got = false;
    {
      v8::HandleScope scope(isolate_);
      v8::Local<v8::Value> chunk = CallStream("read", 0, nullptr);
      if (!weak)
        return;
      if (!chunk.IsEmpty() && chunk->IsArrayBufferView()) {
        bytes = ViewBytes(chunk);
        got = true;
      } else if (!chunk.IsEmpty() && chunk->IsString()) {
        // Mends a stream with an encoding set losing its body: its text is
        // the body, in UTF-8.
        bytes = ToString(isolate_, chunk);
        got = true;
      }
    }
    if (!got) {
      is_reading_ = false;
      // A signal came in during the read, so data may have arrived after the stream was looked at:
      // read once more before giving up. Both flags are cleared first, as the nested call returns
      // at once while is_reading_ is set.
      if (has_read_waiting_) {
        has_read_waiting_ = false;
        ReadMore();
        return;
      }
      readable_ = false;
      // End or error came during the read, and NotifyComplete put it off. With nothing left to
      // write it can go out now; that deletes the loader, so no member may be used afterwards.
      if (ended_)
        NotifyComplete(result_);
      return;
    }
    // This signal need not be kept: readable_ is still set, so DidWrite reads again.
    has_read_waiting_ = false;
    // Counted before the bytes are moved away. is_writing_ is set before is_reading_ is cleared,
    // so NotifyComplete finds one of them set until the write is over.
    bytes_written_ += bytes.size();
    is_writing_ = true;
    is_reading_ = false;
    // The bytes are copied: the app may reuse or detach its Buffer while
    // the write waits for room.
    producer_->WriteChunk(
        std::make_unique<mojo::StringDataSource>(std::move(bytes)),
        base::BindOnce(&ReadableStreamURLLoader::DidWrite, weak));
  }

  // Runs when the whole chunk is in the pipe or the write has failed, as it does when the page
  // closes its end. A put-off end is reported with its own result only if the last chunk got
  // through; otherwise a short body would look complete.
  void DidWrite(MojoResult result) {
    is_writing_ = false;
    if (ended_) {
      NotifyComplete(result == MOJO_RESULT_OK ? result_ : net::ERR_FAILED);
      return;
    }
    if (result != MOJO_RESULT_OK) {
      NotifyComplete(net::ERR_FAILED);
      return;
    }
    if (readable_)
      ReadMore();
  }

  // The one way out of the loader: for end, error, failed writes and a closed pipe. While a chunk
  // is being read or written it only records the code; a later call replaces it, and ReadMore or
  // DidWrite calls again when the chunk is done. Otherwise it reports and deletes the loader, so
  // callers must return at once.
  void NotifyComplete(int code) {
    if (is_reading_ || is_writing_) {
      ended_ = true;
      result_ = code;
      return;
    }
    if (client_.is_bound()) {
      auto status =
          std::make_unique<network::mojom::URLLoaderCompletionStatus>();
      status->error_code = code;
      status->encoded_data_length = bytes_written_;
      status->encoded_body_length = bytes_written_;
      status->decoded_body_length = bytes_written_;
      client_->OnComplete(std::move(status));
    }
    delete this;
  }

  mojo::Receiver<network::mojom::URLLoader> receiver_;
  mojo::Remote<network::mojom::URLLoaderClient> client_;
  v8::Isolate* isolate_;
  v8::Global<v8::Object> stream_;
  std::unique_ptr<mojo::DataPipeProducer> producer_;
  bool is_writing_ = false;
  bool is_reading_ = false;
  int64_t bytes_written_ = 0;
  // Completion was asked for but had to wait; result_ then holds its code. A stream that ends
  // while the loader is idle never sets it.
  bool ended_ = false;
  int result_ = net::OK;
  // A signal has come since the last read that found nothing.
  bool readable_ = false;
  bool has_read_waiting_ = false;
  std::map<std::string, v8::Global<v8::Value>> handlers_;
  // Declared last so that it is destroyed first, and weak pointers die before the other members.
  base::WeakPtrFactory<ReadableStreamURLLoader> weak_factory_{this};
};

void StartLoadingStream(
    v8::Isolate* isolate, v8::Local<v8::Value> answer,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client, Head head,
    const std::string& url) {
  v8::Local<v8::Value> stream = answer;
  // Three cases: without a data property the answer itself is the stream; data of null or
  // undefined is an empty body with the given head; other data must be an object with on and
  // removeListener, or the request fails.
  if (Has(isolate, answer, "data")) {
    v8::Local<v8::Value> data = Get(isolate, answer, "data");
    if (data->IsNullOrUndefined()) {
      mojo::ScopedDataPipeProducerHandle producer;
      mojo::ScopedDataPipeConsumerHandle consumer;
      if (mojo::CreateDataPipe(kPipeCapacity, producer, consumer) !=
          MOJO_RESULT_OK) {
        CompleteWithError(std::move(client), net::ERR_INSUFFICIENT_RESOURCES);
        return;
      }
      mojo::Remote<network::mojom::URLLoaderClient> remote(std::move(client));
      remote->OnReceiveResponse(ToMojoHead(std::move(head), url),
                                std::move(consumer));
      // Closing the producer with nothing written is what ends the body: the client reads zero
      // bytes and then gets the completion.
      producer.reset();
      remote->OnComplete(std::make_unique<network::mojom::URLLoaderCompletionStatus>());
      return;
    }
    if (!IsObject(data)) {
      CompleteWithError(std::move(client), net::ERR_FAILED);
      return;
    }
    stream = data;
  }
  if (!Get(isolate, stream, "on")->IsFunction() ||
      !Get(isolate, stream, "removeListener")->IsFunction()) {
    CompleteWithError(std::move(client), net::ERR_FAILED);
    return;
  }
  ReadableStreamURLLoader::Start(isolate, stream.As<v8::Object>(),
                                 std::move(loader), std::move(client),
                                 std::move(head), url);
}

// Fetches the URL the handler named, through the session it chose (the
// default one unless it named one; a new one in memory for null), and
// hands its response on.
void StartLoadingHttp(v8::Isolate* isolate,
                      v8::Local<v8::Value> answer,
                      mojo::PendingReceiver<network::mojom::URLLoader> loader,
                      const network::mojom::URLRequest& incoming,
                      mojo::PendingRemote<network::mojom::URLLoaderClient> client,
                      bool require_valid_url) {
  // Headers and, unless the answer names one, the method come from the incoming request. Its body
  // does not: a POST gets a body from uploadData alone.
  auto request = std::make_unique<network::mojom::URLRequest>();
  for (const auto& header : incoming.headers)
    AddHeader(&request->headers, header->name, header->value);
  const GURL url(ToString(isolate, Get(isolate, answer, "url")));
  if (!url.is_valid() && require_valid_url) {
    CompleteWithError(std::move(client), net::ERR_FAILED);
    return;
  }
  request->url = url.spec();
  v8::Local<v8::Value> referrer = Get(isolate, answer, "referrer");
  if (referrer->IsString())
    request->referrer = GURL(ToString(isolate, referrer)).spec();
  v8::Local<v8::Value> method = Get(isolate, answer, "method");
  request->method = method->IsString() ? ToString(isolate, method)
                                       : incoming.method;
  if (request->method != "GET" && request->method != "HEAD") {
    v8::Local<v8::Value> upload = Get(isolate, answer, "uploadData");
    if (IsObject(upload)) {
      v8::Local<v8::Value> type = Get(isolate, upload, "contentType");
      v8::Local<v8::Value> data = Get(isolate, upload, "data");
      // Only both together make a body.
      if (type->IsString() && data->IsString()) {
        const std::string bytes = ToString(isolate, data);
        request->body = std::vector<uint8_t>(bytes.begin(), bytes.end());
        // Drops the Content-Type copied from the incoming request, however its name is spelled in
        // upper or lower case, so that it does not stand beside the upload's own.
        std::erase_if(request->headers, [](const auto& header) {
          return base::EqualsCaseInsensitiveASCII(header->name, "Content-Type");
        });
        AddHeader(&request->headers, "Content-Type", ToString(isolate, type));
      }
    }
  }
  // The page's own mode and credentials are not carried over: no-cors spares the target from
  // having to allow the custom scheme's origin, and include sends the session's cookies.
  request->mode = network::mojom::RequestMode::kNoCors;
  request->credentials_mode = network::mojom::CredentialsMode::kInclude;
  KestruneBrowserContext* context = nullptr;
  if (IsObject(answer) && Has(isolate, answer, "session")) {
    v8::Local<v8::Value> value = Get(isolate, answer, "session");
    api::Session* session = nullptr;
    if (value->IsNull()) {
      context = KestruneBrowserContext::From(
          base::Uuid::GenerateRandomV4().AsLowercaseString(), true);
    } else if (gin::ConvertFromV8(isolate, value, &session) && session &&
               session->browser_context()) {
      context = session->browser_context();
    }
  }
  // Also reached when a session was given but did not convert or has no context: the default one
  // is used, and no error is raised.
  if (!context)
    context = KestruneBrowserContext::From("", false);
  URLPipeLoader::Start(context->GetDefaultStoragePartition()->GetWeakPtr(),
                       std::move(request), std::move(loader),
                       std::move(client));
}

void StartLoadingFile(
    v8::Isolate* isolate, v8::Local<v8::Value> answer,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    const network::mojom::URLRequest& request,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client, Head head,
    const std::string& path) {
  // The file loader gets a copy of the request with the file's URL. Of head only the headers are
  // passed on, so the answer's status does not reach that loader; its mimeType does, through the
  // content-type header that BuildResponseHead adds.
  network::mojom::URLRequestPtr file_request = CloneRequest(request);
  file_request->url =
      net::FilePathToFileURL(base::FilePath(path)).spec();
  v8::Local<v8::Value> method = Get(isolate, answer, "method");
  if (method->IsString())
    file_request->method = ToString(isolate, method);
  AddHeader(&head.headers, "Access-Control-Allow-Origin", "*");
  CreateVyrkURLLoader(std::move(file_request), std::move(loader),
                      std::move(client), std::move(head.headers));
}

// A redirect answered by a handler: once the client follows it, the
// request goes to the target through a clone of the scheme's factory.
class RedirectLoader : public network::mojom::URLLoader {
 public:
  static void Start(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory,
      network::mojom::URLRedirectInfoPtr info,
      network::mojom::URLResponseHeadPtr head) {
    // The constructor copies info before it is moved to the client, so FollowRedirect can still
    // use the values.
    auto* self = new RedirectLoader(std::move(loader), std::move(client),
                                    std::move(request),
                                    std::move(target_factory), *info);
    self->client_->OnReceiveRedirect(std::move(info), std::move(head));
  }

  // Applies the redirect to the kept request, then hands both pipe ends to the scheme's factory,
  // which asks the handler again with the new URL. The client sees one unbroken load. This works
  // once: request_, target_factory_ and both ends are moved out, so the loader deletes itself.
  void FollowRedirect(
      const std::vector<std::string>& removed_headers,
      std::vector<network::mojom::HttpHeaderPtr> modified_headers) override {
    request_->url = info_.new_url;
    request_->method = info_.new_method;
    request_->referrer = info_.new_referrer;
    if (request_->method == "GET")
      request_->body.reset();
    for (const std::string& name : removed_headers) {
      std::erase_if(request_->headers, [&](const auto& header) {
        return base::EqualsCaseInsensitiveASCII(header->name, name);
      });
    }
    for (auto& header : modified_headers)
      request_->headers.push_back(std::move(header));
    mojo::Remote<network::mojom::URLLoaderFactory> factory(
        std::move(target_factory_));
    // Unbind takes the ends off this loader together with their disconnect handlers, so a later
    // close of either does not call Delete on an object that is gone.
    factory->CreateLoaderAndStart(receiver_.Unbind(), 0, 0,
                                  std::move(request_), client_.Unbind());
    delete this;
  }
  void SetPriority(int32_t) override {}
  void PauseReadingBodyFromNet() override {}
  void ResumeReadingBodyFromNet() override {}

 private:
  RedirectLoader(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory,
      const network::mojom::URLRedirectInfo& info)
      : receiver_(this, std::move(loader)), client_(std::move(client)),
        request_(std::move(request)),
        target_factory_(std::move(target_factory)) {
    info_.status_code = info.status_code;
    info_.new_method = info.new_method;
    info_.new_url = info.new_url;
    info_.new_referrer = info.new_referrer;
    // Until the redirect is followed, either side going away ends the wait. Both handlers belong
    // to members, so Unretained cannot outlive the loader.
    receiver_.set_disconnect_handler(base::BindOnce(
        &RedirectLoader::Delete, base::Unretained(this)));
    client_.set_disconnect_handler(base::BindOnce(
        &RedirectLoader::Delete, base::Unretained(this)));
  }
  void Delete() { delete this; }

  mojo::Receiver<network::mojom::URLLoader> receiver_;
  mojo::Remote<network::mojom::URLLoaderClient> client_;
  network::mojom::URLRequestPtr request_;
  mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory_;
  network::mojom::URLRedirectInfo info_;
};

class Factory : public content::SelfDeletingURLLoaderFactory {
 public:
  Factory(ProtocolType type, SchemeHandler handler)
      : type_(type), handler_(std::move(handler)) {}

  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id, uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    mojo::PendingRemote<network::mojom::URLLoaderFactory> target;
    Clone(target.InitWithNewPipeAndPassReceiver());
    const network::mojom::URLRequest& ref = *request;
    // The handler sees the request by reference for the length of the call and may answer later,
    // so the callback owns a copy. If the callback is dropped without running, the pipe ends in it
    // close and the client sees a disconnect.
    handler_.Run(ref, base::BindOnce(&CustomSchemeURLLoaderFactory::StartLoading,
                                     std::move(loader), CloneRequest(*request),
                                     std::move(client), std::move(target),
                                     type_));
  }

 private:
  const ProtocolType type_;
  const SchemeHandler handler_;
};

}  // namespace

// static
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CustomSchemeURLLoaderFactory::Create(ProtocolType type,
                                     const SchemeHandler& handler) {
  return content::SelfDeletingURLLoaderFactory::Create<Factory>(type, handler);
}

// static
void CustomSchemeURLLoaderFactory::StartLoading(
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    network::mojom::URLRequestPtr request,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory,
    ProtocolType type,
    gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  // A callback called without arguments is refused here; a null or undefined argument is not empty
  // in this sense and goes on to the checks below.
  v8::Local<v8::Value> answer = args->PeekNext();
  if (answer.IsEmpty()) {
    CompleteWithError(std::move(client), net::ERR_NOT_IMPLEMENTED);
    return;
  }
  const bool is_object = IsObject(answer);
  if (is_object) {
    v8::Local<v8::Value> error = Get(isolate, answer, "error");
    // An integer error wins over all else in the answer, data and redirects included.
    if (error->IsInt32()) {
      CompleteWithError(std::move(client), error.As<v8::Int32>()->Value());
      return;
    }
  }
  Head head = BuildResponseHead(isolate, answer);
  const std::string& url = request->url;
  const int status = head.status;
  // Redirects are handled before the type is looked at, so each type can answer with one. A 304,
  // or a 302 without a Location, goes on to the type's own handling.
  if ((status == 301 || status == 302 || status == 303 || status == 307 ||
       status == 308) &&
      !head.location.empty()) {
    std::string location = head.location;
    // The fragment of the request goes on when the target names none.
    const size_t hash = url.find('#');
    if (location.find('#') == std::string::npos && hash != std::string::npos)
      location += url.substr(hash);
    GURL target = ResolveLocation(GURL(url), location);
    if (!target.is_valid()) {
      CompleteWithError(std::move(client), net::ERR_INVALID_REDIRECT);
      return;
    }
    auto info = std::make_unique<network::mojom::URLRedirectInfo>();
    // The other cases keep the method: a HEAD answered with 303 stays HEAD, a PUT answered with
    // 302 stays PUT, and 307 and 308 change nothing.
    info->status_code = status;
    // 303, and 301/302 of a POST, go on as GET.
    info->new_method =
        (status == 303 && request->method != "HEAD") ||
                ((status == 301 || status == 302) && request->method == "POST")
            ? "GET"
            : request->method;
    info->new_url = target.spec();
    info->new_referrer = request->referrer;
    RedirectLoader::Start(std::move(loader), std::move(client),
                          CloneRequest(*request), std::move(target_factory),
                          std::move(info), ToMojoHead(std::move(head), url));
    return;
  }
  // These three types need an object to find their source in. The string, file and generic types
  // also accept a bare string, so they decide for themselves below.
  if (!is_object && (type == ProtocolType::kBuffer ||
                     type == ProtocolType::kHttp ||
                     type == ProtocolType::kStream)) {
    CompleteWithError(std::move(client), net::ERR_NOT_IMPLEMENTED);
    return;
  }
  switch (type) {
    case ProtocolType::kBuffer: {
      v8::Local<v8::Value> data = Get(isolate, answer, "data");
      if (answer->IsArrayBufferView())
        SendBody(std::move(client), std::move(head), url, ViewBytes(answer));
      else if (data->IsArrayBufferView())
        SendBody(std::move(client), std::move(head), url, ViewBytes(data));
      else
        CompleteWithError(std::move(client), net::ERR_FAILED);
      return;
    }
    case ProtocolType::kString: {
      v8::Local<v8::Value> data = Get(isolate, answer, "data");
      if (answer->IsString())
        SendBody(std::move(client), std::move(head), url,
                 ToString(isolate, answer));
      else if (data->IsString())
        SendBody(std::move(client), std::move(head), url,
                 ToString(isolate, data));
      else
        CompleteWithError(std::move(client), net::ERR_FAILED);
      return;
    }
    case ProtocolType::kFile: {
      v8::Local<v8::Value> path = Get(isolate, answer, "path");
      if (answer->IsString() || answer->IsNull())
        StartLoadingFile(isolate, answer, std::move(loader), *request,
                         std::move(client), std::move(head),
                         answer->IsNull() ? "" : ToString(isolate, answer));
      else if (path->IsString())
        StartLoadingFile(isolate, answer, std::move(loader), *request,
                         std::move(client), std::move(head),
                         ToString(isolate, path));
      else
        CompleteWithError(std::move(client), net::ERR_FAILED);
      return;
    }
    case ProtocolType::kHttp:
      StartLoadingHttp(isolate, answer, std::move(loader), *request,
                       std::move(client), true);
      return;
    case ProtocolType::kStream:
      StartLoadingStream(isolate, answer, std::move(loader), std::move(client),
                         std::move(head), url);
      return;
    // The source is found by the shape of the answer, and usable data comes before url and path:
    // with both data "x" and a url, x is sent. Null data is an empty body, while a null answer
    // fails in StartLoadingStream, having neither data nor on. An answer without data, or with
    // data of another kind such as a number, has its url tried and then its path.
    case ProtocolType::kGeneric: {
      v8::Local<v8::Value> value =
          Has(isolate, answer, "data") ? Get(isolate, answer, "data") : answer;
      if (value->IsArrayBufferView()) {
        SendBody(std::move(client), std::move(head), url, ViewBytes(value));
      } else if (value->IsString()) {
        SendBody(std::move(client), std::move(head), url,
                 ToString(isolate, value));
      } else if (value->IsNullOrUndefined() ||
                 (Get(isolate, value, "on")->IsFunction() &&
                  Get(isolate, value, "removeListener")->IsFunction())) {
        StartLoadingStream(isolate, answer, std::move(loader),
                           std::move(client), std::move(head), url);
      } else if (is_object && Get(isolate, answer, "url")->IsString()) {
        StartLoadingHttp(isolate, answer, std::move(loader), *request,
                         std::move(client), false);
      } else if (is_object && Get(isolate, answer, "path")->IsString()) {
        StartLoadingFile(isolate, answer, std::move(loader), *request,
                         std::move(client), std::move(head),
                         ToString(isolate, Get(isolate, answer, "path")));
      } else {
        CompleteWithError(std::move(client), net::ERR_FAILED);
      }
      return;
    }
  }
  // Reached when type is none of the listed values; the client still gets a completion.
  CompleteWithError(std::move(client), net::ERR_FAILED);
}

}  // namespace kestrune
