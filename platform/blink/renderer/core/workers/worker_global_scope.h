#ifndef BLINK_RENDERER_CORE_WORKERS_WORKER_GLOBAL_SCOPE_H_
#define BLINK_RENDERER_CORE_WORKERS_WORKER_GLOBAL_SCOPE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "url/gurl.h"

namespace blink {

class WorkerThread;

// self.location: the worker script's URL, read-only.
class WorkerLocation final : public ScriptWrappable {
 public:
  explicit WorkerLocation(const GURL& url) : url_(url) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string href() const { return url_.spec(); }
  std::string origin() const;
  std::string protocol() const { return url_.scheme() + ":"; }
  std::string host() const;
  std::string hostname() const { return url_.host(); }
  std::string port() const { return url_.port(); }
  std::string pathname() const { return url_.path(); }
  std::string search() const;
  std::string hash() const;

 private:
  GURL url_;
};

// self.navigator: what the page's navigator says of the browser.
class WorkerNavigator final : public ScriptWrappable {
 public:
  // `user_agent`: the owner page's own; empty: the process's.
  explicit WorkerNavigator(std::string user_agent = std::string())
      : user_agent_(std::move(user_agent)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string userAgent() const;
  std::string appCodeName() const { return "Mozilla"; }
  std::string appName() const { return "Netscape"; }
  std::string appVersion() const;
  std::string platform() const;
  std::string product() const { return "Gecko"; }
  std::string language() const;
  const std::vector<std::string>& languages() const;
  bool onLine() const;
  uint64_t hardwareConcurrency() const;

 private:
  const std::string user_agent_;
};

// The global object of a worker's context; everything it does goes
// through its thread.
class WorkerGlobalScope : public EventTarget {
 public:
  WorkerThread* thread() const { return thread_; }
  WorkerLocation* location() const { return location_.get(); }
  WorkerNavigator* navigator() const { return navigator_.get(); }
  std::string origin() const;
  bool isSecureContext() const;
  const GURL& url() const { return url_; }
  void Trace(ScriptWrappableVisitor& visitor) const override;

 protected:
  WorkerGlobalScope(WorkerThread* thread, const GURL& url);
  ~WorkerGlobalScope() override;

 private:
  WorkerThread* thread_;
  GURL url_;
  scoped_refptr<WorkerLocation> location_;
  scoped_refptr<WorkerNavigator> navigator_;
};

class DedicatedWorkerGlobalScope final : public WorkerGlobalScope {
 public:
  static scoped_refptr<DedicatedWorkerGlobalScope> Create(
      WorkerThread* thread, const GURL& url, const std::string& name);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& name() const { return name_; }
  // Ends the worker once the current task is done.
  void close();

 private:
  DedicatedWorkerGlobalScope(WorkerThread* thread, const GURL& url,
                             const std::string& name);
  std::string name_;
};

// A shared worker's scope: each page that connects is a "connect" event
// with the port of its connection.
class SharedWorkerGlobalScope final : public WorkerGlobalScope {
 public:
  static scoped_refptr<SharedWorkerGlobalScope> Create(WorkerThread* thread,
                                                       const GURL& url,
                                                       const std::string& name);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& name() const { return name_; }
  void close();

 private:
  SharedWorkerGlobalScope(WorkerThread* thread, const GURL& url,
                          const std::string& name);
  std::string name_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_WORKER_GLOBAL_SCOPE_H_
