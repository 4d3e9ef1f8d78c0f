/*
 * Carries a frame's localStorage and sessionStorage calls to a database thread and spreads changes
 * among documents. DomStorageHost works out which origin and namespace a call belongs to and hands
 * it to DOMStorageContext, which posts the work to its StorageBackend and takes the answer back on
 * the UI thread. Hosts add and remove themselves in the context's list of raw pointers, through
 * which changes reach the other documents of an area. Tasks for the backend may hold the context
 * unretained because Shutdown joins the thread before the context goes; replies that touch the
 * context hold it weakly.
 */
#include "content/browser/storage/dom_storage_context.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/task/sequenced_task_runner.h"
#include "base/threading/thread_restrictions.h"
#include "blink/public/common/storage/storage_area_quota.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/special_storage_policy.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/web_contents_user_data.h"
#include "mojo/public/cpp/bindings/message.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

namespace {

// How long changes of localStorage wait to be written together.
constexpr base::TimeDelta kCommitDelay = base::Milliseconds(300);

// More than any area may hold: a longer key or value is refused before it
// is copied on.
constexpr size_t kMaxItemBytes = 4 * blink::kStorageAreaQuota;

}  // namespace

// A page's sessionStorage: its areas go when the page goes.
class DOMStorageContext::SessionNamespace
    : public WebContentsUserData<SessionNamespace> {
 public:
  SessionNamespace(WebContents& contents,
                   base::WeakPtr<DOMStorageContext> context,
                   int64_t id)
      : WebContentsUserData(contents), context_(std::move(context)), id_(id) {}
  // The user data is destroyed with its WebContents, which is what ties the areas to the page. The
  // context may have shut down or gone before the page; the weak pointer is null then and nothing
  // is left to drop.
  ~SessionNamespace() override {
    if (context_) context_->DropNamespace(id_);
  }
  int64_t id() const { return id_; }

 private:
  base::WeakPtr<DOMStorageContext> context_;
  // Comes from a rising counter in SessionNamespaceOf, so within one context a new page cannot
  // find the areas of an old one.
  const int64_t id_;
};

// --- DomStorageHost -------------------------------------------------------

DomStorageHost::DomStorageHost(RenderFrameHostImpl* frame,
                               base::WeakPtr<DOMStorageContext> context)
    : frame_(frame), context_(std::move(context)) {
  // The context keeps this raw pointer until the destructor takes it out again, so a host is on
  // the list for just its own lifetime.
  if (context_) context_->AddHost(this);
}

DomStorageHost::~DomStorageHost() {
  if (context_) context_->RemoveHost(this);
}

void DomStorageHost::Bind(
    mojo::PendingAssociatedReceiver<blink::mojom::DomStorage> receiver) {
  // Bind needs an unbound receiver. The observer belongs to the former connection and goes too;
  // until the new one calls SetObserver, Notify does nothing.
  receiver_.reset();
  observer_.reset();
  receiver_.Bind(std::move(receiver));
}

// Works the key out anew at each call from what the browser holds, not from the renderer's
// message. A srcdoc frame inside an about:blank frame inside an https page climbs two parents and
// gets that page's origin. A top-level about:blank has no parent to climb to, so its origin is
// opaque and it gets none.
std::optional<std::string> DomStorageHost::StorageOrigin() const {
  // While a service worker gives the frame its next document, the worker's
  // calls are of that document's origin (which the browser chose).
  if (frame_->service_worker_navigation_url().is_valid())
    return url::Origin::Create(frame_->service_worker_navigation_url()).Serialize();
  const RenderFrameHostImpl* frame = frame_;
  // about:blank and srcdoc documents are their parent's.
  for (;;) {
    const GURL& url = frame->GetLastCommittedURL();
    bool inherits = url.is_empty() || url.spec() == "about:blank" ||
                    url.spec() == "about:srcdoc";
    auto* parent = static_cast<const RenderFrameHostImpl*>(frame->GetParent());
    if (!inherits || !parent) break;
    frame = parent;
  }
  const GURL& url = frame->GetLastCommittedURL();
  // The key leaves out the path, so two file: documents in different folders read and write the
  // same area.
  if (url.SchemeIs("file")) return std::string("file://");
  url::Origin origin = url::Origin::Create(url);
  // A data: document ends here, for one: an opaque origin gives no stable key to store under.
  if (origin.opaque()) return std::nullopt;
  return origin.Serialize();
}

// Gives 0 without a context. The first call for a page makes its namespace, so this const method
// can still change the context.
int64_t DomStorageHost::SessionNamespace() const {
  return context_ ? context_->SessionNamespaceOf(frame_->web_contents()) : 0;
}

std::string DomStorageHost::DocumentURL() const {
  return frame_->GetLastCommittedURL().spec();
}

// Fills `ns` and `origin` only when it returns true. A missing context is refused quietly, since
// the partition may shut down under a live page. A missing origin reports the mojo message being
// handled, so this must run inside such a call.
bool DomStorageHost::Resolve(bool session, int64_t* ns, std::string* origin) {
  if (!context_) return false;
  std::optional<std::string> key = StorageOrigin();
  if (!key) {
    // The page's script refuses storage to documents without an origin
    // before it asks.
    mojo::ReportBadMessage("storage asked for by a document without one");
    return false;
  }
  *origin = std::move(*key);
  *ns = session ? SessionNamespace() : StorageBackend::kLocalNamespace;
  return true;
}

void DomStorageHost::Notify(bool session,
                            const std::optional<std::string>& key,
                            const std::optional<std::string>& old_value,
                            const std::optional<std::string>& new_value,
                            const std::string& url) {
  if (observer_) observer_->Changed(session, key, old_value, new_value, url);
}

void DomStorageHost::Open(bool session, OpenCallback callback) {
  int64_t ns;
  std::string origin;
  // Asked before Resolve because a document without an origin may open storage and simply be told
  // no, where Resolve would report a bad message. Past this test Resolve cannot fail, so its
  // result is not looked at.
  if (!context_ || !StorageOrigin()) {
    std::move(callback).Run(false, {});
    return;
  }
  Resolve(session, &ns, &origin);
  context_->Open(
      ns, origin,
      base::BindOnce(
          [](OpenCallback callback, StorageBackend::Entries entries) {
            // An area without items still answers true with an empty list; false means that
            // storage was refused.
            std::vector<blink::mojom::StorageEntryPtr> out;
            out.reserve(entries.size());
            for (auto& [key, value] : entries) {
              auto entry = std::make_unique<blink::mojom::StorageEntry>();
              entry->key = std::move(key);
              entry->value = std::move(value);
              out.push_back(std::move(entry));
            }
            std::move(callback).Run(true, std::move(out));
          },
          std::move(callback)));
}

void DomStorageHost::SetObserver(
    mojo::PendingAssociatedRemote<blink::mojom::StorageObserver> observer) {
  observer_.reset();
  observer_.Bind(std::move(observer));
}

// Checks the whole batch before handing any of it on, so one bad change also drops the good ones
// before it. A key with a value puts, a key alone removes, neither clears.
void DomStorageHost::Apply(
    bool session,
    std::vector<blink::mojom::StorageChangePtr> changes) {
  std::vector<DOMStorageContext::Change> batch;
  batch.reserve(changes.size());
  for (blink::mojom::StorageChangePtr& change : changes) {
    if (!change) continue;
    // Counts the bytes of a single key or value. An item that passes may still be refused by
    // StorageBackend::Put, which weighs the area as a whole.
    if ((change->key && change->key->size() > kMaxItemBytes) ||
        (change->value && change->value->size() > kMaxItemBytes)) {
      mojo::ReportBadMessage("a storage item larger than any area holds");
      return;
    }
    if (!change->key && change->value) {
      mojo::ReportBadMessage("a storage value without a key");
      return;
    }
    batch.push_back({std::move(change->key), std::move(change->value)});
  }
  // A batch left empty, as when it held nothing but null changes, ends here without resolving an
  // origin.
  int64_t ns;
  std::string origin;
  if (!batch.empty() && Resolve(session, &ns, &origin))
    context_->Apply(this, ns, origin, std::move(batch));
}

namespace {

// The context's answers about `origin`'s storage; none: nothing special.
SpecialStoragePolicy* PolicyOf(RenderFrameHostImpl* frame) {
  return frame->web_contents()->GetBrowserContext()->GetSpecialStoragePolicy();
}

}  // namespace

void DomStorageHost::Estimate(EstimateCallback callback) {
  std::optional<std::string> origin = StorageOrigin();
  if (!context_ || !origin) {
    mojo::ReportBadMessage("a storage estimate for a document without storage");
    return;
  }
  SpecialStoragePolicy* policy = PolicyOf(frame_);
  // A null policy counts as not unlimited.
  const bool unlimited = policy && policy->IsStorageUnlimited(GURL(*origin));
  base::FilePath path = frame_->web_contents()
                            ->GetBrowserContext()
                            ->GetDefaultStoragePartition()
                            ->GetPath();
  // The disk is measured once the usage has come back. On a disk of 500 GB an ordinary origin is
  // told 300 GB, however much is free; an unlimited one that uses 2 GB while 40 GB are free is
  // told 42 GB.
  context_->GetUsage(
      *origin, base::BindOnce(
                   [](EstimateCallback callback, bool unlimited,
                      base::FilePath path, uint64_t usage) {
                     // Both stay 0 when statvfs fails: an ordinary origin is then told a quota of
                     // 0, an unlimited one just its own usage.
                     uint64_t free_bytes = 0, disk_bytes = 0;
                     struct statvfs fs;
                     const std::string where =
                         path.empty() ? std::string("/tmp") : path.value();
                     if (statvfs(where.c_str(), &fs) == 0) {
                       // f_bavail counts the blocks open to unprivileged users, in units of
                       // f_frsize. Widening comes before the multiplication, so the product is
                       // taken in 64 bits even where the fields are narrower.
                       free_bytes = uint64_t{fs.f_bavail} * fs.f_frsize;
                       disk_bytes = uint64_t{fs.f_blocks} * fs.f_frsize;
                     }
                     // An unlimited origin may fill the disk; any other
                     // gets the web's share of it, three fifths.
                     const uint64_t quota = unlimited
                                                ? usage + free_bytes
                                                : disk_bytes / 5 * 3;
                     std::move(callback).Run(usage, quota);
                   },
                   std::move(callback), unlimited, path));
}

void DomStorageHost::Persisted(PersistedCallback callback) {
  std::optional<std::string> origin = StorageOrigin();
  if (!origin) {
    mojo::ReportBadMessage("a storage question for a document without storage");
    return;
  }
  SpecialStoragePolicy* policy = PolicyOf(frame_);
  std::move(callback).Run(policy && policy->IsStorageDurable(GURL(*origin)));
}

// --- DOMStorageContext ----------------------------------------------------

DOMStorageContext::DOMStorageContext(const base::FilePath& file) {
  // If the thread does not start, running_ stays false and later calls take the same path as after
  // Shutdown.
  running_ = thread_.Start();
  base::FilePath path = file;
  // The backend is made on the thread that will use it. As this is the first task posted, later
  // tasks find backend_ set.
  if (running_) {
    thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](std::unique_ptr<StorageBackend>* backend,
                          base::FilePath path) {
                         *backend = std::make_unique<StorageBackend>(path);
                       },
                       base::Unretained(&backend_), std::move(path)));
  }
}

// Does nothing more if Shutdown was called before. If it was not, this call passes no policy, so
// session-only origins are kept.
DOMStorageContext::~DOMStorageContext() {
  Shutdown();
}

// The order matters. running_ goes down first so that nothing more is posted, and the weak
// pointers are cut so that late replies leave the context alone. Dropping session-only origins
// must be posted before the reset, because it needs the backend, and the thread is joined last.
void DOMStorageContext::Shutdown(SpecialStoragePolicy* policy) {
  if (!running_) return;
  running_ = false;
  weak_factory_.InvalidateWeakPtrs();
  // The policy outlives this call, which waits for the thread.
  if (policy) {
    thread_.task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](DOMStorageContext* self, SpecialStoragePolicy* policy) {
                         if (self->backend_)
                           self->backend_->DropSessionOnlyOrigins(*policy);
                       },
                       base::Unretained(this), base::Unretained(policy)));
  }
  // The backend writes what is pending as it goes, on its thread.
  thread_.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::unique_ptr<StorageBackend>* backend) {
                       backend->reset();
                     },
                     base::Unretained(&backend_)));
  // Stop waits for the tasks posted above, the final write to disk among them, so this thread has
  // to be allowed to block.
  base::ScopedAllowBlocking allow_blocking;
  thread_.Stop();
}

void DOMStorageContext::AddHost(DomStorageHost* host) {
  hosts_.push_back(host);
}

void DOMStorageContext::RemoveHost(DomStorageHost* host) {
  hosts_.erase(std::remove(hosts_.begin(), hosts_.end(), host), hosts_.end());
}

void DOMStorageContext::Open(
    int64_t ns,
    const std::string& origin,
    base::OnceCallback<void(StorageBackend::Entries)> callback) {
  // The callback runs before this method returns here, while otherwise it runs later as a reply;
  // callers must cope with both.
  if (!running_) {
    std::move(callback).Run({});
    return;
  }
  // The context outlives its thread (Shutdown joins it): the backend may be
  // reached through it there.
  thread_.task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](DOMStorageContext* self, int64_t ns, std::string origin) {
            return self->backend_->GetAll(ns, origin);
          },
          base::Unretained(this), ns, origin),
      std::move(callback));
}

// The first change starts the delay and those that arrive before it ends join it. Changes at 0,
// 100 and 250 ms are written together at about 300 ms; one at 310 ms starts a new delay and is
// written at about 610 ms. The delay is not restarted by new changes, so steady writing cannot put
// a commit off.
void DOMStorageContext::ScheduleCommit() {
  if (commit_scheduled_ || !backend_->HasPendingWrites()) return;
  commit_scheduled_ = true;
  thread_.task_runner()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&DOMStorageContext::CommitNow, base::Unretained(this)),
      kCommitDelay);
}

// Flush comes here too, perhaps with a delayed commit still posted. That one later writes whatever
// has gathered since, or nothing. Lowering the flag lets the next change schedule again, and the
// test covers a backend that Shutdown has already reset.
void DOMStorageContext::CommitNow() {
  commit_scheduled_ = false;
  if (backend_) backend_->Commit();
}

void DOMStorageContext::Apply(DomStorageHost* source,
                              int64_t ns,
                              const std::string& origin,
                              std::vector<Change> changes) {
  if (!running_) return;
  // What each change did: the old value, and whether it changed anything.
  struct Done {
    Change change;
    std::optional<std::string> old_value;
  };
  // The batch runs as one task, so no other document's changes come between its own. The
  // document's URL is read now, while `source` is certain to exist; the reply may run after it has
  // gone and must not dereference it.
  thread_.task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](DOMStorageContext* self, int64_t ns, std::string origin,
             std::vector<Change> changes) {
            StorageBackend& backend = *self->backend_;
            std::vector<Done> done;
            for (Change& change : changes) {
              if (!change.key) {
                if (backend.Clear(ns, origin))
                  done.push_back({std::move(change), std::nullopt});
                continue;
              }
              // A put over the quota and the removal of an absent key come back not accepted. Like
              // a put of the value already there, or a clear of an empty area, they are left out
              // of `done` and no document hears of them.
              StorageBackend::Change applied =
                  change.value ? backend.Put(ns, origin, *change.key, *change.value)
                               : backend.Remove(ns, origin, *change.key);
              // An unchanged value is no change.
              if (!applied.accepted ||
                  (change.value && applied.old_value == change.value))
                continue;
              done.push_back({std::move(change), std::move(applied.old_value)});
            }
            self->ScheduleCommit();
            return done;
          },
          base::Unretained(this), ns, origin, std::move(changes)),
      base::BindOnce(
          [](base::WeakPtr<DOMStorageContext> self, DomStorageHost* source,
             int64_t ns, std::string origin, std::string url,
             std::vector<Done> done) {
            // After Shutdown the changes have still been applied, but nobody is told.
            if (!self) return;
            const bool session = ns != StorageBackend::kLocalNamespace;
            for (const Done& d : done) {
              self->Broadcast(source, session, ns, origin, d.change.key,
                              d.old_value, d.change.value, url);
            }
          },
          weak_factory_.GetWeakPtr(), source, ns, origin,
          source->DocumentURL()));
}

void DOMStorageContext::Broadcast(DomStorageHost* source,
                                  bool session,
                                  int64_t ns,
                                  const std::string& origin,
                                  const std::optional<std::string>& key,
                                  const std::optional<std::string>& old_value,
                                  const std::optional<std::string>& new_value,
                                  const std::string& url) {
  // A copy: a host may go while the others hear of the change.
  std::vector<DomStorageHost*> hosts = hosts_;
  for (DomStorageHost* host : hosts) {
    // The writer may have gone meanwhile; only its address is compared.
    if (host == source ||
        std::find(hosts_.begin(), hosts_.end(), host) == hosts_.end())
      continue;
    // Asked anew because a frame may have moved to another document since the change was made. A
    // host without an origin matches nothing here.
    if (host->StorageOrigin() != origin) continue;
    // A localStorage change reaches other frames of the origin in whatever page they are; a
    // sessionStorage change stays within the writer's page.
    if (session && host->SessionNamespace() != ns) continue;
    host->Notify(session, key, old_value, new_value, url);
  }
}

// The id lives in the page's user data, so the frames of one page share it. Ids start at 1 and
// rise, so the -1 for missing contents is never one of them.
int64_t DOMStorageContext::SessionNamespaceOf(WebContents* contents) {
  if (!contents) return -1;
  if (SessionNamespace* existing = SessionNamespace::FromWebContents(contents))
    return existing->id();
  int64_t id = next_namespace_++;
  contents->SetUserData(SessionNamespace::UserDataKey(),
                        std::make_unique<SessionNamespace>(
                            *contents, weak_factory_.GetWeakPtr(), id));
  return id;
}

// Posted behind the changes the page has already sent, so those run first and cannot make an area
// anew after the drop.
void DOMStorageContext::DropNamespace(int64_t ns) {
  if (!running_) return;
  thread_.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](DOMStorageContext* self, int64_t ns) {
                       self->backend_->DropNamespace(ns);
                     },
                     base::Unretained(this), ns));
}

// `done` runs in each case: at once when there is nothing to do, otherwise after the documents
// were told, and also when the context has gone in the meantime.
void DOMStorageContext::ClearData(const std::string& origin,
                                  bool local,
                                  bool session,
                                  base::OnceClosure done) {
  if (!running_ || (!local && !session)) {
    std::move(done).Run();
    return;
  }
  thread_.task_runner()->PostTaskAndReply(
      FROM_HERE,
      base::BindOnce(
          [](DOMStorageContext* self, std::string origin, bool local,
             bool session) {
            self->backend_->ClearOrigins(origin, local, session);
          },
          base::Unretained(this), origin, local, session),
      base::BindOnce(
          [](base::WeakPtr<DOMStorageContext> self, std::string origin,
             bool local, bool session, base::OnceClosure done) {
            if (self) {
              // The documents' copies of the cleared areas empty too.
              std::vector<DomStorageHost*> hosts = self->hosts_;
              // No host is left out as the writer, unlike in Broadcast, and a null key stands for
              // the clear. Session namespaces are not compared, because ClearOrigins drops the
              // origin's session areas of every page.
              for (DomStorageHost* host : hosts) {
                std::optional<std::string> key = host->StorageOrigin();
                if (!key || (!origin.empty() && *key != origin)) continue;
                for (bool is_session : {false, true}) {
                  if (is_session ? session : local)
                    host->Notify(is_session, std::nullopt, std::nullopt,
                                 std::nullopt, std::string());
                }
              }
            }
            std::move(done).Run();
          },
          weak_factory_.GetWeakPtr(), origin, local, session,
          std::move(done)));
}

// Queued behind the changes posted before it, so by the time `done` runs those have been through
// Commit.
void DOMStorageContext::Flush(base::OnceClosure done) {
  if (!running_) {
    std::move(done).Run();
    return;
  }
  thread_.task_runner()->PostTaskAndReply(
      FROM_HERE,
      base::BindOnce([](DOMStorageContext* self) { self->CommitNow(); },
                     base::Unretained(this)),
      std::move(done));
}

void DOMStorageContext::GetUsage(const std::string& origin,
                                 base::OnceCallback<void(uint64_t)> callback) {
  if (!running_) {
    std::move(callback).Run(0);
    return;
  }
  thread_.task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(
          [](DOMStorageContext* self, std::string origin) {
            // Local usage is counted in UTF-16 units of two bytes: 1,000 units and 5,000 bytes of
            // cached bodies make 7,000. It is widened first so that the doubling is done in 64
            // bits. sessionStorage is not counted.
            return uint64_t{self->backend_->LocalUsage(origin)} * 2 +
                   self->backend_->CacheUsage(origin);
          },
          base::Unretained(this), origin),
      std::move(callback));
}

}  // namespace content
