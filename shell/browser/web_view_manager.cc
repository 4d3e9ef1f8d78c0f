/*
 * Maps guest ids to raw page pointers and finds the map through the browser context of a page.
 * Stored pointers can outlast their pages, so ForEachGuest compares the embedder by address alone
 * and passes a guest to the callback only after IsAlive has accepted it.
 */
#include "shell/browser/web_view_manager.h"

#include <algorithm>
#include <vector>

#include "content/public/browser/web_contents.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {

namespace {

bool IsAlive(content::WebContents* contents) {
  if (!contents)
    return false;
  const std::vector<content::WebContents*> all =
      content::WebContents::GetAllWebContents();
  // The search by address must come first: a pointer to a deleted page may be compared but not
  // dereferenced, as IsBeingDestroyed() would do.
  return std::find(all.begin(), all.end(), contents) != all.end() &&
         !contents->IsBeingDestroyed();
}

}  // namespace

WebViewManager::WebViewManager() = default;
WebViewManager::~WebViewManager() = default;

// static
WebViewManager* WebViewManager::GetWebViewManager(
    content::WebContents* contents) {
  if (!contents || !contents->GetBrowserContext())
    return nullptr;
  return static_cast<KestruneBrowserContext*>(contents->GetBrowserContext())
      ->GetGuestManager();
}

void WebViewManager::AddGuest(int32_t guest_instance_id,
                              content::WebContents* embedder,
                              content::WebContents* guest) {
  guests_[guest_instance_id] = Entry{guest, embedder};
}

void WebViewManager::RemoveGuest(int32_t guest_instance_id) {
  guests_.erase(guest_instance_id);
}

bool WebViewManager::ForEachGuest(
    content::WebContents* embedder,
    const std::function<bool(content::WebContents*)>& callback) {
  // The callback may add or remove guests: walk a copy.
  const std::map<int32_t, Entry> guests = guests_;
  // A guest the callback removes is still visited while its page lives; one it adds is not.
  for (const auto& [id, entry] : guests) {
    if (entry.embedder != embedder || !IsAlive(entry.guest))
      continue;
    if (callback(entry.guest))
      return true;
  }
  return false;
}

bool WebViewManager::CanGuestsShareRenderer() const {
  return false;
}

}  // namespace kestrune
