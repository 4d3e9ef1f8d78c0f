#ifndef SHELL_BROWSER_BADGING_BADGE_MANAGER_H_
#define SHELL_BROWSER_BADGING_BADGE_MANAGER_H_

#include <memory>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/supports_user_data.h"
#include "blink/public/mojom/badging/badging.mojom.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"

namespace content {
class BrowserContext;
class RenderFrameHost;
}

namespace kestrune {

// The application's badge as pages set it: one application-wide count (the
// launcher's), whichever page of a persistent session sets it. Sessions in
// memory have no badge manager: their pages' badges go nowhere.
class BadgeManager : public base::SupportsUserData::Data,
                     public blink::mojom::BadgeService {
 public:
  // The context's manager, made on first use; null for one in memory.
  static BadgeManager* FromBrowserContext(content::BrowserContext* context);
  static void BindFrameReceiver(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<blink::mojom::BadgeService> receiver);

  BadgeManager();
  BadgeManager(const BadgeManager&) = delete;
  BadgeManager& operator=(const BadgeManager&) = delete;
  ~BadgeManager() override;

  // blink::mojom::BadgeService:
  void SetBadge(blink::mojom::BadgeValuePtr value) override;
  void ClearBadge() override;

 private:
  struct FrameReceiver {
    int render_process_id;
    int render_frame_id;
    std::unique_ptr<mojo::AssociatedReceiver<blink::mojom::BadgeService>>
        receiver;
  };
  std::vector<FrameReceiver> receivers_;
  base::WeakPtrFactory<BadgeManager> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_BADGING_BADGE_MANAGER_H_
