#ifndef CONTENT_PUBLIC_BROWSER_SITE_INSTANCE_H_
#define CONTENT_PUBLIC_BROWSER_SITE_INSTANCE_H_

#include "base/memory/ref_counted.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class RenderProcessHost;

// The documents of one site in one page, and the renderer process they run
// in. A site is a URL's scheme and registrable domain (scheme, host and
// port for hosts without one, such as IP addresses and "localhost"); all
// file: URLs are one site, and data: and about: URLs belong to the site of
// the page that opens them (about:blank) or to a site of their own (data:).
class SiteInstance : public base::RefCounted<SiteInstance> {
 public:
  // The site of `url` (an empty URL for one that has none, such as
  // about:blank).
  static GURL GetSiteForURL(const GURL& url);

  // Ids are unique within the browser, from 1.
  virtual int GetId() const = 0;
  // Empty until the first document picks the site.
  virtual const GURL& GetSiteURL() const = 0;
  virtual bool HasSite() const = 0;
  virtual RenderProcessHost* GetProcess() = 0;
  virtual BrowserContext* GetBrowserContext() const = 0;
  // Whether a document of `url` belongs here.
  virtual bool IsSameSiteWithURL(const GURL& url) const = 0;

 protected:
  friend class base::RefCounted<SiteInstance>;
  virtual ~SiteInstance() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SITE_INSTANCE_H_
