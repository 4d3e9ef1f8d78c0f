#ifndef SERVICES_NETWORK_COOKIE_MANAGER_H_
#define SERVICES_NETWORK_COOKIE_MANAGER_H_

#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote_set.h"
#include "net/cookies/canonical_cookie.h"
#include "services/network/public/mojom/cookie_manager.mojom.h"
#include "url/gurl.h"

typedef struct _SoupCookieJar SoupCookieJar;
typedef struct _SoupCookie SoupCookie;

namespace network {

mojom::CanonicalCookie CookieToMojom(const net::CanonicalCookie& cookie);
net::CanonicalCookie CookieFromMojom(const mojom::CanonicalCookie& cookie);
net::CanonicalCookie CookieFromSoup(SoupCookie* cookie);
// A new cookie the caller owns.
SoupCookie* CookieToSoup(const net::CanonicalCookie& cookie);

// Whether a cookie line (a Set-Cookie value, or what document.cookie
// takes) has a SameSite attribute; those without one are lax.
bool CookieLineNamesSameSite(const std::string& line);
// Whether `url` is of `document`'s origin (for an opaque one: the document
// itself).
bool IsUrlOfDocument(const GURL& document, const std::string& url);

// The browser's view of one cookie store: every cookie, HttpOnly ones
// included, with change notifications. Works on a libsoup jar it keeps a
// reference to; all on one thread.
class CookieManager : public mojom::CookieManager {
 public:
  explicit CookieManager(SoupCookieJar* jar);
  CookieManager(const CookieManager&) = delete;
  CookieManager& operator=(const CookieManager&) = delete;
  ~CookieManager() override;

  void AddReceiver(mojo::PendingReceiver<mojom::CookieManager> receiver);
  SoupCookieJar* jar() const { return jar_; }

  // mojom::CookieManager
  void GetAllCookies(GetAllCookiesCallback callback) override;
  void GetCookieList(const std::string& url, mojom::CookieOptionsPtr options,
                     GetCookieListCallback callback) override;
  void SetCanonicalCookie(mojom::CanonicalCookiePtr cookie,
                          const std::string& source_url,
                          mojom::CookieOptionsPtr options,
                          SetCanonicalCookieCallback callback) override;
  void DeleteCookies(mojom::CookieDeletionFilterPtr filter,
                     DeleteCookiesCallback callback) override;
  void FlushCookieStore(FlushCookieStoreCallback callback) override;
  void AddGlobalChangeListener(
      mojo::PendingRemote<mojom::CookieChangeListener> listener) override;

 private:
  static void OnJarChanged(SoupCookieJar* jar, SoupCookie* old_cookie,
                           SoupCookie* new_cookie, void* self);
  void Notify(SoupCookie* cookie, net::CookieChangeCause cause);
  // Drops the expired cookies the jar still holds (it only purges them
  // lazily), reporting each as expired.
  void PurgeExpired();

  SoupCookieJar* const jar_;
  unsigned long changed_handler_ = 0;
  // Set while this object itself deletes, so that the jar's notification
  // can say why.
  std::optional<net::CookieChangeCause> deletion_cause_;
  mojo::ReceiverSet<mojom::CookieManager> receivers_;
  mojo::RemoteSet<mojom::CookieChangeListener> listeners_;
};

// One frame's view of the store, for document.cookie: no HttpOnly cookies,
// and only for the document the browser committed in the frame.
class RestrictedCookieManager : public mojom::RestrictedCookieManager {
 public:
  struct Document {
    GURL url;
    // The top-level document's URL (for SameSite).
    GURL top_level_url;
  };
  using DocumentGetter = base::RepeatingCallback<Document()>;

  RestrictedCookieManager(SoupCookieJar* jar, DocumentGetter document);
  RestrictedCookieManager(const RestrictedCookieManager&) = delete;
  RestrictedCookieManager& operator=(const RestrictedCookieManager&) = delete;
  ~RestrictedCookieManager() override;

  // mojom::RestrictedCookieManager
  void GetCookiesString(const std::string& url,
                        GetCookiesStringCallback callback) override;
  void SetCookieFromString(const std::string& url, const std::string& cookie,
                           SetCookieFromStringCallback callback) override;

 private:
  // The committed document when `url` belongs to it; otherwise reports the
  // message as bad and returns nothing.
  std::optional<Document> CheckUrl(const std::string& url);

  SoupCookieJar* const jar_;
  DocumentGetter document_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_COOKIE_MANAGER_H_
