#ifndef CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
#define CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_

#include "base/memory/scoped_refptr.h"
#include "content/public/browser/site_instance.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class RenderProcessHostImpl;

class SiteInstanceImpl : public SiteInstance {
 public:
  // A new site instance of `browser_context` with a process of its own
  // (not launched yet): pages of two contexts never share a process.
  static scoped_refptr<SiteInstanceImpl> Create(BrowserContext* browser_context);
  // One for the site of `url`, in a new process.
  static scoped_refptr<SiteInstanceImpl> CreateForURL(
      BrowserContext* browser_context,
      const GURL& url);

  SiteInstanceImpl(const SiteInstanceImpl&) = delete;
  SiteInstanceImpl& operator=(const SiteInstanceImpl&) = delete;

  // Gives a site instance without a site the site of `url` (a site-less
  // URL leaves it without).
  void SetSite(const GURL& url);

  // Sites whose pages of one browser context share one renderer (the
  // browser client names them): the instance that pages of `url`'s site
  // join, while it lives and its process runs; null for none.
  static SiteInstanceImpl* FindForProcessPerSite(BrowserContext* browser_context,
                                                 const GURL& url);
  // This instance becomes the one of its site that later pages join.
  void RegisterForProcessPerSite();

  RenderProcessHostImpl* process() const { return process_; }

  // SiteInstance:
  int GetId() const override;
  const GURL& GetSiteURL() const override;
  bool HasSite() const override;
  RenderProcessHost* GetProcess() override;
  BrowserContext* GetBrowserContext() const override;
  bool IsSameSiteWithURL(const GURL& url) const override;

 private:
  explicit SiteInstanceImpl(BrowserContext* browser_context);
  ~SiteInstanceImpl() override;

  const int id_;
  GURL site_;
  bool registered_for_site_ = false;
  RenderProcessHostImpl* const process_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
