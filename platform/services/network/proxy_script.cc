/*
 * Runs a proxy script in a V8 isolate of its own and asks it for the proxies of a URL. Load keeps
 * the source, builds a new engine and runs the helpers and then the script in it. FindProxyForUrl
 * calls the function the script defined, and first rebuilds the engine from the kept source if
 * there is none. Both hold lock_ throughout, so one engine serves one thread at a time. A Watchdog
 * bounds each run in time and OnNearHeapLimit bounds it in memory.
 */
#include "services/network/proxy_script.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <thread>
#include <utility>
#include <vector>

#include "node.h"
#include "services/network/proxy_config.h"
#include "uv.h"
#include "v8.h"

namespace network {

namespace {

// Set once under g_platform_once, either by UsePlatform or by the first engine, and not freed
// here.
node::MultiIsolatePlatform* g_platform = nullptr;
std::once_flag g_platform_once;

// UsePlatform and this function share one once-flag, so whichever runs first decides. If a
// platform was handed in, the block below is skipped and V8 is not initialized here; that is then
// up to whoever handed it in.
node::MultiIsolatePlatform* Platform() {
  std::call_once(g_platform_once, [] {
    if (g_platform)
      return;
    // This process runs no other script engine: V8 starts here, once.
    g_platform = node::MultiIsolatePlatform::Create(1).release();
    v8::V8::InitializePlatform(g_platform);
    v8::V8::Initialize();
  });
  return g_platform;
}

// The most heap V8 may use before it calls OnNearHeapLimit: 32 MiB.
constexpr size_t kHeapLimit = 32 * 1024 * 1024;
// Longest host name a script is asked to resolve (DNS allows 253).
constexpr size_t kMaxHostLength = 255;

// The helpers every proxy script may call. The ones that need the network
// (dnsResolve, myIpAddress and their Ex forms) and shExpMatch are native.
constexpr char kHelpers[] = R"JS(
function isPlainHostName(host) { return String(host).indexOf('.') === -1; }
function dnsDomainIs(host, domain) {
  host = String(host); domain = String(domain);
  return host.length >= domain.length &&
      host.substring(host.length - domain.length) === domain;
}
function localHostOrDomainIs(host, hostdom) {
  host = String(host); hostdom = String(hostdom);
  return host === hostdom || hostdom.lastIndexOf(host + '.', 0) === 0;
}
function isResolvable(host) { return dnsResolve(host) !== null; }
function isResolvableEx(host) { return dnsResolveEx(host) !== ''; }
function __addressToNumber(text) {
  var parts = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(String(text));
  if (!parts) return null;
  var value = 0;
  for (var i = 1; i <= 4; i++) {
    var part = Number(parts[i]);
    if (part > 255) return null;
    value = value * 256 + part;
  }
  return value;
}
function isInNet(host, pattern, mask) {
  var address = __addressToNumber(host);
  if (address === null) {
    var resolved = dnsResolve(host);
    if (resolved === null) return false;
    address = __addressToNumber(resolved);
  }
  var network = __addressToNumber(pattern), bits = __addressToNumber(mask);
  if (address === null || network === null || bits === null) return false;
  // Unsigned 32-bit: masks past 2^31 stay positive.
  return ((address & bits) >>> 0) === ((network & bits) >>> 0);
}
function isInNetEx(host, prefix) {
  var slash = String(prefix).indexOf('/');
  if (slash < 0) return false;
  var length = Number(String(prefix).substring(slash + 1));
  var network = __addressToNumber(String(prefix).substring(0, slash));
  var address = __addressToNumber(host);
  if (address === null || network === null || !(length >= 0 && length <= 32))
    return false;
  var mask = length === 0 ? 0 : (0xffffffff << (32 - length)) >>> 0;
  return ((address & mask) >>> 0) === ((network & mask) >>> 0);
}
function dnsDomainLevels(host) { return String(host).split('.').length - 1; }
var __days = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var __months = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP',
                'OCT', 'NOV', 'DEC'];
function __now(gmt) {
  var now = new Date();
  return gmt ? { day: now.getUTCDay(), date: now.getUTCDate(),
                 month: now.getUTCMonth(), year: now.getUTCFullYear(),
                 hour: now.getUTCHours(), minute: now.getUTCMinutes(),
                 second: now.getUTCSeconds() }
             : { day: now.getDay(), date: now.getDate(), month: now.getMonth(),
                 year: now.getFullYear(), hour: now.getHours(),
                 minute: now.getMinutes(), second: now.getSeconds() };
}
function __args(args) {
  var list = Array.prototype.slice.call(args);
  var gmt = list.length > 0 && list[list.length - 1] === 'GMT';
  if (gmt) list.pop();
  return { list: list, now: __now(gmt) };
}
function __inRange(value, low, high) {
  return low <= high ? value >= low && value <= high
                     : value >= low || value <= high;
}
function weekdayRange() {
  var a = __args(arguments);
  if (a.list.length < 1 || a.list.length > 2) return false;
  var first = __days.indexOf(a.list[0]);
  var last = a.list.length === 2 ? __days.indexOf(a.list[1]) : first;
  if (first < 0 || last < 0) return false;
  return __inRange(a.now.day, first, last);
}
function dateRange() {
  var a = __args(arguments), list = a.list, now = a.now;
  // Each bound is some of day, month and year, in that order.
  function bound(values) {
    var result = {};
    for (var i = 0; i < values.length; i++) {
      var v = values[i], month = __months.indexOf(v);
      if (month >= 0) result.month = month;
      else if (typeof v === 'number' && v >= 1 && v <= 31) result.date = v;
      else if (typeof v === 'number' && v > 31) result.year = v;
      else return null;
    }
    return result;
  }
  if (list.length < 1 || list.length > 6) return false;
  if (list.length === 1) {
    var single = bound(list);
    if (!single) return false;
    if (single.month !== undefined) return now.month === single.month;
    if (single.date !== undefined) return now.date === single.date;
    return now.year === single.year;
  }
  if (list.length % 2) return false;
  var low = bound(list.slice(0, list.length / 2));
  var high = bound(list.slice(list.length / 2));
  if (!low || !high) return false;
  var keys = ['year', 'month', 'date'];
  for (var k = 0; k < keys.length; k++) {
    if ((low[keys[k]] === undefined) !== (high[keys[k]] === undefined))
      return false;
  }
  function key(b) {
    return (b.year !== undefined ? b.year : 0) * 10000 +
           (b.month !== undefined ? b.month : 0) * 100 +
           (b.date !== undefined ? b.date : 0);
  }
  var today = {
    year: low.year !== undefined ? now.year : undefined,
    month: low.month !== undefined ? now.month : undefined,
    date: low.date !== undefined ? now.date : undefined
  };
  if (low.year !== undefined) return key(today) >= key(low) && key(today) <= key(high);
  return __inRange(key(today), key(low), key(high));
}
function timeRange() {
  var a = __args(arguments), list = a.list, now = a.now;
  for (var i = 0; i < list.length; i++)
    if (typeof list[i] !== 'number') return false;
  var seconds = now.hour * 3600 + now.minute * 60 + now.second;
  switch (list.length) {
    case 1: return now.hour === list[0];
    case 2: return __inRange(now.hour, list[0], list[1]);
    case 4: return __inRange(seconds, list[0] * 3600 + list[1] * 60,
                             list[2] * 3600 + list[3] * 60 + 59);
    case 6: return __inRange(seconds, list[0] * 3600 + list[1] * 60 + list[2],
                             list[3] * 3600 + list[4] * 60 + list[5]);
  }
  return false;
}
function alert() {}
)JS";

// Cuts a run off at its time limit: terminates the script and cancels the
// name lookup it may be blocked in.
class Watchdog {
 public:
  // The thread starts counting at construction, so a Watchdog is created just before the run it
  // guards. The isolate and the cancellable have to stay valid until Stop returns.
  Watchdog(v8::Isolate* isolate,
           GCancellable* cancellable,
           std::chrono::milliseconds limit)
      : thread_([this, isolate, cancellable, limit] {
          std::unique_lock<std::mutex> hold(lock_);
          // The predicate makes a spurious wakeup harmless, and covers a Stop that comes before
          // the thread starts to wait. False means that the limit passed with done_ still unset.
          if (!wake_.wait_for(hold, limit, [this] { return done_; })) {
            fired_ = true;
            // Both are needed: terminating stops JavaScript but does not wake a native call
            // blocked in a name lookup, and cancelling wakes the lookup but does not stop a loop
            // in the script. Both calls may be made from another thread.
            g_cancellable_cancel(cancellable);
            isolate->TerminateExecution();
          }
        }) {}
  // Covers early exits; after an explicit Stop the thread is no longer joinable and this does
  // nothing more.
  ~Watchdog() { Stop(); }

  // True when the run was cut off.
  bool Stop() {
    {
      // Setting the flag under the lock keeps the wakeup from slipping between the thread's test
      // of done_ and its wait. If the limit has just passed, this waits until the thread has
      // finished cutting the run off.
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
    // Read without the lock, as the thread has ended and nothing else writes it.
    return fired_;
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  // Declared last so that it is initialized last: the thread uses the lock, the condition and both
  // flags as soon as it starts.
  std::thread thread_;
};

}  // namespace

// One isolate with its event loop, context and allocator. It is kept behind a pointer and must not
// move, because the platform, the heap callback and the native functions hold addresses of it or
// of its members.
struct ProxyScript::Engine {
  // The context handle goes before the isolate it belongs to. The platform reports through the
  // callback when it is done with the isolate, and its handles on the loop need the loop to run
  // until then; a loop with open handles cannot be closed. The allocator, a member, is destroyed
  // after this body and so outlives the isolate that uses it.
  ~Engine() {
    context.Reset();
    bool finished = false;
    platform->AddIsolateFinishedCallback(
        isolate, [](void* data) { *static_cast<bool*>(data) = true; },
        &finished);
    platform->UnregisterIsolate(isolate);
    isolate->Dispose();
    // The callback writes to a local variable, so this function must not return before it has run.
    while (!finished)
      uv_run(&loop, UV_RUN_ONCE);
    uv_loop_close(&loop);
    g_object_unref(cancellable);
  }

  node::MultiIsolatePlatform* platform = nullptr;
  uv_loop_t loop;
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
  v8::Isolate* isolate = nullptr;
  v8::Global<v8::Context> context;
  // The lookups of the run in progress stop when this is cancelled.
  GCancellable* cancellable = nullptr;
  // Set by OnNearHeapLimit and not cleared: such an engine is replaced, not used again.
  bool out_of_memory = false;
};

namespace {

// The pointer was attached to each native function in EnsureEngine.
ProxyScript::Engine* EngineOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<ProxyScript::Engine*>(
      info.Data().As<v8::External>()->Value());
}

// Accepts a string of 1 to 255 bytes in UTF-8 and refuses other values without converting them. On
// false the callers look nothing up and answer as for a name that does not resolve.
bool HostArgument(const v8::FunctionCallbackInfo<v8::Value>& info,
                  std::string* host) {
  if (info.Length() < 1 || !info[0]->IsString())
    return false;
  v8::String::Utf8Value text(info.GetIsolate(), info[0]);
  if (!*text || text.length() == 0 ||
      static_cast<size_t>(text.length()) > kMaxHostLength) {
    return false;
  }
  *host = std::string(*text, text.length());
  return true;
}

// The host's addresses of `family` (G_SOCKET_FAMILY_INVALID for both), in
// the resolver's order; empty when it does not resolve or the run ends.
std::vector<std::string> Resolve(GCancellable* cancellable,
                                 const std::string& host,
                                 GSocketFamily family) {
  std::vector<std::string> addresses;
  // After a cut-off no further lookup starts, so a script that resolves many names ends soon.
  if (g_cancellable_is_cancelled(cancellable))
    return addresses;
  GResolver* resolver = g_resolver_get_default();
  // Blocks this worker until the answer, a failure or the watchdog's cancel. A failure gives a
  // null list, which the loop and the free below take as empty.
  GList* list = g_resolver_lookup_by_name(resolver, host.c_str(), cancellable,
                                          nullptr);
  for (GList* item = list; item; item = item->next) {
    GInetAddress* address = G_INET_ADDRESS(item->data);
    if (family != G_SOCKET_FAMILY_INVALID &&
        g_inet_address_get_family(address) != family) {
      continue;
    }
    gchar* text = g_inet_address_to_string(address);
    addresses.emplace_back(text);
    g_free(text);
  }
  g_resolver_free_addresses(list);
  // Unlike GIO's default proxy resolver, the default GResolver is returned with a reference that
  // has to be given up.
  g_object_unref(resolver);
  return addresses;
}

void Return(const v8::FunctionCallbackInfo<v8::Value>& info,
            const std::string& text) {
  info.GetReturnValue().Set(
      v8::String::NewFromUtf8(info.GetIsolate(), text.data(),
                              v8::NewStringType::kNormal,
                              static_cast<int>(text.size()))
          .ToLocalChecked());
}

std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : ";") + part;
  return text;
}

// Answers the first IPv4 address or null. The helpers build on both: isResolvable tests for null,
// and isInNet reads the answer as four decimal numbers, which an IPv6 address would not be.
void DnsResolve(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::string host;
  std::vector<std::string> addresses;
  if (HostArgument(info, &host)) {
    addresses =
        Resolve(EngineOf(info)->cancellable, host, G_SOCKET_FAMILY_IPV4);
  }
  if (addresses.empty()) {
    info.GetReturnValue().SetNull();
    return;
  }
  Return(info, addresses[0]);
}

// Joins the addresses of both families with semicolons. No result is an empty string and not null,
// and isResolvableEx tests for exactly that.
void DnsResolveEx(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::string host;
  std::vector<std::string> addresses;
  if (HostArgument(info, &host)) {
    addresses =
        Resolve(EngineOf(info)->cancellable, host, G_SOCKET_FAMILY_INVALID);
  }
  Return(info, Join(addresses));
}

// The address this machine would send from: a datagram socket "connected"
// to a public address (nothing is sent) says which one the routes pick;
// without a route, the first interface's that is not loopback.
std::vector<std::string> OwnAddresses(int family) {
  std::vector<std::string> addresses;
  const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    // sockaddr_storage has room for either family, and the length passed to connect is that of the
    // address actually filled in.
    sockaddr_storage target = {};
    socklen_t length;
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
      v4->sin_family = AF_INET;
      v4->sin_port = htons(80);
      inet_pton(AF_INET, "8.8.8.8", &v4->sin_addr);
      length = sizeof(*v4);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(80);
      inet_pton(AF_INET6, "2001:4860:4860::8888", &v6->sin6_addr);
      length = sizeof(*v6);
    }
    sockaddr_storage own = {};
    socklen_t own_length = sizeof(own);
    // Connecting a datagram socket makes the kernel choose a route and a local address, which
    // getsockname then reads. Without a route connect fails and the interface list below is used.
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), length) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&own), &own_length) == 0) {
      char text[INET6_ADDRSTRLEN] = {};
      const void* bytes =
          family == AF_INET
              ? static_cast<const void*>(
                    &reinterpret_cast<sockaddr_in*>(&own)->sin_addr)
              : static_cast<const void*>(
                    &reinterpret_cast<sockaddr_in6*>(&own)->sin6_addr);
      if (inet_ntop(family, bytes, text, sizeof(text)))
        addresses.emplace_back(text);
    }
    close(fd);
  }
  if (!addresses.empty())
    return addresses;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (ifaddrs* item = interfaces; item; item = item->ifa_next) {
      // An interface may have no address, and one with several addresses appears once for each, in
      // either family.
      if (!item->ifa_addr || item->ifa_addr->sa_family != family)
        continue;
      char text[INET6_ADDRSTRLEN] = {};
      const void* bytes =
          family == AF_INET
              ? static_cast<const void*>(
                    &reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr)
              : static_cast<const void*>(
                    &reinterpret_cast<sockaddr_in6*>(item->ifa_addr)
                         ->sin6_addr);
      if (!inet_ntop(family, bytes, text, sizeof(text)))
        continue;
      const std::string address = text;
      // Leaves out these two loopback addresses only. This path can return several addresses in
      // interface order, while the socket above yields one at most.
      if (address == "127.0.0.1" || address == "::1")
        continue;
      addresses.push_back(address);
    }
    freeifaddrs(interfaces);
  }
  return addresses;
}

void MyIpAddress(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::vector<std::string> addresses = OwnAddresses(AF_INET);
  Return(info, addresses.empty() ? "127.0.0.1" : addresses[0]);
}

// IPv4 comes first, then IPv6. With neither, the answer is an empty string, without the loopback
// fallback of myIpAddress.
void MyIpAddressEx(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::vector<std::string> addresses = OwnAddresses(AF_INET);
  for (const std::string& v6 : OwnAddresses(AF_INET6))
    addresses.push_back(v6);
  Return(info, Join(addresses));
}

void ShExpMatch(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (info.Length() < 2) {
    info.GetReturnValue().Set(false);
    return;
  }
  v8::Isolate* isolate = info.GetIsolate();
  // Values that are not strings are converted as JavaScript would, so the number 10 is matched as
  // "10". A conversion that throws leaves a null pointer, which counts as no match.
  v8::String::Utf8Value text(isolate, info[0]);
  v8::String::Utf8Value pattern(isolate, info[1]);
  if (!*text || !*pattern) {
    info.GetReturnValue().Set(false);
    return;
  }
  info.GetReturnValue().Set(ShellExpressionMatches(
      std::string(*text, text.length()), std::string(*pattern, pattern.length())));
}

// V8 calls this during a run, when the heap is close to its limit. Termination takes effect only
// once the script gets control again, so the limit is raised for the time until then: a current
// limit of 32 MiB becomes 48 MiB.
size_t OnNearHeapLimit(void* data, size_t current, size_t initial) {
  auto* engine = static_cast<ProxyScript::Engine*>(data);
  engine->out_of_memory = true;
  engine->isolate->TerminateExecution();
  // Room to unwind; the isolate is thrown away afterwards.
  return current + 16 * 1024 * 1024;
}

// A step can fail without an exception, for instance when V8 cannot make a string of the source,
// and converting the exception can fail too. Both give the fixed text.
std::string ExceptionText(v8::Isolate* isolate, const v8::TryCatch& try_catch) {
  if (try_catch.Exception().IsEmpty())
    return "unknown error";
  v8::String::Utf8Value text(isolate, try_catch.Exception());
  return *text ? std::string(*text, text.length()) : "unknown error";
}

}  // namespace

// static
void ProxyScript::UsePlatform(node::MultiIsolatePlatform* platform) {
  // Has an effect only before the first engine is built; after that the once-flag is spent and the
  // argument is ignored.
  std::call_once(g_platform_once, [platform] { g_platform = platform; });
}

ProxyScript::ProxyScript(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit) {}

// Defaulted here, where Engine is a complete type and can be destroyed.
ProxyScript::~ProxyScript() = default;

// Keeps a usable engine and otherwise builds one that has the native functions but has run no
// script yet. Callers hold lock_ and follow up with RunSource.
bool ProxyScript::EnsureEngine(std::string* error) {
  if (engine_ && !engine_->out_of_memory)
    return true;
  // The old engine goes first, so two heaps do not exist side by side.
  engine_.reset();
  auto engine = std::make_unique<Engine>();
  engine->platform = Platform();
  if (uv_loop_init(&engine->loop) != 0) {
    *error = "cannot start the script engine";
    return false;
  }
  engine->cancellable = g_cancellable_new();
  engine->allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  v8::Isolate::CreateParams params;
  params.array_buffer_allocator = engine->allocator.get();
  params.constraints.ConfigureDefaultsFromHeapSize(0, kHeapLimit);
  // Allocating and initializing are separate steps because V8 may ask the platform for the
  // isolate's task runner during Initialize, and the platform has to know the isolate by then.
  engine->isolate = v8::Isolate::Allocate();
  engine->platform->RegisterIsolate(engine->isolate, &engine->loop);
  v8::Isolate::Initialize(engine->isolate, params);
  engine->isolate->AddNearHeapLimitCallback(&OnNearHeapLimit, engine.get());

  v8::Isolate* isolate = engine->isolate;
  // Lookups reach this isolate from different worker threads in turn. V8 then requires a Locker
  // around each use, besides the mutex of this class.
  v8::Locker locker(isolate);
  v8::Isolate::Scope isolate_scope(isolate);
  v8::HandleScope handles(isolate);
  v8::Local<v8::ObjectTemplate> global = v8::ObjectTemplate::New(isolate);
  v8::Local<v8::External> data = v8::External::New(isolate, engine.get());
  const std::pair<const char*, v8::FunctionCallback> kNatives[] = {
      {"dnsResolve", &DnsResolve},   {"dnsResolveEx", &DnsResolveEx},
      {"myIpAddress", &MyIpAddress}, {"myIpAddressEx", &MyIpAddressEx},
      {"shExpMatch", &ShExpMatch}};
  // Placed in the global template, so the functions exist before the helpers and the script run.
  for (const auto& [name, callback] : kNatives) {
    global->Set(isolate, name, v8::FunctionTemplate::New(isolate, callback, data));
  }
  v8::Local<v8::Context> context = v8::Context::New(isolate, nullptr, global);
  engine->context.Reset(isolate, context);
  // Stored only when complete, so a failure above leaves engine_ null and the next call tries
  // again. The move hands over the pointer and leaves the Engine at its address.
  engine_ = std::move(engine);
  return true;
}

// Needs an engine from EnsureEngine. The helpers and the top level of the script share one time
// limit.
bool ProxyScript::RunSource(std::string* error) {
  v8::Isolate* isolate = engine_->isolate;
  v8::Locker locker(isolate);
  v8::Isolate::Scope isolate_scope(isolate);
  v8::HandleScope handles(isolate);
  v8::Local<v8::Context> context = engine_->context.Get(isolate);
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate);
  // A cut-off run leaves the cancellable cancelled, and Resolve would then answer nothing for this
  // one. The reset has to come before the Watchdog starts, or it could wipe out the new cancel.
  g_cancellable_reset(engine_->cancellable);
  Watchdog watchdog(isolate, engine_->cancellable, time_limit_);
  bool ok = true;
  // Null stands for the helpers. They run first, so that the script can call them at its top level
  // and may define its own functions of the same names.
  const std::string* const texts[] = {nullptr, &source_};
  for (const std::string* text : texts) {
    v8::Local<v8::String> code;
    // kHelpers ends in a null character, so -1 lets V8 measure it; the source is passed with its
    // length and may contain null characters.
    if (!v8::String::NewFromUtf8(isolate, text ? text->data() : kHelpers,
                                 v8::NewStringType::kNormal,
                                 text ? static_cast<int>(text->size()) : -1)
             .ToLocal(&code)) {
      ok = false;
      break;
    }
    v8::Local<v8::Script> script;
    if (!v8::Script::Compile(context, code).ToLocal(&script) ||
        script->Run(context).IsEmpty()) {
      ok = false;
      break;
    }
  }
  // Looked up before the watchdog stops, since a getter on the global object would be script code.
  // A function bound with let or const at the top level is not a property of that object, so it
  // counts as undefined here.
  v8::Local<v8::Value> find;
  const bool has_find =
      ok && context->Global()
                ->Get(context, v8::String::NewFromUtf8Literal(
                                   isolate, "FindProxyForURL"))
                .ToLocal(&find) &&
      find->IsFunction();
  // Joining the thread first makes sure that no termination can arrive after it is cleared below.
  const bool cut_off = watchdog.Stop();
  // Tested before ok, because a terminated run fails as well but leaves no exception text that
  // names the reason.
  if (cut_off || engine_->out_of_memory) {
    // A termination still pending would end the next run on this isolate at its first step.
    isolate->CancelTerminateExecution();
    *error = engine_->out_of_memory ? "the script ran out of memory"
                                    : "the script ran too long";
    return false;
  }
  if (!ok) {
    *error = ExceptionText(isolate, try_catch);
    return false;
  }
  if (!has_find) {
    *error = "the script defines no FindProxyForURL function";
    return false;
  }
  return true;
}

bool ProxyScript::Load(const std::string& source, std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  // Kept beyond this call, because FindProxyForUrl runs it again in a new engine after the old one
  // ran out of memory.
  source_ = source;
  // A fresh isolate for every script: nothing of the one before stays.
  engine_.reset();
  return EnsureEngine(error) && RunSource(error);
}

// Gives the script's answer as it stands, unparsed, or nullopt with a reason in error. An empty
// string is an answer too; the caller sees it as a list without proxies. Calls from several
// workers queue on lock_, and the time limit starts for each only once it has the lock.
std::optional<std::string> ProxyScript::FindProxyForUrl(const GURL& url,
                                                        std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  // A rebuilt engine starts from the source alone: whatever the script had stored in its globals
  // during earlier calls is gone.
  if (!engine_ || engine_->out_of_memory) {
    if (!EnsureEngine(error) || !RunSource(error))
      return std::nullopt;
  }
  v8::Isolate* isolate = engine_->isolate;
  std::optional<std::string> answer;
  {
    v8::Locker locker(isolate);
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handles(isolate);
    v8::Local<v8::Context> context = engine_->context.Get(isolate);
    v8::Context::Scope context_scope(context);
    v8::TryCatch try_catch(isolate);
    g_cancellable_reset(engine_->cancellable);
    Watchdog watchdog(isolate, engine_->cancellable, time_limit_);
    v8::Local<v8::Value> find;
    v8::Local<v8::Value> result;
    const std::string spec = url.possibly_invalid_spec();
    const std::string host = url.HostNoBrackets();
    v8::Local<v8::Value> args[] = {
        v8::String::NewFromUtf8(isolate, spec.data(), v8::NewStringType::kNormal,
                                static_cast<int>(spec.size()))
            .ToLocalChecked(),
        v8::String::NewFromUtf8(isolate, host.data(), v8::NewStringType::kNormal,
                                static_cast<int>(host.size()))
            .ToLocalChecked()};
    // Looked up for each call, because the script may replace or delete the function while it
    // runs. The chain stops at the first step that fails, and result is set only when the whole of
    // it succeeds.
    const bool called =
        context->Global()
            ->Get(context,
                  v8::String::NewFromUtf8Literal(isolate, "FindProxyForURL"))
            .ToLocal(&find) &&
        find->IsFunction() &&
        find.As<v8::Function>()
            ->Call(context, context->Global(), 2, args)
            .ToLocal(&result);
    // Stopped as soon as the call returns, so that converting the answer is not cut off. As in
    // RunSource, the termination is cleared only after the thread is gone.
    const bool cut_off = watchdog.Stop();
    if (cut_off || engine_->out_of_memory) {
      isolate->CancelTerminateExecution();
      *error = engine_->out_of_memory ? "the script ran out of memory"
                                      : "the script ran too long";
    } else if (!called) {
      *error = ExceptionText(isolate, try_catch);
    } else if (!result->IsString()) {
      *error = "FindProxyForURL answered no string";
    } else {
      v8::String::Utf8Value text(isolate, result);
      answer = std::string(*text, text.length());
    }
    // Foreground work the engine posted (finalizers, compiler results).
    engine_->platform->DrainTasks(isolate);
  }
  // Thrown away at once and not at the next call, which frees the raised heap early. The next
  // lookup builds a new engine.
  if (engine_->out_of_memory)
    engine_.reset();
  return answer;
}

}  // namespace network
