/*
 * Lets script watch, hold up and change the requests of a browser context. Each event has at most
 * one listener, set with an optional URL and type filter. For the events before a request, before
 * its headers are sent and on received headers, the caller's callback waits in pending_responses_
 * under the request id until the listener answers. The answer is written through the caller's
 * pointers and the result is posted. The other events only notify. The end of a request must be
 * reported here, as that drops its waiting callback.
 */
#include "shell/browser/api/kestrune_api_web_request.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/supports_user_data.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/api/kestrune_api_web_frame_main.h"
#include "shell/common/gin_converters/net_converter.h"

namespace kestrune::api {

namespace {

// The context's link to its live object; owned by the context.
struct WebRequestLink : base::SupportsUserData::Data {
  // The address of this byte is the user-data key; its value plays no part.
  static const char kKey;
  // Runs when the context drops its user data, and also when the link is replaced or removed. A
  // pointer still set here means that the object is alive and has to learn that it lost its
  // context.
  ~WebRequestLink() override {
    if (web_request)
      web_request->OnBrowserContextDestroyed();
  }
  // Not owning: the destructor of WebRequest clears it before the link is removed.
  WebRequest* web_request = nullptr;
};
const char WebRequestLink::kKey = 0;

struct ResourceTypeEntry {
  const char* name;
  WebRequestResourceType type;
};
// Sorted by name for the lookup of filter names.
constexpr ResourceTypeEntry kResourceTypes[] = {
    {"cspReport", WebRequestResourceType::kCspReport},
    {"font", WebRequestResourceType::kFont},
    {"image", WebRequestResourceType::kImage},
    {"mainFrame", WebRequestResourceType::kMainFrame},
    {"media", WebRequestResourceType::kMedia},
    {"object", WebRequestResourceType::kObject},
    {"ping", WebRequestResourceType::kPing},
    {"script", WebRequestResourceType::kScript},
    {"stylesheet", WebRequestResourceType::kStylesheet},
    {"subFrame", WebRequestResourceType::kSubFrame},
    {"webSocket", WebRequestResourceType::kWebSocket},
    {"xhr", WebRequestResourceType::kXhr},
};

// Internalized strings suit property names that are used again for request after request.
v8::Local<v8::String> Key(v8::Isolate* isolate, const char* name) {
  return gin::StringToSymbol(isolate, name);
}

// Check() ends the process if the write fails. Use this on plain objects made here, not on objects
// from script, whose setters may throw.
void Set(v8::Isolate* isolate, v8::Local<v8::Object> object, const char* name,
         v8::Local<v8::Value> value) {
  object->Set(isolate->GetCurrentContext(), Key(isolate, name), value).Check();
}

// Reads objects that come from script, where a getter may throw. A failed read gives undefined
// rather than an empty handle, so callers can test the type of the result straight away.
v8::Local<v8::Value> Get(v8::Isolate* isolate, v8::Local<v8::Object> object,
                         const char* name) {
  v8::Local<v8::Value> value;
  if (!object->Get(isolate->GetCurrentContext(), Key(isolate, name))
           .ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

// A list of strings, or nothing: any other value (an element that is no
// string included) fails.
bool ReadStringList(v8::Isolate* isolate, v8::Local<v8::Value> value,
                    std::vector<std::string>* out) {
  if (!value->IsArray())
    return false;
  v8::Local<v8::Array> array = value.As<v8::Array>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Gathered apart from `out`, so that a failure halfway leaves the caller's list as it was.
  std::vector<std::string> result;
  for (uint32_t i = 0; i < array->Length(); ++i) {
    v8::Local<v8::Value> item;
    if (!array->Get(context, i).ToLocal(&item) || !item->IsString())
      return false;
    result.push_back(gin::V8ToString(isolate, item));
  }
  *out = std::move(result);
  return true;
}

// Trims the value, then strips one pair of enclosing quotes and resolves backslash escapes inside
// them. Text without both quotes comes back trimmed only, backslashes included; the size test
// keeps a lone quote from counting as both ends.
std::string Unquote(std::string value) {
  value = std::string(base::TrimWhitespaceASCII(value, base::TRIM_ALL));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      // A backslash gives way to the character after it: "a\"b" in quotes becomes a"b. One
      // directly before the closing quote has nothing to escape and is kept as a character.
      if (value[i] == '\\' && i + 2 < value.size())
        ++i;
      out += value[i];
    }
    return out;
  }
  return value;
}

// Turns %XX into the byte it stands for and copies everything else, incomplete or malformed
// escapes included: "%41b" gives "Ab", while "%4" and "%zz" stay as they are. The result is raw
// bytes; no charset is applied.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      // Both characters are known to be hex digits, so std::stoi cannot throw and the value is at
      // most 255.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A Content-Disposition value as listeners see it: the disposition and
// the decoded file name (filename* before filename).
std::string RewriteContentDisposition(const std::string& value) {
  // Example: attachment; filename="a;b.txt"; filename*=UTF-8''c%20d.txt splits into three parts,
  // as the semicolon inside the quotes does not count. The plain name is a;b.txt, the extended one
  // c d.txt, and the result names c d.txt.
  std::vector<std::string> parts;
  size_t start = 0;
  bool quoted = false;
  // The loop runs one step past the end so that the last part, which no semicolon closes, is
  // stored too. This also means that parts[0] exists for an empty value.
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i == value.size() || (value[i] == ';' && !quoted)) {
      parts.push_back(value.substr(start, i - start));
      start = i + 1;
    } else if (value[i] == '"') {
      quoted = !quoted;
    }
  }
  const std::string type = base::ToLowerASCII(
      std::string(base::TrimWhitespaceASCII(parts[0], base::TRIM_ALL)));
  std::string filename, extended;
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t eq = parts[i].find('=');
    if (eq == std::string::npos)
      continue;
    const std::string name = base::ToLowerASCII(std::string(
        base::TrimWhitespaceASCII(parts[i].substr(0, eq), base::TRIM_ALL)));
    const std::string raw = parts[i].substr(eq + 1);
    if (name == "filename") {
      filename = Unquote(raw);
    } else if (name == "filename*") {
      // charset'language'percent-encoded
      std::string text = Unquote(raw);
      // The text after the second apostrophe is the encoded name. With fewer than two apostrophes
      // the parameter is ignored, and a plain filename still counts.
      const size_t quote = text.find('\'');
      const size_t second =
          quote == std::string::npos ? quote : text.find('\'', quote + 1);
      if (second != std::string::npos)
        extended = PercentDecode(text.substr(second + 1));
    }
  }
  // Decided after the loop, so the extended name wins whichever of the two came first.
  if (!extended.empty())
    filename = extended;
  // Any type other than attachment, an empty one included, is shown as inline. The leading space
  // is part of the result.
  return std::string(type == "attachment" ? " attachment" : " inline") +
         "; filename=\"" + filename + "\"";
}

// The header lines under their names as received, each name's values in
// line order.
v8::Local<v8::Object> ResponseHeadersToV8(
    v8::Isolate* isolate,
    const net::HttpResponseHeaders& headers) {
  // A vector rather than a map, to keep the order in which names first appear. Names are compared
  // exactly, so Set-Cookie and set-cookie become two properties.
  std::vector<std::pair<std::string, std::vector<std::string>>> grouped;
  for (const auto& [name, value] : headers.lines()) {
    std::string shown = value;
    if (base::EqualsCaseInsensitiveASCII(name, "Content-Disposition") &&
        !value.empty())
      shown = RewriteContentDisposition(value);
    auto it = std::find_if(grouped.begin(), grouped.end(),
                           [&](const auto& entry) { return entry.first == name; });
    if (it == grouped.end())
      grouped.push_back({name, {shown}});
    else
      it->second.push_back(shown);
  }
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (const auto& [name, values] : grouped) {
    // The value is an array even for a header that came once, so listeners can treat all of them
    // alike.
    object
        ->Set(context, gin::StringToV8(isolate, name),
              gin::ConvertToV8(isolate, values))
        .Check();
  }
  return object;
}

// Unlike response headers, each request header becomes a plain string instead of an array.
v8::Local<v8::Object> RequestHeadersToV8(v8::Isolate* isolate,
                                         const net::HttpRequestHeaders& headers) {
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (const auto& header : headers.GetHeaderVector()) {
    object
        ->Set(context, gin::StringToV8(isolate, header.key),
              gin::StringToV8(isolate, header.value))
        .Check();
  }
  return object;
}

// The own enumerable string-keyed properties of `object`, in its order.
std::vector<std::pair<std::string, v8::Local<v8::Value>>> OwnProperties(
    v8::Isolate* isolate,
    v8::Local<v8::Object> object) {
  std::vector<std::pair<std::string, v8::Local<v8::Value>>> result;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> names;
  if (!object
           ->GetOwnPropertyNames(context,
                                 static_cast<v8::PropertyFilter>(
                                     v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS))
           .ToLocal(&names))
    return result;
  // Reading a property may run a getter. If one throws, the walk stops and the caller gets the
  // properties read up to there.
  for (uint32_t i = 0; i < names->Length(); ++i) {
    v8::Local<v8::Value> name, value;
    if (!names->Get(context, i).ToLocal(&name) ||
        !object->Get(context, name).ToLocal(&value))
      break;
    result.emplace_back(gin::V8ToString(isolate, name), value);
  }
  return result;
}

}  // namespace

gin::WrapperInfo WebRequest::kWrapperInfo = {gin::kEmbedderNativeGin};


// static
v8::Local<v8::Value> WebRequest::Create(v8::Isolate* isolate,
                                        content::BrowserContext* context) {
  // No C++ owner keeps this pointer: under gin the object's life is tied to its script wrapper.
  // Callers get an empty handle when no wrapper can be made.
  auto* web_request = new WebRequest(isolate, context);
  v8::Local<v8::Object> wrapper;
  if (!web_request->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  return wrapper;
}

// static
WebRequest* WebRequest::FromBrowserContext(content::BrowserContext* context) {
  // Null both for a context that never had an object and for one whose object is gone.
  auto* link = static_cast<WebRequestLink*>(
      context->GetUserData(&WebRequestLink::kKey));
  return link ? link->web_request : nullptr;
}

// static
const char* WebRequest::ResourceTypeName(WebRequestResourceType type) {
  // A plain scan, since the table is ordered by name and not by type.
  for (const ResourceTypeEntry& entry : kResourceTypes) {
    if (entry.type == type)
      return entry.name;
  }
  // For types without a table entry. The name only goes out to listeners: ParseResourceType does
  // not know it, so a filter cannot ask for it.
  return "other";
}

// static
bool WebRequest::ParseResourceType(const std::string& name,
                                   WebRequestResourceType* type) {
  const auto* end = std::end(kResourceTypes);
  // The binary search relies on the byte order of the table's names; an entry added out of order
  // could make other names impossible to find.
  const auto* it = std::lower_bound(
      std::begin(kResourceTypes), end, name,
      [](const ResourceTypeEntry& entry, const std::string& key) {
        return std::string_view(entry.name) < key;
      });
  // lower_bound gives the first name not less than the key, which need not be equal: "main" lands
  // on "mainFrame" and is refused here.
  if (it == end || name != it->name)
    return false;
  *type = it->type;
  return true;
}

WebRequest::WebRequest(v8::Isolate* isolate, content::BrowserContext* context)
    : isolate_(isolate), browser_context_(context) {
  auto link = std::make_unique<WebRequestLink>();
  link->web_request = this;
  // Takes the place of any earlier link of this context. Destroying that link tells its object, if
  // still alive, that the context is gone.
  context->SetUserData(&WebRequestLink::kKey, std::move(link));
}

WebRequest::~WebRequest() {
  // A newer object may have taken over the context's link, and then it must be left alone.
  if (browser_context_ && FromBrowserContext(browser_context_) == this) {
    // The order matters: removing the user data destroys the link, and its destructor would call
    // back into this half-destroyed object if the pointer were still set.
    static_cast<WebRequestLink*>(
        browser_context_->GetUserData(&WebRequestLink::kKey))
        ->web_request = nullptr;
    browser_context_->SetUserData(&WebRequestLink::kKey, nullptr);
  }
}

// The event is a template argument, so one SetListener body serves all these methods and script
// cannot pass a wrong event.
gin::ObjectTemplateBuilder WebRequest::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<WebRequest>::GetObjectTemplateBuilder(isolate)
      .SetMethod("onBeforeRequest",
                 &WebRequest::SetListener<Event::kOnBeforeRequest>)
      .SetMethod("onBeforeSendHeaders",
                 &WebRequest::SetListener<Event::kOnBeforeSendHeaders>)
      .SetMethod("onHeadersReceived",
                 &WebRequest::SetListener<Event::kOnHeadersReceived>)
      .SetMethod("onSendHeaders",
                 &WebRequest::SetListener<Event::kOnSendHeaders>)
      .SetMethod("onBeforeRedirect",
                 &WebRequest::SetListener<Event::kOnBeforeRedirect>)
      .SetMethod("onResponseStarted",
                 &WebRequest::SetListener<Event::kOnResponseStarted>)
      .SetMethod("onErrorOccurred",
                 &WebRequest::SetListener<Event::kOnErrorOccurred>)
      .SetMethod("onCompleted", &WebRequest::SetListener<Event::kOnCompleted>);
}

const char* WebRequest::GetTypeName() {
  return "WebRequest";
}

// Takes (listener) or (filter, listener), where null as the listener removes the current one.
// Everything is checked before listeners_ is touched, so a call that throws leaves the earlier
// listener in place.
template <WebRequest::Event event>
void WebRequest::SetListener(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  // Only peeked at, not consumed: it may be the filter or already the listener.
  v8::Local<v8::Value> first = args->PeekNext();
  v8::Local<v8::Value> candidate = first;
  std::set<std::string> urls;
  std::set<std::string> type_names;
  // Functions are objects too in V8, hence the separate test. Null is not an object, so a lone
  // null skips this block and reaches the removal below.
  if (!first.IsEmpty() && !first->IsFunction() && first->IsObject()) {
    args->Skip();
    v8::Local<v8::Object> filter = first.As<v8::Object>();
    std::vector<std::string> list;
    // An array is required, but it may be empty; the listener then takes every URL.
    if (!ReadStringList(isolate, Get(isolate, filter, "urls"), &list)) {
      args->ThrowTypeError("Parameter 'filter' must have property 'urls'.");
      return;
    }
    urls.insert(list.begin(), list.end());
    // Optional, unlike 'urls': without it the set stays empty and the type does not limit the
    // listener.
    if (ReadStringList(isolate, Get(isolate, filter, "types"), &list))
      type_names.insert(list.begin(), list.end());
    candidate = args->PeekNext();
    // A filter with nothing after it stays the candidate and fails below.
    if (candidate.IsEmpty())
      candidate = first;
  }
  Listener listener;
  // The set has dropped duplicates and sorted the strings, so with several bad patterns the error
  // names the first in sort order, not in the order script gave.
  for (const std::string& url : urls) {
    WebRequestURLPattern pattern;
    const auto result = pattern.Parse(url);
    if (result != WebRequestURLPattern::ParseResult::kSuccess) {
      args->ThrowTypeError("Invalid url pattern " + url + ": " +
                           WebRequestURLPattern::GetParseResultString(result));
      return;
    }
    listener.patterns.insert(std::move(pattern));
  }
  for (const std::string& name : type_names) {
    WebRequestResourceType type;
    if (!ParseResourceType(name, &type)) {
      args->ThrowTypeError("Invalid type " + name);
      return;
    }
    listener.types.insert(type);
  }
  // Comes after the filter checks, so a bad pattern throws even when the call would only remove
  // the listener.
  if (!candidate.IsEmpty() && candidate->IsNull()) {
    // Erasing the entry, rather than storing an empty listener, is what lets the Has... methods go
    // by the keys of the map.
    listeners_.erase(event);
    return;
  }
  if (candidate.IsEmpty() || !candidate->IsFunction()) {
    args->ThrowTypeError("Must pass null or a Function");
    return;
  }
  listener.function.emplace(isolate, candidate);
  // Replaces the event's earlier listener together with its filter; the two are never mixed.
  listeners_[event] = std::move(listener);
}

bool WebRequest::HasListener() const {
  return !listeners_.empty();
}

// Looks at the events alone, not at filters: true does not mean that a given request will match.
bool WebRequest::HasRequestHeadersListener() const {
  return listeners_.count(Event::kOnBeforeSendHeaders) ||
         listeners_.count(Event::kOnSendHeaders);
}

bool WebRequest::HasResponseHeadersListener() const {
  return listeners_.count(Event::kOnHeadersReceived) > 0;
}

// static
bool WebRequest::MatchesFilter(const Listener& listener,
                               const RequestInfo& info) {
  // One matching pattern is enough, but URL and type must both pass. An empty set places no limit:
  // with no patterns and the type image, images from any URL match.
  if (!listener.patterns.empty() &&
      std::none_of(listener.patterns.begin(), listener.patterns.end(),
                   [&](const WebRequestURLPattern& pattern) {
                     return pattern.MatchesURL(info.url);
                   })) {
    return false;
  }
  return listener.types.empty() || listener.types.count(info.resource_type);
}

// Null when the event has no listener or its filter rejects the request. The pointer leads into
// listeners_, so it must not be used after script had a chance to change that map.
const WebRequest::Listener* WebRequest::FindListener(
    Event event,
    const RequestInfo& info) const {
  auto it = listeners_.find(event);
  if (it == listeners_.end() || !MatchesFilter(it->second, info))
    return nullptr;
  return &it->second;
}

// Builds the details object and calls the listener with it, adding `callback` as a second argument
// when there is one. The caller must have a handle scope open. `extra` runs before this returns,
// so it may hold references to the caller's locals.
void WebRequest::CallListener(const Listener& listener_in,
                              const RequestInfo& info,
                              const network::mojom::URLRequest& request,
                              const ExtraDetails& extra,
                              v8::Local<v8::Value> callback) {
  // The listener may replace itself while it runs: call with a copy.
  if (!listener_in.function)
    return;
  gin_helper::PersistentJsFunction function = *listener_in.function;
  if (!function.IsAlive())
    return;
  v8::Isolate* isolate = isolate_;
  v8::Local<v8::Function> handle = function.NewHandle(isolate);
  v8::Local<v8::Context> context;
  // The details are made, and the listener is run, in the context that the function came from,
  // whatever context is current now.
  if (!handle->GetCreationContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> details = v8::Object::New(isolate);
  // Script numbers are doubles, which hold whole numbers exactly up to 2^53.
  Set(isolate, details, "id",
      v8::Number::New(isolate, static_cast<double>(info.id)));
  Set(isolate, details, "url", gin::StringToV8(isolate, info.url.spec()));
  Set(isolate, details, "method", gin::StringToV8(isolate, request.method));
  Set(isolate, details, "timestamp",
      v8::Number::New(isolate, base::Time::Now().InMillisecondsFSinceUnixEpoch()));
  Set(isolate, details, "resourceType",
      gin::StringToV8(isolate, ResourceTypeName(info.resource_type)));
  if (!info.ip.empty())
    Set(isolate, details, "ip", gin::StringToV8(isolate, info.ip));
  // Before a response exists these properties are absent, not empty.
  if (info.response_headers) {
    Set(isolate, details, "fromCache", v8::Boolean::New(isolate, info.from_cache));
    Set(isolate, details, "statusLine",
        gin::StringToV8(isolate, info.response_headers->GetStatusLine()));
    Set(isolate, details, "statusCode",
        v8::Integer::New(isolate, info.response_headers->response_code()));
    Set(isolate, details, "responseHeaders",
        ResponseHeadersToV8(isolate, *info.response_headers));
  }
  content::RenderFrameHost* frame = nullptr;
  // A known process and routing id names the exact host and is tried first. Otherwise the
  // frame-tree node id leads to the frame's current host.
  if (info.render_process_id > 0 && info.frame_routing_id >= 0) {
    frame = content::RenderFrameHost::FromID(info.render_process_id,
                                             info.frame_routing_id);
  } else if (info.frame_tree_node_id >= 0) {
    // Uses only an object that exists already; none is made just to find the host.
    if (WebFrameMain* main = WebFrameMain::FromFrameTreeNodeId(
            info.frame_tree_node_id)) {
      frame = main->render_frame_host();
    } else if (content::WebContents* page =
                   content::WebContents::FromFrameTreeNodeId(
                       info.frame_tree_node_id)) {
      // Without a frame object, the page's hosts are searched for the one at this node.
      page->ForEachRenderFrameHost([&](content::RenderFrameHost* host) {
        if (host->GetFrameTreeNodeId() == info.frame_tree_node_id)
          frame = host;
      });
    }
  }
  if (frame) {
    // Read when asked: the frame may be gone by then. A native property,
    // so that no function is made for each of a request's details.
    const content::GlobalRenderFrameHostId frame_id = frame->GetGlobalId();
    // The getter below is a plain function pointer to V8 and cannot capture anything, so the two
    // ids travel as the property's data.
    v8::Local<v8::Array> data = v8::Array::New(isolate, 2);
    data->Set(context, 0, v8::Integer::New(isolate, frame_id.child_id)).Check();
    data->Set(context, 1, v8::Integer::New(isolate, frame_id.frame_routing_id))
        .Check();
    std::ignore = details->SetNativeDataProperty(
        context, Key(isolate, "frame"),
        [](v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
          v8::Isolate* isolate = info.GetIsolate();
          v8::Local<v8::Context> context = isolate->GetCurrentContext();
          v8::Local<v8::Array> ids = info.Data().As<v8::Array>();
          v8::Local<v8::Value> process, routing;
          // Returning without setting a value makes the property read as undefined, here and when
          // the host is gone.
          if (!ids->Get(context, 0).ToLocal(&process) ||
              !ids->Get(context, 1).ToLocal(&routing))
            return;
          content::RenderFrameHost* host = content::RenderFrameHost::FromID(
              process.As<v8::Int32>()->Value(),
              routing.As<v8::Int32>()->Value());
          if (!host)
            return;
          // The frame's script object is made at this point if there is none, so listeners that
          // never read `frame` cause none to be made.
          gin::Handle<WebFrameMain> object = WebFrameMain::From(isolate, host);
          if (!object.IsEmpty())
            info.GetReturnValue().Set(object.ToV8());
        },
        nullptr, data);
    // A page without a script object of its own leaves both properties out.
    if (WebContents* page =
            WebContents::From(content::WebContents::FromRenderFrameHost(frame))) {
      v8::Local<v8::Object> wrapper;
      if (page->GetWrapper(isolate).ToLocal(&wrapper)) {
        Set(isolate, details, "webContents", wrapper);
        Set(isolate, details, "webContentsId",
            v8::Integer::New(isolate, page->ID()));
      }
    }
  }
  Set(isolate, details, "referrer", gin::StringToV8(isolate, request.referrer));
  if (request.body) {
    auto body = base::MakeRefCounted<network::ResourceRequestBody>();
    body->AppendBytes(*request.body);
    Set(isolate, details, "uploadData", UploadDataToV8(isolate, body));
  }
  // Comes after the common properties, so an event could also overwrite one of them. Empty for
  // events that add nothing.
  if (extra)
    extra(isolate, details);
  std::vector<v8::Local<v8::Value>> argv = {details};
  if (!callback.IsEmpty())
    argv.push_back(callback);
  // Must be open around the call, so that promise work queued by the listener can run when the
  // scope closes.
  gin_helper::MicrotasksScope microtasks(isolate, context->GetMicrotaskQueue(),
                                         true,
                                         v8::MicrotasksScope::kRunMicrotasks);
  // The function is its own `this`. What it returns is ignored: an answer counts only through the
  // callback.
  std::ignore = handle->Call(context, handle, static_cast<int>(argv.size()),
                             argv.data());
}

// Returns net::OK when no listener wants the request; the caller then goes on at once and its
// callback is dropped without running. Otherwise returns ERR_IO_PENDING, and the result comes
// through the callback once the listener has answered.
int WebRequest::HandleBlockingEvent(Event event,
                                    const RequestInfo& info,
                                    const network::mojom::URLRequest& request,
                                    CompletionCallback callback,
                                    const ExtraDetails& extra,
                                    AnswerHandler apply) {
  const Listener* listener = FindListener(event, info);
  if (!listener)
    return net::OK;
  // Stored before the listener runs, because the listener may answer inside its own call and
  // OnListenerResult looks for the entry then.
  pending_responses_[info.id] = std::move(callback);
  v8::HandleScope scope(isolate_);
  // Script may keep this function for as long as it likes, so it holds a weak pointer and the
  // request id instead of the object or the callback.
  v8::Local<v8::Value> answer = gin_helper::CreateFunctionFromTranslater(
      isolate_,
      base::BindRepeating(
          [](base::WeakPtr<WebRequest> self, uint64_t id,
             const AnswerHandler& apply, gin_helper::Arguments* args) {
            // An answer without arguments throws and leaves the request waiting, so the listener
            // can still answer properly.
            if (args->Length() < 1) {
              args->ThrowTypeError("Insufficient number of arguments.");
              return;
            }
            if (self)
              self->OnListenerResult(id, apply, args);
          },
          weak_factory_.GetWeakPtr(), info.id, std::move(apply)),
      true);
  if (answer.IsEmpty())
    return net::ERR_IO_PENDING;
  CallListener(*listener, info, request, extra, answer);
  return net::ERR_IO_PENDING;
}

// Turns an answer into a result. `apply` writes through pointers that belong to the request, so it
// may run only while the request still has its entry.
void WebRequest::OnListenerResult(uint64_t id,
                                  const AnswerHandler& apply,
                                  gin::Arguments* args) {
  // No entry means that the request was answered already or has ended; nothing is applied then.
  auto it = pending_responses_.find(id);
  if (it == pending_responses_.end())
    return;
  v8::Local<v8::Value> answer = args->PeekNext();
  int result = net::OK;
  // An answer that is no object, such as null, lets the request go on unchanged.
  if (!answer.IsEmpty() && answer->IsObject()) {
    v8::Isolate* isolate = args->isolate();
    // Tested by truthiness, so 1 cancels as well as true. Cancelling wins over anything else in
    // the answer: `apply` is not run and the caller's values stay untouched.
    if (Get(isolate, answer.As<v8::Object>(), "cancel")
            ->BooleanValue(isolate)) {
      result = net::ERR_BLOCKED_BY_CLIENT;
    } else {
      result = apply.Run(isolate, answer);
    }
  }
  // The answer may have come inside the listener's own call: the caller
  // hears of it only after that call returned.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(std::move(it->second), result));
  // The callback has been moved into the task by now; erasing the entry makes a repeated answer
  // find nothing.
  pending_responses_.erase(it);
}

void WebRequest::HandleNotificationEvent(
    Event event,
    const RequestInfo& info,
    const network::mojom::URLRequest& request,
    const ExtraDetails& extra) {
  const Listener* listener = FindListener(event, info);
  if (!listener)
    return;
  // Native callers may have no handle scope open, and CallListener makes handles.
  v8::HandleScope scope(isolate_);
  CallListener(*listener, info, request, extra, v8::Local<v8::Value>());
}

// The redirect target is written while the answer is handled, before the posted callback runs, so
// the caller finds it set when the result arrives. `new_url` must stay valid until then or until
// the end of the request is reported.
int WebRequest::OnBeforeRequest(const RequestInfo& info,
                                const network::mojom::URLRequest& request,
                                CompletionCallback callback,
                                GURL* new_url) {
  return HandleBlockingEvent(
      Event::kOnBeforeRequest, info, request, std::move(callback), nullptr,
      base::BindRepeating(
          [](GURL* new_url, v8::Isolate* isolate, v8::Local<v8::Value> answer) {
            v8::Local<v8::Value> url =
                Get(isolate, answer.As<v8::Object>(), "redirectURL");
            // Without a string here `new_url` is not touched, and the request goes on to its own
            // URL.
            if (url->IsString())
              *new_url = GURL(gin::V8ToString(isolate, url));
            return static_cast<int>(net::OK);
          },
          new_url));
}

int WebRequest::OnBeforeSendHeaders(const RequestInfo& info,
                                    const network::mojom::URLRequest& request,
                                    BeforeSendHeadersCallback callback,
                                    net::HttpRequestHeaders* headers) {
  const net::HttpRequestHeaders shown = *headers;
  // The caller's callback takes two sets of names ahead of the result. Binding empty sets leaves a
  // callback of the result alone, which is what pending_responses_ stores.
  return HandleBlockingEvent(
      Event::kOnBeforeSendHeaders, info, request,
      base::BindOnce(std::move(callback), std::set<std::string>(),
                     std::set<std::string>()),
      [&shown](v8::Isolate* isolate, v8::Local<v8::Object> details) {
        Set(isolate, details, "requestHeaders",
            RequestHeadersToV8(isolate, shown));
      },
      base::BindRepeating(
          [](net::HttpRequestHeaders* headers, v8::Isolate* isolate,
             v8::Local<v8::Value> answer) {
            v8::Local<v8::Value> given =
                Get(isolate, answer.As<v8::Object>(), "requestHeaders");
            // No usable object means no change: the headers go out as they were. An array is
            // refused because its indexes would become header names.
            if (!given->IsObject() || given->IsArray())
              return static_cast<int>(net::OK);
            // The answer replaces the headers instead of adding to them. With A and B present, an
            // answer of {A: '1', C: 2} leaves only A: B was not repeated and the value of C is no
            // string.
            headers->Clear();
            for (const auto& [name, value] :
                 OwnProperties(isolate, given.As<v8::Object>())) {
              if (value->IsString())
                headers->SetHeader(name, gin::V8ToString(isolate, value));
            }
            return static_cast<int>(net::OK);
          },
          headers));
}

int WebRequest::OnHeadersReceived(
    const RequestInfo& info,
    const network::mojom::URLRequest& request,
    CompletionCallback callback,
    const net::HttpResponseHeaders* original_response_headers,
    scoped_refptr<net::HttpResponseHeaders>* override_response_headers,
    GURL* allowed_unsafe_redirect_url) {
  // Copied now and bound by value, because the answer may come after the caller's headers are
  // gone.
  const std::string status_line =
      original_response_headers ? original_response_headers->GetStatusLine()
                                : std::string();
  return HandleBlockingEvent(
      Event::kOnHeadersReceived, info, request, std::move(callback), nullptr,
      base::BindRepeating(
          [](scoped_refptr<net::HttpResponseHeaders>* out,
             const std::string& received_status, v8::Isolate* isolate,
             v8::Local<v8::Value> answer) {
            v8::Local<v8::Object> object = answer.As<v8::Object>();
            v8::Local<v8::Value> given = Get(isolate, object, "responseHeaders");
            // Without new headers the response stays as received, and a statusLine given alone has
            // no effect.
            if (!given->IsObject())
              return static_cast<int>(net::OK);
            v8::Local<v8::Value> status = Get(isolate, object, "statusLine");
            // Starts with a status line and no headers, so the answer has to list every header
            // that should remain, not just the changed ones.
            auto headers = base::MakeRefCounted<net::HttpResponseHeaders>(
                status->IsString() ? gin::V8ToString(isolate, status)
                                   : received_status);
            // Converting values can run script that throws. The exception is caught here and does
            // not reach the listener's call of the callback.
            v8::TryCatch try_catch(isolate);
            v8::Local<v8::Context> context = isolate->GetCurrentContext();
            // Any value is converted to text, so the number 5 becomes "5"; request headers, by
            // contrast, take strings only.
            auto add = [&](const std::string& name, v8::Local<v8::Value> v) {
              v8::Local<v8::String> text;
              if (!v->ToString(context).ToLocal(&text))
                return false;
              headers->AddHeader(name, gin::V8ToString(isolate, text));
              return true;
            };
            bool ok = true;
            for (const auto& [name, value] :
                 OwnProperties(isolate, given.As<v8::Object>())) {
              if (!ok)
                break;
              if (value->IsArray()) {
                v8::Local<v8::Array> array = value.As<v8::Array>();
                // One header line per element: {'X-A': ['1', '2']} adds two X-A lines. This
                // mirrors the arrays that listeners are given in responseHeaders.
                for (uint32_t i = 0; ok && i < array->Length(); ++i) {
                  v8::Local<v8::Value> item;
                  ok = array->Get(context, i).ToLocal(&item) && add(name, item);
                }
              } else {
                ok = add(name, value);
              }
            }
            *out = std::move(headers);
            return static_cast<int>(net::OK);
          },
          override_response_headers, status_line));
}

// Listeners see the headers but get no callback, so nothing they do with the details object
// changes the request.
void WebRequest::OnSendHeaders(const RequestInfo& info,
                               const network::mojom::URLRequest& request,
                               const net::HttpRequestHeaders& headers) {
  HandleNotificationEvent(
      Event::kOnSendHeaders, info, request,
      [&headers](v8::Isolate* isolate, v8::Local<v8::Object> details) {
        Set(isolate, details, "requestHeaders",
            RequestHeadersToV8(isolate, headers));
      });
}

// Reports the redirect target under the same property name that an onBeforeRequest answer uses,
// but here it is for reading only.
void WebRequest::OnBeforeRedirect(const RequestInfo& info,
                                  const network::mojom::URLRequest& request,
                                  const GURL& new_location) {
  HandleNotificationEvent(
      Event::kOnBeforeRedirect, info, request,
      [&new_location](v8::Isolate* isolate, v8::Local<v8::Object> details) {
        Set(isolate, details, "redirectURL",
            gin::StringToV8(isolate, new_location.spec()));
      });
}

void WebRequest::OnResponseStarted(const RequestInfo& info,
                                   const network::mojom::URLRequest& request) {
  HandleNotificationEvent(Event::kOnResponseStarted, info, request, nullptr);
}

void WebRequest::OnErrorOccurred(const RequestInfo& info,
                                 const network::mojom::URLRequest& request,
                                 int net_error) {
  // Done before the listener is told, so that an answer still to come finds no entry and cannot
  // write through pointers of the failed request. The waiting callback is destroyed without
  // running.
  pending_responses_.erase(info.id);
  HandleNotificationEvent(
      Event::kOnErrorOccurred, info, request,
      [net_error](v8::Isolate* isolate, v8::Local<v8::Object> details) {
        Set(isolate, details, "error",
            gin::StringToV8(isolate, net::ErrorToString(net_error)));
      });
}

void WebRequest::OnCompleted(const RequestInfo& info,
                             const network::mojom::URLRequest& request,
                             int net_error) {
  // As with an error, a callback still waiting is dropped first and never runs.
  pending_responses_.erase(info.id);
  HandleNotificationEvent(
      Event::kOnCompleted, info, request,
      [net_error](v8::Isolate* isolate, v8::Local<v8::Object> details) {
        // Set for successful requests too, with the text for whatever code the caller passes.
        Set(isolate, details, "error",
            gin::StringToV8(isolate, net::ErrorToString(net_error)));
      });
}

// For a request that goes away without an end event: listeners hear nothing, but a late answer
// must not reach its callback or its pointers.
void WebRequest::OnRequestWillBeDestroyed(const RequestInfo& info) {
  pending_responses_.erase(info.id);
}

}  // namespace kestrune::api
