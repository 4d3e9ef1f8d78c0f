#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_DETAILS_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_DETAILS_H_

namespace content {

class NavigationEntry;

// What a main-frame commit did to the page's history.
struct LoadCommittedDetails {
  // The entry committed (the page's last committed entry now).
  NavigationEntry* entry = nullptr;
  // Within the document (a fragment, the history API).
  bool is_same_document = false;
  // The entry took the place of the one before instead of following it.
  bool did_replace_entry = false;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_DETAILS_H_
