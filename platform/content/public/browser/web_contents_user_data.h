#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_USER_DATA_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_USER_DATA_H_

#include "base/supports_user_data.h"
#include "content/public/browser/web_contents.h"

namespace content {

// A record of type T attached to a page, found again from the page. The
// page owns it; one record per type and page.
template <typename T>
class WebContentsUserData : public base::SupportsUserData::Data {
 public:
  // Null for a null page or a page without a T.
  static T* FromWebContents(WebContents* contents) {
    return contents ? static_cast<T*>(contents->GetUserData(UserDataKey()))
                    : nullptr;
  }

  static const void* UserDataKey() {
    static const char key = 0;
    return &key;
  }

  WebContents& GetWebContents() const { return *web_contents_; }

 protected:
  explicit WebContentsUserData(WebContents& contents)
      : web_contents_(&contents) {}

 private:
  WebContents* const web_contents_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_USER_DATA_H_
