/*
 * Links pages and their observers through raw pointers held on both sides; whichever is destroyed
 * first undoes the link on the other.
 */
#include "content/public/browser/web_contents.h"

#include "content/public/browser/web_contents_observer.h"

namespace content {

// static
std::unique_ptr<WebContents> WebContents::Create() {
  return std::unique_ptr<WebContents>(new WebContents());
}

WebContents::WebContents() = default;

WebContents::~WebContents() {
  // Links stay intact during this pass, so an observer can still reach the page while being told.
  for (WebContentsObserver& observer : observers_)
    observer.WebContentsDestroyed();
  // Each call removes an entry from the list being walked, which base::ObserverList permits.
  for (WebContentsObserver& observer : observers_)
    observer.ResetWebContents();
}

WebContentsObserver::WebContentsObserver(WebContents* web_contents) {
  Observe(web_contents);
}

WebContentsObserver::~WebContentsObserver() {
  // Does nothing if the page went first, since ResetWebContents left the pointer null.
  Observe(nullptr);
}

void WebContentsObserver::Observe(WebContents* web_contents) {
  if (web_contents == web_contents_)
    return;
  if (web_contents_)
    web_contents_->observers_.RemoveObserver(this);
  web_contents_ = web_contents;
  if (web_contents_)
    web_contents_->observers_.AddObserver(this);
}

void WebContentsObserver::ResetWebContents() {
  // Needs a non-null page, so the pointer is cleared only afterwards.
  web_contents_->observers_.RemoveObserver(this);
  web_contents_ = nullptr;
}

}  // namespace content
