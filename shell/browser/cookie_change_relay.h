#ifndef SHELL_BROWSER_COOKIE_CHANGE_RELAY_H_
#define SHELL_BROWSER_COOKIE_CHANGE_RELAY_H_

#include <list>
#include <memory>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/network/public/mojom/cookie_manager.mojom.h"

namespace kestrune {

class KestruneBrowserContext;

// The one listener a browser context registers with its cookie store; it
// hands each change to the callbacks registered here. It registers with the
// store when the first callback arrives, and again whenever the store's
// connection drops while callbacks remain.
class CookieChangeRelay : public network::mojom::CookieChangeListener {
 public:
  using Callback =
      base::RepeatingCallback<void(const network::mojom::CookieChangeInfo&)>;

  // Destroying it unregisters its callback; harmless after the relay went.
  class Subscription {
   public:
    Subscription(base::WeakPtr<CookieChangeRelay> relay, void* entry);
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

   private:
    base::WeakPtr<CookieChangeRelay> relay_;
    void* entry_;
  };

  explicit CookieChangeRelay(KestruneBrowserContext* context);
  CookieChangeRelay(const CookieChangeRelay&) = delete;
  CookieChangeRelay& operator=(const CookieChangeRelay&) = delete;
  ~CookieChangeRelay() override;

  [[nodiscard]] std::unique_ptr<Subscription> RegisterCookieChangeCallback(
      Callback callback);

  // network::mojom::CookieChangeListener
  void OnCookieChange(network::mojom::CookieChangeInfoPtr change) override;

 private:
  struct Entry {
    Callback callback;
    bool cancelled = false;
  };

  void StartListening();
  void OnConnectionError();
  bool HasLiveCallback() const;
  void Cancel(void* entry);

  KestruneBrowserContext* const context_;
  std::list<Entry> callbacks_;
  bool iterating_ = false;
  mojo::Receiver<network::mojom::CookieChangeListener> receiver_{this};
  base::WeakPtrFactory<CookieChangeRelay> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_COOKIE_CHANGE_RELAY_H_
