/*
 * Carries badge changes from pages to the single count kept by Browser. A persistent browser
 * context gets one manager, stored as its user data, and that manager holds a receiver for each
 * bound frame. Calls from the frames arrive at SetBadge() and ClearBadge(), where the latest call
 * wins, whichever page it came from. A receiver stays until its pipe disconnects or the manager
 * goes.
 */
#include "shell/browser/badging/badge_manager.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"
#include "shell/browser/browser.h"

namespace kestrune {

namespace {

const char kBadgeManagerKey[] = "BadgeManager";

}  // namespace

// static
BadgeManager* BadgeManager::FromBrowserContext(content::BrowserContext* context) {
  if (!context || context->IsOffTheRecord()) return nullptr;
  auto* manager = static_cast<BadgeManager*>(context->GetUserData(kBadgeManagerKey));
  if (!manager) {
    auto made = std::make_unique<BadgeManager>();
    manager = made.get();
    // The context owns the manager from here on; `manager` was taken before the move and stays
    // valid as long as the context keeps it.
    context->SetUserData(kBadgeManagerKey, std::move(made));
  }
  return manager;
}

// static
void BadgeManager::BindFrameReceiver(
    content::RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::BadgeService> receiver) {
  content::WebContents* contents =
      content::WebContents::FromRenderFrameHost(frame);
  BadgeManager* manager =
      contents ? FromBrowserContext(contents->GetBrowserContext()) : nullptr;
  // Returning drops the receiver, which closes the pipe, so the page's badge calls have no effect.
  if (!manager || !receiver.is_valid()) return;
  auto bound =
      std::make_unique<mojo::AssociatedReceiver<blink::mojom::BadgeService>>(
          manager, std::move(receiver));
  // The vector may move its unique_ptrs as it grows, but the receivers themselves stay put, so
  // this pointer is good until the entry is erased.
  auto* raw = bound.get();
  manager->receivers_.push_back(
      {frame->GetGlobalId().child_id, frame->GetRoutingID(), std::move(bound)});
  // Dropped after its disconnection is told, not from inside it.
  raw->set_disconnect_handler(base::BindOnce(
      [](base::WeakPtr<BadgeManager> manager,
         mojo::AssociatedReceiver<blink::mojom::BadgeService>* gone) {
        // Erasing the entry destroys the receiver, and with it the handler now running, so that
        // waits for a task of its own.
        base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
            FROM_HERE, base::BindOnce(
                           [](base::WeakPtr<BadgeManager> manager,
                              mojo::AssociatedReceiver<blink::mojom::BadgeService>*
                                  gone) {
                             // The manager can go between the posting and the run; its receivers
                             // went with it.
                             if (!manager) return;
                             std::erase_if(manager->receivers_,
                                           [gone](const FrameReceiver& r) {
                                             // Compares addresses and never follows `gone`. The
                                             // entry lives until this task, so no newer receiver
                                             // can have the same address.
                                             return r.receiver.get() == gone;
                                           });
                           },
                           manager, gone));
      },
      manager->weak_factory_.GetWeakPtr(), base::Unretained(raw)));
}

BadgeManager::BadgeManager() = default;
BadgeManager::~BadgeManager() = default;

void BadgeManager::SetBadge(blink::mojom::BadgeValuePtr value) {
  // Zero is kept for ClearBadge(). A page process that sends it as a number is reported for a bad
  // message, and the badge stays as it was.
  if (!value->is_flag && value->number == 0) {
    mojo::ReportBadMessage(
        "|value| should not be zero when it is |number| (ClearBadge should be "
        "called instead)!");
    return;
  }
  if (value->is_flag) {
    // No value means a badge without a number, as distinct from 0, which clears it.
    Browser::Get()->SetBadgeCount(std::nullopt);
    return;
  }
  // The launcher counts in 32 bits: the number's low ones.
  Browser::Get()->SetBadgeCount(
      static_cast<int>(static_cast<uint32_t>(value->number)));
}

void BadgeManager::ClearBadge() {
  Browser::Get()->SetBadgeCount(0);
}

}  // namespace kestrune
