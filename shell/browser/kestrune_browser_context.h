#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_CONTEXT_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_CONTEXT_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/files/file_path.h"
#include "base/values.h"
#include "blink/public/common/permissions/permission_utils.h"
#include "base/functional/callback.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/media_stream_request.h"
#include "content/public/browser/special_storage_policy.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "shell/browser/net/scheme_handler_registry.h"
#include "url/origin.h"

class PrefService;

namespace gin {
class Arguments;
}

namespace kestrune {

class CookieChangeRelay;
class KestrunePermissionManager;
class MediaDeviceIDSalt;
class ProxyResolveQueue;
class PartitionPrefs;
class SessionDownloadDelegate;
class WebViewManager;

// One session partition (a name, in memory or not) or one session
// directory: its data directory, preferences, zoom levels and the state of
// the subsystems that hang on it. Found or made through From and FromPath,
// and kept until the process ends. UI thread only.
class KestruneBrowserContext : public content::BrowserContext {
 public:
  // Names sort before directories, then by the text byte by byte, then
  // persistent before in memory.
  struct PartitionKey {
    PartitionKey(const std::string& name, bool in_memory);
    explicit PartitionKey(const base::FilePath& path);

    bool operator<(const PartitionKey& other) const;
    bool operator==(const PartitionKey& other) const;

    std::variant<std::string, base::FilePath> location;
    bool in_memory;
  };
  using BrowserContextMap =
      std::map<PartitionKey, std::unique_ptr<KestruneBrowserContext>>;

  // The context of the partition `name` (empty: the default one), made on
  // first use. Of `options` only the boolean "cache" is read, and only
  // when the context is made.
  static KestruneBrowserContext* From(const std::string& name,
                                      bool in_memory,
                                      base::Value::Dict options = {});
  // The context of an absolute directory (the caller checked it).
  static KestruneBrowserContext* FromPath(const base::FilePath& path,
                                          base::Value::Dict options = {});
  static BrowserContextMap& browser_context_map();
  // Writes what every context still has pending (at shutdown).
  static void CommitAllPendingWrites();

  // The directory a persistent partition of `name` keeps its data in,
  // below the session-data directory `session_data`.
  static base::FilePath PartitionPath(const base::FilePath& session_data,
                                      const std::string& name);

  KestruneBrowserContext(const KestruneBrowserContext&) = delete;
  KestruneBrowserContext& operator=(const KestruneBrowserContext&) = delete;
  ~KestruneBrowserContext() override;

  // content::BrowserContext:
  base::FilePath GetPath() override;
  bool IsOffTheRecord() override;
  std::unique_ptr<content::ZoomLevelDelegate> CreateZoomLevelDelegate(
      const base::FilePath& partition_path) override;
  // Made on first use.
  content::PermissionControllerDelegate* GetPermissionControllerDelegate()
      override;
  KestrunePermissionManager* GetPermissionManager();
  // Made on the engine's first request, with the context's download
  // manager.
  content::DownloadManagerDelegate* GetDownloadManagerDelegate() override;
  content::SpecialStoragePolicy* GetSpecialStoragePolicy() override;

  // The devices the choosers granted, per permission type and origin (for
  // the permission manager only). Duplicates are kept; a revoke removes
  // every matching entry.
  void GrantDevicePermission(const url::Origin& origin,
                             const base::Value::Dict& device,
                             blink::PermissionType permission);
  void RevokeDevicePermission(const url::Origin& origin,
                              const base::Value::Dict& device,
                              blink::PermissionType permission);
  bool CheckDevicePermission(const url::Origin& origin,
                             const base::Value::Dict& device,
                             blink::PermissionType permission) const;
  // HID and USB devices match by vendor, product and serial number (one
  // without a serial number never matches); serial ports by vendor and
  // product, and by serial number when both have one.
  static bool DoesDeviceMatch(const base::Value::Dict& device,
                              const base::Value::Dict& entry,
                              blink::PermissionType permission);

  PrefService* prefs();
  // The salt of the context's media device ids, made on first use.
  std::string GetMediaDeviceIDSalt();
  bool CanUseHttpCache() const { return use_cache_; }
  int GetMaxCacheSize() const { return max_cache_size_; }

  // The override when one was set (even an empty one), else the
  // framework's user agent.
  std::string GetUserAgent() const;
  void SetUserAgent(const std::string& user_agent);
  // The Accept-Language value the context's requests send, made from a
  // comma-separated list of languages (quality values added); empty for
  // the application locale's.
  const std::string& GetAcceptLanguage() const { return accept_language_; }
  void SetAcceptLanguages(const std::string& languages);
  // "en-US,fr" -> "en-US,fr;q=0.9": each later language 0.1 less, never
  // below 0.1.
  static std::string MakeAcceptLanguageHeader(const std::string& languages);

  // The application's answer to a page's display-capture request: the
  // arguments of its callback.
  using DisplayMediaResponseCallbackJs =
      base::OnceCallback<void(gin::Arguments* args)>;
  using DisplayMediaRequestHandler =
      base::RepeatingCallback<void(const content::MediaStreamRequest&,
                                   DisplayMediaResponseCallbackJs)>;
  // Replaces the earlier handler (an empty one clears it).
  void SetDisplayMediaRequestHandler(DisplayMediaRequestHandler handler);
  // False, with `callback` neither run nor kept, when no handler is set;
  // otherwise the handler answers through `callback`.
  bool ChooseDisplayMediaDevice(const content::MediaStreamRequest& request,
                                content::MediaResponseCallback callback);
  // Turns the handler's streams object into the page's answer; invalid
  // objects throw a TypeError to the caller and fail the capture.
  static void DisplayMediaDeviceChosen(
      const content::MediaStreamRequest& request,
      content::MediaResponseCallback callback,
      gin::Arguments* args);
  CookieChangeRelay* GetCookieChangeRelay() { return cookie_change_relay_.get(); }
  // The schemes this context serves from JavaScript handlers.
  SchemeHandlerRegistry* GetSchemeHandlerRegistry() {
    return &scheme_handler_registry_;
  }

  // The proxy dictionary the application set ("mode", "pac_url",
  // "pac_mandatory", "server", "bypass_list"); kept in memory only. Unset,
  // the context follows the command line's proxy switches (else the
  // system's settings).
  const std::optional<base::Value::Dict>& proxy_config() const {
    return proxy_config_;
  }
  void SetProxyConfig(base::Value::Dict config) {
    proxy_config_ = std::move(config);
  }
  // The proxy configuration the context's network context gets.
  network::mojom::ProxyConfigPtr GetNetworkProxyConfig() const;
  // The TLS versions and disabled suites the application set; null for
  // the defaults.
  const network::mojom::SSLConfig* ssl_config() const {
    return ssl_config_.get();
  }
  void SetSSLConfig(network::mojom::SSLConfigPtr config);
  // The queue of the session's proxy lookups, made on first use.
  ProxyResolveQueue* GetResolveProxyHelper();
  // The registry of the webview guests of the context's pages, made on
  // first use.
  WebViewManager* GetGuestManager();

 private:
  KestruneBrowserContext(
      const std::variant<std::string, base::FilePath>& location,
      bool in_memory,
      const base::Value::Dict& options);

  std::unique_ptr<PartitionPrefs> prefs_;
  std::optional<base::Value::Dict> proxy_config_;
  network::mojom::SSLConfigPtr ssl_config_;
  scoped_refptr<ProxyResolveQueue> proxy_resolve_queue_;
  scoped_refptr<content::SpecialStoragePolicy> storage_policy_;
  std::unique_ptr<CookieChangeRelay> cookie_change_relay_;
  SchemeHandlerRegistry scheme_handler_registry_;
  std::unique_ptr<KestrunePermissionManager> permission_manager_;
  std::unique_ptr<SessionDownloadDelegate> download_delegate_;
  std::unique_ptr<MediaDeviceIDSalt> media_device_id_salt_;
  std::unique_ptr<WebViewManager> guest_manager_;
  std::optional<std::string> user_agent_;
  std::string accept_language_;
  DisplayMediaRequestHandler display_media_request_handler_;
  base::FilePath path_;
  bool in_memory_ = false;
  bool use_cache_ = true;
  int max_cache_size_ = 0;
  std::map<blink::PermissionType,
           std::map<url::Origin, std::vector<base::Value::Dict>>>
      granted_devices_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_CONTEXT_H_
