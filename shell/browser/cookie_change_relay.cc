#include "shell/browser/cookie_change_relay.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/storage_partition.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {

CookieChangeRelay::Subscription::Subscription(
    base::WeakPtr<CookieChangeRelay> relay, void* entry)
    : relay_(std::move(relay)), entry_(entry) {}

CookieChangeRelay::Subscription::~Subscription() {
  if (relay_)
    relay_->Cancel(entry_);
}

// Listening waits for the first callback: until then changes go nowhere
// anyway, and a context that never asks for them never has to start the
// network service.
CookieChangeRelay::CookieChangeRelay(KestruneBrowserContext* context)
    : context_(context) {}

CookieChangeRelay::~CookieChangeRelay() {
  receiver_.reset();
  callbacks_.clear();
}

std::unique_ptr<CookieChangeRelay::Subscription>
CookieChangeRelay::RegisterCookieChangeCallback(Callback callback) {
  callbacks_.push_back(Entry{std::move(callback)});
  if (!receiver_.is_bound())
    StartListening();
  return std::make_unique<Subscription>(weak_factory_.GetWeakPtr(),
                                        &callbacks_.back());
}

void CookieChangeRelay::StartListening() {
  network::mojom::CookieManager* manager =
      context_->GetDefaultStoragePartition()->GetCookieManagerForBrowserProcess();
  CHECK(manager);
  manager->AddGlobalChangeListener(receiver_.BindNewPipeAndPassRemote());
  receiver_.set_disconnect_handler(base::BindOnce(
      &CookieChangeRelay::OnConnectionError, base::Unretained(this)));
}

void CookieChangeRelay::OnConnectionError() {
  receiver_.reset();
  // With nobody to tell, the next registration listens again instead.
  if (HasLiveCallback())
    StartListening();
}

bool CookieChangeRelay::HasLiveCallback() const {
  for (const Entry& entry : callbacks_) {
    if (!entry.cancelled)
      return true;
  }
  return false;
}

void CookieChangeRelay::Cancel(void* entry) {
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
    if (&*it != entry)
      continue;
    if (iterating_)
      it->cancelled = true;
    else
      callbacks_.erase(it);
    return;
  }
}

void CookieChangeRelay::OnCookieChange(network::mojom::CookieChangeInfoPtr change) {
  if (!HasLiveCallback())
    return;
  const bool was_iterating = iterating_;
  iterating_ = true;
  // A std::list keeps its iterators across appends, so callbacks added
  // during the pass are reached in it.
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
    if (!it->cancelled)
      it->callback.Run(*change);
  }
  iterating_ = was_iterating;
  if (!was_iterating)
    callbacks_.remove_if([](const Entry& entry) { return entry.cancelled; });
}

}  // namespace kestrune
