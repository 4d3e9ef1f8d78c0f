/*
 * Lines up proxy lookups for a browser context and hands the front one to the network context of
 * its default storage partition. A new request starts a lookup when none is running, and a
 * completed lookup answers the front entry, drops it and moves on to the next. The network's
 * callback owns a guard that answers in its place if the callback is destroyed without running, so
 * a dropped reply cannot leave the queue stuck.
 */
#include "shell/browser/net/proxy_resolve_queue.h"

#include <memory>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "net/base/net_errors.h"

namespace kestrune {

namespace {

// Answers the lookup with "" when the network service drops it unanswered
// (its pipe closed), so that the queue moves on.
class AnswerOnDrop {
 public:
  explicit AnswerOnDrop(
      base::OnceCallback<void(int32_t, const std::optional<std::string>&)> done)
      : done_(std::move(done)) {}
  ~AnswerOnDrop() {
    // Run() moves done_ out, so a lookup that was answered is not answered again.
    if (!done_)
      return;
    // Posted rather than run here, because the drop can happen inside StartFrontLookup() or a
    // pipe's teardown, and the answer would then re-enter the queue.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(std::move(done_), net::ERR_ABORTED,
                                  std::optional<std::string>()));
  }
  void Run(int32_t net_error, const std::optional<std::string>& proxies) {
    std::move(done_).Run(net_error, proxies);
  }

 private:
  base::OnceCallback<void(int32_t, const std::optional<std::string>&)> done_;
};

}  // namespace

ProxyResolveQueue::ProxyResolveQueue(content::BrowserContext* browser_context)
    : browser_context_(browser_context) {}

ProxyResolveQueue::~ProxyResolveQueue() = default;

void ProxyResolveQueue::ResolveProxy(const GURL& url,
                                     ResolveProxyCallback callback) {
  lookups_.emplace_back(url, std::move(callback));
  if (!in_progress_)
    StartFrontLookup();
}

void ProxyResolveQueue::StartFrontLookup() {
  in_progress_ = true;
  auto guard = std::make_unique<AnswerOnDrop>(base::BindOnce(
      &ProxyResolveQueue::OnProxyLookupComplete, weak_factory_.GetWeakPtr()));
  browser_context_->GetDefaultStoragePartition()
      ->GetNetworkContext()
      ->LookUpProxyForURL(
          lookups_.front().first.possibly_invalid_spec(),
          base::BindOnce(
              [](std::unique_ptr<AnswerOnDrop> guard, int32_t net_error,
                 const std::optional<std::string>& proxies) {
                guard->Run(net_error, proxies);
              },
              std::move(guard)));
}

void ProxyResolveQueue::OnProxyLookupComplete(
    int32_t net_error,
    const std::optional<std::string>& proxies) {
  in_progress_ = false;
  if (lookups_.empty())
    return;
  ResolveProxyCallback callback = std::move(lookups_.front().second);
  lookups_.pop_front();
  // net_error is not consulted; missing proxies become "".
  if (callback)
    std::move(callback).Run(proxies.value_or(std::string()));
  if (!lookups_.empty())
    StartFrontLookup();
}

}  // namespace kestrune
