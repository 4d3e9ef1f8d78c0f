#include "blink/renderer/core/workers/worker_global_scope.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <string_view>

#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "blink/renderer/core/workers/worker_thread.h"
#include "url/origin.h"

namespace blink {

std::string WorkerLocation::origin() const {
  return url::Origin::Create(url_).Serialize();
}

std::string WorkerLocation::host() const {
  return url_.has_port() ? url_.host() + ":" + url_.port() : url_.host();
}

std::string WorkerLocation::search() const {
  return url_.has_query() && !url_.query().empty() ? "?" + url_.query() : "";
}

std::string WorkerLocation::hash() const {
  return url_.has_ref() && !url_.ref().empty() ? "#" + url_.ref() : "";
}

std::string WorkerNavigator::userAgent() const {
  return user_agent_.empty() ? NavigatorInfo::Get().user_agent : user_agent_;
}

std::string WorkerNavigator::appVersion() const {
  const std::string agent = userAgent();
  constexpr std::string_view kPrefix = "Mozilla/";
  return agent.rfind(kPrefix, 0) == 0 ? agent.substr(kPrefix.size()) : agent;
}

std::string WorkerNavigator::platform() const {
  struct utsname name;
  if (uname(&name) != 0)
    return "Linux";
  return std::string(name.sysname) + " " + name.machine;
}

std::string WorkerNavigator::language() const {
  return NavigatorInfo::Get().languages.front();
}

const std::vector<std::string>& WorkerNavigator::languages() const {
  return NavigatorInfo::Get().languages;
}

bool WorkerNavigator::onLine() const {
  return NavigatorInfo::IsOnLine();
}

uint64_t WorkerNavigator::hardwareConcurrency() const {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<uint64_t>(count) : 1;
}

WorkerGlobalScope::WorkerGlobalScope(WorkerThread* thread, const GURL& url)
    : thread_(thread),
      url_(url),
      location_(base::MakeRefCounted<WorkerLocation>(url)),
      navigator_(base::MakeRefCounted<WorkerNavigator>(thread ? thread->info().user_agent
                                                              : std::string())) {}

WorkerGlobalScope::~WorkerGlobalScope() = default;

std::string WorkerGlobalScope::origin() const {
  return thread_->info().origin.Serialize();
}

bool WorkerGlobalScope::isSecureContext() const {
  return thread_->info().secure_context;
}

void WorkerGlobalScope::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(location_.get());
  visitor.Trace(navigator_.get());
}

DedicatedWorkerGlobalScope::DedicatedWorkerGlobalScope(WorkerThread* thread,
                                                       const GURL& url,
                                                       const std::string& name)
    : WorkerGlobalScope(thread, url), name_(name) {}

scoped_refptr<DedicatedWorkerGlobalScope> DedicatedWorkerGlobalScope::Create(
    WorkerThread* thread, const GURL& url, const std::string& name) {
  return scoped_refptr<DedicatedWorkerGlobalScope>(
      new DedicatedWorkerGlobalScope(thread, url, name));
}

void DedicatedWorkerGlobalScope::close() {
  thread()->Close();
}

SharedWorkerGlobalScope::SharedWorkerGlobalScope(WorkerThread* thread,
                                                 const GURL& url,
                                                 const std::string& name)
    : WorkerGlobalScope(thread, url), name_(name) {}

scoped_refptr<SharedWorkerGlobalScope> SharedWorkerGlobalScope::Create(
    WorkerThread* thread, const GURL& url, const std::string& name) {
  return scoped_refptr<SharedWorkerGlobalScope>(
      new SharedWorkerGlobalScope(thread, url, name));
}

void SharedWorkerGlobalScope::close() {
  thread()->Close();
}

}  // namespace blink
