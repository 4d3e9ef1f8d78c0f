#ifndef CONTENT_BROWSER_STORAGE_DOM_STORAGE_CONTEXT_H_
#define CONTENT_BROWSER_STORAGE_DOM_STORAGE_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/threading/thread.h"
#include "blink/public/mojom/storage/dom_storage.mojom.h"
#include "content/browser/storage/storage_backend.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace content {

class DOMStorageContext;
class SpecialStoragePolicy;
class RenderFrameHostImpl;
class WebContents;

// One frame's end of its localStorage and sessionStorage (UI thread). The
// areas are those of the document the browser committed in the frame.
class DomStorageHost : public blink::mojom::DomStorage {
 public:
  DomStorageHost(RenderFrameHostImpl* frame,
                 base::WeakPtr<DOMStorageContext> context);
  DomStorageHost(const DomStorageHost&) = delete;
  DomStorageHost& operator=(const DomStorageHost&) = delete;
  ~DomStorageHost() override;

  void Bind(mojo::PendingAssociatedReceiver<blink::mojom::DomStorage> receiver);

  // The storage key of the frame's document: its origin, "file://" for
  // file: documents (they share one area, as in other browsers), none for
  // other opaque origins.
  std::optional<std::string> StorageOrigin() const;
  // The session namespace of the frame's page.
  int64_t SessionNamespace() const;
  // The URL storage events name for changes made here.
  std::string DocumentURL() const;
  // A change made by another document of the area.
  void Notify(bool session, const std::optional<std::string>& key,
              const std::optional<std::string>& old_value,
              const std::optional<std::string>& new_value,
              const std::string& url);

  // blink::mojom::DomStorage:
  void Open(bool session, OpenCallback callback) override;
  void SetObserver(mojo::PendingAssociatedRemote<blink::mojom::StorageObserver>
                       observer) override;
  void Apply(bool session,
             std::vector<blink::mojom::StorageChangePtr> changes) override;
  void Estimate(EstimateCallback callback) override;
  void Persisted(PersistedCallback callback) override;

 private:
  // The namespace and origin of the call, or none (then the call was
  // refused).
  bool Resolve(bool session, int64_t* ns, std::string* origin);

  RenderFrameHostImpl* const frame_;
  base::WeakPtr<DOMStorageContext> context_;
  mojo::AssociatedReceiver<blink::mojom::DomStorage> receiver_{this};
  mojo::AssociatedRemote<blink::mojom::StorageObserver> observer_;
};

// The web storage of one partition (UI thread): hands work to its
// backend's thread and tells the other documents of an area of its
// changes.
class DOMStorageContext {
 public:
  // `file` empty: kept in memory.
  explicit DOMStorageContext(const base::FilePath& file);
  DOMStorageContext(const DOMStorageContext&) = delete;
  DOMStorageContext& operator=(const DOMStorageContext&) = delete;
  ~DOMStorageContext();

  // Writes what is pending, drops what `policy` (may be null) keeps for
  // the session only, and stops the thread. Later calls do nothing.
  void Shutdown(SpecialStoragePolicy* policy = nullptr);

  bool is_running() const { return running_; }
  base::WeakPtr<DOMStorageContext> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  void AddHost(DomStorageHost* host);
  void RemoveHost(DomStorageHost* host);

  void Open(int64_t ns, const std::string& origin,
            base::OnceCallback<void(StorageBackend::Entries)> callback);
  // One change of a batch: `key` null clears; `value` null removes.
  struct Change {
    std::optional<std::string> key;
    std::optional<std::string> value;
  };
  // Applies a document's changes in order; the other documents of the
  // area hear of those that changed anything.
  void Apply(DomStorageHost* source, int64_t ns, const std::string& origin,
             std::vector<Change> changes);

  // The session namespace of a page, made on first use and dropped with
  // the page.
  int64_t SessionNamespaceOf(WebContents* contents);

  // Clears localStorage and/or sessionStorage of `origin` (every origin
  // when empty); the documents of the cleared areas hear of it.
  void ClearData(const std::string& origin, bool local, bool session,
                 base::OnceClosure done);
  // Writes the pending changes now.
  void Flush(base::OnceClosure done);
  // Runs `task` on the backend's thread and hands its result to `reply`
  // here; after Shutdown neither runs.
  template <typename R>
  void RunOnBackend(base::OnceCallback<R(StorageBackend&)> task,
                    base::OnceCallback<void(R)> reply) {
    if (!running_) return;
    thread_.task_runner()->PostTaskAndReplyWithResult(
        FROM_HERE,
        base::BindOnce(
            [](DOMStorageContext* self,
               base::OnceCallback<R(StorageBackend&)> task) {
              return std::move(task).Run(*self->backend_);
            },
            base::Unretained(this), std::move(task)),
        std::move(reply));
  }

  // Bytes `origin` keeps: its localStorage (as UTF-16) and cached bodies.
  void GetUsage(const std::string& origin,
                base::OnceCallback<void(uint64_t)> callback);

 private:
  class SessionNamespace;

  // On the backend's thread.
  void ScheduleCommit();
  void CommitNow();

  void Broadcast(DomStorageHost* source, bool session, int64_t ns,
                 const std::string& origin,
                 const std::optional<std::string>& key,
                 const std::optional<std::string>& old_value,
                 const std::optional<std::string>& new_value,
                 const std::string& url);
  void DropNamespace(int64_t ns);

  base::Thread thread_{"StorageBackend"};
  bool running_ = false;
  // Used on the thread only; destroyed after it stopped.
  std::unique_ptr<StorageBackend> backend_;
  // Thread only.
  bool commit_scheduled_ = false;
  std::vector<DomStorageHost*> hosts_;
  int64_t next_namespace_ = 1;
  base::WeakPtrFactory<DOMStorageContext> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_DOM_STORAGE_CONTEXT_H_
