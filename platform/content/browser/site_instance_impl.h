#ifndef CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
#define CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_

#include "base/memory/scoped_refptr.h"
#include "content/public/browser/site_instance.h"
#include "url/gurl.h"

namespace content {

class RenderProcessHostImpl;

class SiteInstanceImpl : public SiteInstance {
 public:
  // A new site instance with a process of its own (not launched yet).
  static scoped_refptr<SiteInstanceImpl> Create();
  // One for the site of `url`, in a new process.
  static scoped_refptr<SiteInstanceImpl> CreateForURL(const GURL& url);

  SiteInstanceImpl(const SiteInstanceImpl&) = delete;
  SiteInstanceImpl& operator=(const SiteInstanceImpl&) = delete;

  // Gives a site instance without a site the site of `url` (a site-less
  // URL leaves it without).
  void SetSite(const GURL& url);

  RenderProcessHostImpl* process() const { return process_; }

  // SiteInstance:
  int GetId() const override;
  const GURL& GetSiteURL() const override;
  bool HasSite() const override;
  RenderProcessHost* GetProcess() override;
  bool IsSameSiteWithURL(const GURL& url) const override;

 private:
  SiteInstanceImpl();
  ~SiteInstanceImpl() override;

  const int id_;
  GURL site_;
  RenderProcessHostImpl* const process_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SITE_INSTANCE_IMPL_H_
