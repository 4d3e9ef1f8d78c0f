/*
 * Finds the proxies for a URL and hands them to GIO and to direct callers. Settings become a
 * Snapshot that stays unchanged once published; a lookup holds one by shared pointer, so a worker
 * can read it while the resolver's thread puts another in its place. Asynchronous lookups made
 * while a script is fetched or loaded wait in waiting_ until SetSettings or OnScriptLoaded
 * releases them. generation_ stamps each fetch, so that results for older settings are dropped.
 * Compute makes the choice for both the synchronous and the asynchronous path.
 */
#include "services/network/proxy_resolver.h"

#include <utility>

#include "base/memory/weak_ptr.h"
#include "net/base/net_errors.h"
#include "services/network/proxy_script.h"

namespace network {

// A change of settings or script builds a new Snapshot and leaves the published one alone, since
// workers read it without a lock. The script pointer is not const inside, because running a script
// changes its engine; ProxyScript locks itself for that.
struct ProxyResolver::Snapshot {
  ProxySettings::Mode mode = ProxySettings::Mode::kSystem;
  ProxyRules rules;
  ProxyBypassRules bypass;
  // Loopback hosts never go through a script's proxies.
  ProxyBypassRules implicit_bypass;
  // The loaded script; null while none is there or when it failed.
  std::shared_ptr<ProxyScript> script;
  // Set for kPacScript alone, so auto-detection without a script falls back to direct connections.
  bool mandatory = false;
};

namespace {

// The largest script taken from a server.
constexpr gsize kMaxScriptSize = 4 * 1024 * 1024;
constexpr char kAutoDetectUrl[] = "http://wpad/wpad.dat";

// Task data of a lookup. The snapshot stored at creation is replaced in RunLookup, because a
// waiting lookup was created before its script was there.
struct LookupData {
  GURL url;
  std::shared_ptr<const ProxyResolver::Snapshot> snapshot;
};

void DeleteLookupData(gpointer data) {
  delete static_cast<LookupData*>(data);
}

// Frees a result that nobody took from its task; once propagated, the list belongs to whoever took
// it.
void DeleteProxyList(gpointer data) {
  delete static_cast<ProxyList*>(data);
}

bool UsesScript(ProxySettings::Mode mode) {
  return mode == ProxySettings::Mode::kPacScript ||
         mode == ProxySettings::Mode::kAutoDetect;
}

// The proxies of `url` under `snapshot`, or a net error. May block (a
// script, the system's resolver): worker threads only, except for the
// modes that do not.
int Compute(const ProxyResolver::Snapshot& snapshot,
            const GURL& url,
            GCancellable* cancellable,
            ProxyList* list) {
  const ProxyList direct = {ProxyServer::Direct()};
  switch (snapshot.mode) {
    case ProxySettings::Mode::kDirect:
      *list = direct;
      return net::OK;
    case ProxySettings::Mode::kFixedServers:
      *list = snapshot.bypass.Matches(url) ? direct
                                           : snapshot.rules.ForUrl(url);
      // Success promises at least one entry, so an empty choice becomes DIRECT here and in the
      // branches below.
      if (list->empty())
        *list = direct;
      return net::OK;
    case ProxySettings::Mode::kSystem: {
      // The default resolver belongs to GIO and is not released here; the returned array and its
      // strings belong to the caller.
      GProxyResolver* system = g_proxy_resolver_get_default();
      gchar** uris = g_proxy_resolver_lookup(
          system, url.possibly_invalid_spec().c_str(), cancellable, nullptr);
      *list = ProxyListFromGioUris(uris);
      g_strfreev(uris);
      if (list->empty())
        *list = direct;
      return net::OK;
    }
    case ProxySettings::Mode::kAutoDetect:
    case ProxySettings::Mode::kPacScript:
      break;
  }
  // This comes before the script and the mandatory check, so a bypassed host goes direct even when
  // a mandatory script could not be loaded.
  if (snapshot.implicit_bypass.Matches(url)) {
    *list = direct;
    return net::OK;
  }
  const int failure =
      snapshot.mandatory ? net::ERR_MANDATORY_PROXY_CONFIGURATION_FAILED
                         : net::OK;
  // A missing script, a failed run and an answer without a usable proxy all end as an empty list,
  // which means DIRECT or, for a mandatory script, the error. An answer of "TELEPORT x:1" takes
  // that way too. The error text of the script is not passed on.
  if (snapshot.script) {
    std::string error;
    std::optional<std::string> answer =
        snapshot.script->FindProxyForUrl(StripUrlForProxyScript(url), &error);
    if (answer)
      *list = ParsePacResult(*answer);
  }
  if (list->empty()) {
    if (failure != net::OK)
      return failure;
    *list = direct;
  }
  return net::OK;
}

}  // namespace

GQuark ProxyErrorQuark() {
  return g_quark_from_static_string("network-proxy-error-quark");
}

}  // namespace network

// The GProxyResolver the SoupSession asks: a thin face of its owner.
struct NetworkGioProxyResolver {
  // Has to stay the first member: GObject expects the parent at the start, and the casts from
  // GProxyResolver below depend on that.
  GObject parent;
  // Not owned. Null once the ProxyResolver is destroyed, which references to this object held
  // elsewhere can outlast.
  network::ProxyResolver* owner;
};
struct NetworkGioProxyResolverClass {
  GObjectClass parent_class;
};

namespace network {

// The friend that ProxyResolver names, so that the plain functions GIO calls can reach its private
// lookup and snapshot.
struct ResolverAccess {
  static void StartLookup(ProxyResolver* owner,
                          const GURL& url,
                          GCancellable* cancellable,
                          GAsyncReadyCallback callback,
                          gpointer data) {
    owner->StartLookup(url, cancellable, callback, data);
  }
  static std::shared_ptr<const ProxyResolver::Snapshot> GetSnapshot(
      ProxyResolver* owner) {
    return owner->snapshot_;
  }
};

}  // namespace network

namespace {

// Declared ahead because the type macro below names it.
void network_gio_proxy_resolver_iface_init(GProxyResolverInterface* iface);

G_DEFINE_TYPE_WITH_CODE(NetworkGioProxyResolver,
                        network_gio_proxy_resolver,
                        G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(
                            G_TYPE_PROXY_RESOLVER,
                            network_gio_proxy_resolver_iface_init))

void network_gio_proxy_resolver_init(NetworkGioProxyResolver* self) {
  self->owner = nullptr;
}

void network_gio_proxy_resolver_class_init(NetworkGioProxyResolverClass*) {}

// The extra zeroed slot is the null that ends the array. Two proxies make three slots. The caller
// frees it with g_strfreev.
gchar** ToUris(const network::ProxyList& list) {
  gchar** uris = g_new0(gchar*, list.size() + 1);
  for (size_t i = 0; i < list.size(); ++i)
    uris[i] = g_strdup(list[i].ToGioUri().c_str());
  return uris;
}

gboolean IsSupported(GProxyResolver*) {
  return TRUE;
}

// Computes on the calling thread, which a script or the system's resolver may block. It does not
// join waiting_: during a fetch it works with the snapshot of that moment and whatever script that
// holds.
gchar** LookupSync(GProxyResolver* resolver,
                   const gchar* uri,
                   GCancellable* cancellable,
                   GError** error) {
  auto* self = reinterpret_cast<NetworkGioProxyResolver*>(resolver);
  network::ProxyList list = {network::ProxyServer::Direct()};
  if (self->owner) {
    std::shared_ptr<const network::ProxyResolver::Snapshot> snapshot =
        network::ResolverAccess::GetSnapshot(self->owner);
    list.clear();
    const int result = network::Compute(*snapshot, GURL(uri), cancellable, &list);
    if (result != net::OK) {
      g_set_error(error, network::ProxyErrorQuark(), result,
                  "no proxy configuration");
      return nullptr;
    }
  }
  return ToUris(list);
}

void LookupAsync(GProxyResolver* resolver,
                 const gchar* uri,
                 GCancellable* cancellable,
                 GAsyncReadyCallback callback,
                 gpointer data) {
  auto* self = reinterpret_cast<NetworkGioProxyResolver*>(resolver);
  // Without an owner the caller still needs its callback, so a finished task carries DIRECT. The
  // result has the same type as in StartLookup, which lets LookupFinish treat both alike.
  if (!self->owner) {
    GTask* task = g_task_new(resolver, cancellable, callback, data);
    g_task_return_pointer(
        task, new network::ProxyList{network::ProxyServer::Direct()},
        network::DeleteProxyList);
    g_object_unref(task);
    return;
  }
  network::ResolverAccess::StartLookup(self->owner, GURL(uri), cancellable,
                                       callback, data);
}

gchar** LookupFinish(GProxyResolver*, GAsyncResult* result, GError** error) {
  // Propagating moves the list out of the task, so it is deleted below. Null means that the task
  // failed and that the error has been passed on.
  auto* list = static_cast<network::ProxyList*>(
      g_task_propagate_pointer(G_TASK(result), error));
  if (!list)
    return nullptr;
  gchar** uris = ToUris(*list);
  delete list;
  return uris;
}

void network_gio_proxy_resolver_iface_init(GProxyResolverInterface* iface) {
  iface->is_supported = IsSupported;
  iface->lookup = LookupSync;
  iface->lookup_async = LookupAsync;
  iface->lookup_finish = LookupFinish;
}

}  // namespace

namespace network {

namespace {

// Travels through C callbacks as their data pointer. The callback that receives it deletes it, and
// finds the weak pointer empty if the resolver went away in the meantime.
struct WeakResolver {
  base::WeakPtr<ProxyResolver> resolver;
  unsigned generation;
};

}  // namespace

ProxyResolver::ProxyResolver() {
  auto* gio = static_cast<NetworkGioProxyResolver*>(
      g_object_new(network_gio_proxy_resolver_get_type(), nullptr));
  gio->owner = this;
  gio_resolver_ = G_PROXY_RESOLVER(gio);
  fetch_session_ = soup_session_new();
  // The script itself is fetched straight from its server.
  soup_session_set_proxy_resolver(fetch_session_, nullptr);
  // In seconds. Lookups in waiting_ depend on the fetch ending, so a silent server must not hold
  // it open for good.
  soup_session_set_timeout(fetch_session_, 30);
  // Publishes a first snapshot for the default mode, kSystem. Lookups dereference snapshot_
  // without a check, so it must not stay null after construction.
  SetSettings(ProxySettings());
}

ProxyResolver::~ProxyResolver() {
  // Tasks and sessions may still hold the GObject after this. With the owner cleared, later
  // lookups through it answer DIRECT and do not follow a dangling pointer.
  reinterpret_cast<NetworkGioProxyResolver*>(gio_resolver_)->owner = nullptr;
  // Waiting lookups get an error, so that their callers still hear back; the unref gives up the
  // reference the list held.
  for (GTask* task : waiting_) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED,
                            "the context is closing");
    g_object_unref(task);
  }
  waiting_.clear();
  if (fetch_cancellable_) {
    g_cancellable_cancel(fetch_cancellable_);
    g_object_unref(fetch_cancellable_);
  }
  soup_session_abort(fetch_session_);
  g_object_unref(fetch_session_);
  g_object_unref(gio_resolver_);
}

// The snapshot and the generation have to be in place before the fetch starts. A script URL of an
// unsupported scheme reaches OnScriptLoaded within this same call, and that copies snapshot_ and
// compares generation_. The new snapshot holds no script, even when the script's URL is the same
// as before.
void ProxyResolver::SetSettings(const ProxySettings& settings) {
  settings_ = settings;
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->mode = settings.mode;
  snapshot->rules = ProxyRules::Parse(settings.rules);
  snapshot->bypass = ProxyBypassRules::Parse(settings.bypass_rules);
  snapshot->mandatory =
      settings.mode == ProxySettings::Mode::kPacScript && settings.pac_mandatory;
  snapshot_ = std::move(snapshot);
  ++generation_;
  if (UsesScript(settings.mode)) {
    StartScriptFetch();
    return;
  }
  // A script fetch of the earlier settings may still be under way. Its generation is now out of
  // date and its result will be dropped, so the lookups that waited for it are released here.
  fetching_ = false;
  // Moved to a local first, so that a lookup queued during the loop cannot change the vector being
  // walked.
  std::vector<GTask*> waiting = std::move(waiting_);
  waiting_.clear();
  for (GTask* task : waiting)
    RunLookup(task);
}

// Settings and snapshot stay, but asynchronous lookups wait for the new fetch, and a failed one
// replaces the present script by none. Without a script there is nothing to fetch: the system's
// resolver is asked anew for each lookup anyway.
void ProxyResolver::Reload() {
  ++generation_;
  if (UsesScript(settings_.mode))
    StartScriptFetch();
}

void ProxyResolver::Lookup(const GURL& url, LookupCallback callback) {
  StartLookup(
      url, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the callback allocated at the end of this call, so it is freed on both paths.
        std::unique_ptr<LookupCallback> callback(
            static_cast<LookupCallback*>(data));
        GError* error = nullptr;
        std::unique_ptr<ProxyList> list(static_cast<ProxyList*>(
            g_task_propagate_pointer(G_TASK(result), &error)));
        // Only an error in this file's own domain carries a net error as its code. Others, such as
        // the cancellation from the destructor, become ERR_FAILED.
        if (!list) {
          const int code = error && error->domain == ProxyErrorQuark()
                               ? error->code
                               : net::ERR_FAILED;
          g_clear_error(&error);
          std::move(*callback).Run(code, ProxyList());
          return;
        }
        std::move(*callback).Run(net::OK, std::move(*list));
      },
      new LookupCallback(std::move(callback)));
}

void ProxyResolver::StartLookup(const GURL& url,
                                GCancellable* cancellable,
                                GAsyncReadyCallback callback,
                                gpointer data) {
  // The task refers to gio_resolver_ as its source, which keeps that object alive until the
  // callback has run.
  GTask* task = g_task_new(gio_resolver_, cancellable, callback, data);
  g_task_set_task_data(task, new LookupData{url, snapshot_}, DeleteLookupData);
  if (fetching_) {
    waiting_.push_back(task);
    return;
  }
  RunLookup(task);
}

// Takes over the caller's reference to the task and gives it up at the end.
void ProxyResolver::RunLookup(GTask* task) {
  auto* data = static_cast<LookupData*>(g_task_get_task_data(task));
  // Uses the snapshot of now and not of creation: for a lookup that waited, this is the one with
  // the loaded script.
  data->snapshot = snapshot_;
  const ProxySettings::Mode mode = snapshot_->mode;
  auto work = [](GTask* task, gpointer, gpointer task_data,
                 GCancellable* cancellable) {
    auto* data = static_cast<LookupData*>(task_data);
    auto list = std::make_unique<ProxyList>();
    const int result = Compute(*data->snapshot, data->url, cancellable,
                               list.get());
    if (result != net::OK) {
      g_task_return_new_error(task, ProxyErrorQuark(), result,
                              "the proxy configuration failed");
      return;
    }
    g_task_return_pointer(task, list.release(), DeleteProxyList);
  };
  if (mode == ProxySettings::Mode::kDirect ||
      mode == ProxySettings::Mode::kFixedServers) {
    // Nothing here blocks: answered at once (GTask still calls back later).
    work(task, nullptr, data, g_task_get_cancellable(task));
  } else {
    g_task_run_in_thread(task, work);
  }
  g_object_unref(task);
}

// Callers raise generation_ first; the value copied below is what later tells this fetch from the
// ones before it. An earlier fetch is cancelled, and its callback, which still runs, is turned
// away by its older number.
void ProxyResolver::StartScriptFetch() {
  fetching_ = true;
  if (fetch_cancellable_) {
    g_cancellable_cancel(fetch_cancellable_);
    g_object_unref(fetch_cancellable_);
  }
  fetch_cancellable_ = g_cancellable_new();
  const unsigned generation = generation_;
  const std::string spec = settings_.mode == ProxySettings::Mode::kAutoDetect
                               ? std::string(kAutoDetectUrl)
                               : settings_.pac_url;
  const GURL url(spec);
  auto* weak = new WeakResolver{weak_factory_.GetWeakPtr(), generation};
  if (url.SchemeIs("data")) {
    GBytes* bytes = soup_uri_decode_data_uri(spec.c_str(), nullptr);
    std::string body;
    if (bytes) {
      gsize size = 0;
      const char* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      body.assign(raw ? raw : "", size);
      g_bytes_unref(bytes);
    }
    // No asynchronous call takes the data on this path, so it is freed here and the result is
    // delivered directly. Loading still happens on a worker, so fetching_ stays true after a
    // successful decode.
    delete weak;
    OnScriptFetched(generation, bytes != nullptr, std::move(body));
    return;
  }
  if (url.SchemeIsFile()) {
    GFile* file = g_file_new_for_uri(spec.c_str());
    g_file_load_contents_async(
        file, fetch_cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<WeakResolver> weak(static_cast<WeakResolver*>(data));
          char* contents = nullptr;
          gsize size = 0;
          const bool ok = g_file_load_contents_finish(
              G_FILE(source), result, &contents, &size, nullptr, nullptr);
          std::string body;
          // The limit is inclusive: 4 MiB is taken, one byte more counts as a failed fetch.
          if (ok && size <= kMaxScriptSize)
            body.assign(contents, size);
          g_free(contents);
          if (weak->resolver) {
            weak->resolver->OnScriptFetched(weak->generation,
                                            ok && size <= kMaxScriptSize,
                                            std::move(body));
          }
        },
        weak);
    g_object_unref(file);
    return;
  }
  if (!url.SchemeIsHTTPOrHTTPS()) {
    delete weak;
    OnScriptFetched(generation, false, std::string());
    return;
  }
  SoupMessage* message = soup_message_new("GET", spec.c_str());
  if (!message) {
    delete weak;
    OnScriptFetched(generation, false, std::string());
    return;
  }
  soup_session_send_and_read_async(
      fetch_session_, message, G_PRIORITY_DEFAULT, fetch_cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<WeakResolver> weak(static_cast<WeakResolver*>(data));
        SoupSession* session = SOUP_SESSION(source);
        GBytes* bytes = soup_session_send_and_read_finish(session, result,
                                                          nullptr);
        SoupMessage* message = soup_session_get_async_result_message(
            session, result);
        const guint status = message ? soup_message_get_status(message) : 0;
        std::string body;
        // A body alone is not enough: a 404 page has bytes too and must not run as a script.
        bool ok = bytes && status >= 200 && status < 300;
        if (bytes) {
          gsize size = 0;
          const char* raw =
              static_cast<const char*>(g_bytes_get_data(bytes, &size));
          ok = ok && size <= kMaxScriptSize;
          if (ok)
            body.assign(raw ? raw : "", size);
          g_bytes_unref(bytes);
        }
        if (weak->resolver)
          weak->resolver->OnScriptFetched(weak->generation, ok, std::move(body));
      },
      weak);
  g_object_unref(message);
}

void ProxyResolver::OnScriptFetched(unsigned generation,
                                    bool ok,
                                    std::string body) {
  // Settings changed or a reload began since this fetch started. The newer call has already seen
  // to the waiting lookups or will do so.
  if (generation != generation_)
    return;
  if (!ok) {
    OnScriptLoaded(generation, nullptr, false);
    return;
  }
  // Compiling and running the top level is the script's own code: on a
  // worker, under the script's time limit.
  struct LoadData {
    std::shared_ptr<ProxyScript> script;
    std::string body;
  };
  auto* load = new LoadData{std::make_shared<ProxyScript>(), std::move(body)};
  auto* weak = new WeakResolver{weak_factory_.GetWeakPtr(), generation};
  // The task has no source object and holds only a weak pointer, so loading does not keep the
  // resolver alive. GTask runs the callback in the main context of the thread that made the task,
  // which brings the result back from the worker.
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<WeakResolver> weak(static_cast<WeakResolver*>(data));
        auto* load = static_cast<LoadData*>(g_task_get_task_data(G_TASK(result)));
        const bool ok = g_task_propagate_boolean(G_TASK(result), nullptr);
        if (weak->resolver)
          weak->resolver->OnScriptLoaded(weak->generation, load->script, ok);
      },
      weak);
  g_task_set_task_data(task, load,
                       [](gpointer data) { delete static_cast<LoadData*>(data); });
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer task_data,
                                GCancellable*) {
    auto* load = static_cast<LoadData*>(task_data);
    std::string error;
    g_task_return_boolean(task, load->script->Load(load->body, &error));
  });
  g_object_unref(task);
}

void ProxyResolver::OnScriptLoaded(unsigned generation,
                                   std::shared_ptr<ProxyScript> script,
                                   bool ok) {
  if (generation != generation_)
    return;
  // Copies the published snapshot and sets the script in the copy, because lookups may be reading
  // the old one. A failed load publishes a null script, and Compute then decides between DIRECT
  // and an error.
  auto snapshot = std::make_shared<Snapshot>(*snapshot_);
  snapshot->script = ok ? std::move(script) : nullptr;
  snapshot_ = std::move(snapshot);
  fetching_ = false;
  std::vector<GTask*> waiting = std::move(waiting_);
  waiting_.clear();
  for (GTask* task : waiting)
    RunLookup(task);
}

}  // namespace network
