#ifndef CONTENT_PUBLIC_BROWSER_NAVIGATION_ENTRY_H_
#define CONTENT_PUBLIC_BROWSER_NAVIGATION_ENTRY_H_

#include <string>

#include "url/gurl.h"

namespace content {

// One entry of a page's history.
class NavigationEntry {
 public:
  virtual ~NavigationEntry() = default;
  // Unique within the browser.
  virtual int GetUniqueID() const = 0;
  virtual const GURL& GetURL() const = 0;
  // The document's title, empty when it has none.
  virtual const std::u16string& GetTitle() const = 0;
  // The title to show: the title, else the URL.
  virtual std::u16string GetTitleForDisplay() const = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NAVIGATION_ENTRY_H_
