#ifndef CONTENT_PUBLIC_COMMON_CONTENT_CLIENT_H_
#define CONTENT_PUBLIC_COMMON_CONTENT_CLIENT_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/resource/resource_scale_factor.h"

class GURL;

namespace blink {
class OriginTrialPolicy;
}

namespace gpu {
struct GPUInfo;
}

namespace content {

class ContentBrowserClient;
class ContentClient;
class ContentGpuClient;
class ContentRendererClient;
class ContentUtilityClient;
struct CdmInfo;
struct ContentPluginInfo;

// The embedder's client of the current process. Set by the content main
// before any delegate hook runs; null before that and after the content main
// returns.
void SetContentClient(ContentClient* client);
ContentClient* GetContentClient();

// What every process asks of the embedder: its URL schemes, built-in
// plug-ins and resources. The per-kind clients (browser, renderer, GPU,
// utility) hang off it once the content main has created them.
class ContentClient {
 public:
  // Scheme lists the embedder adds to the platform's own.
  struct Schemes {
    Schemes();
    Schemes(const Schemes& other);
    Schemes& operator=(const Schemes& other);
    ~Schemes();

    // Parsed with the authority-based URL syntax.
    std::vector<std::string> standard_schemes;
    // Treated as potentially trustworthy origins.
    std::vector<std::string> secure_schemes;
    // Allowed as targets of cross-origin requests.
    std::vector<std::string> cors_enabled_schemes;
    // Loaded regardless of the page's content security policy.
    std::vector<std::string> csp_bypassing_schemes;
    // Allowed to register service workers.
    std::vector<std::string> service_worker_schemes;
    // Pages of these schemes can be saved.
    std::vector<std::string> savable_schemes;
    // Reachable through the fetch API.
    std::vector<std::string> fetch_schemes;
    // Media of these schemes may be streamed.
    std::vector<std::string> streaming_schemes;
    // Scripts of these schemes use the code cache.
    std::vector<std::string> code_cache_schemes;
  };

  ContentClient();
  ContentClient(const ContentClient&) = delete;
  ContentClient& operator=(const ContentClient&) = delete;
  virtual ~ContentClient();

  ContentBrowserClient* browser() { return browser_; }
  ContentGpuClient* gpu() { return gpu_; }
  ContentRendererClient* renderer() { return renderer_; }
  ContentUtilityClient* utility() { return utility_; }

  // The URL being handled, for crash reports. Default: nothing.
  virtual void SetActiveURL(const GURL& url, std::string top_origin);
  // The GPU's description, for crash reports. Default: nothing.
  virtual void SetGpuInfo(const gpu::GPUInfo& gpu_info);
  // Appends the embedder's built-in plug-ins. Default: none.
  virtual void AddPlugins(std::vector<ContentPluginInfo>* plugins);
  // Appends content decryption modules. Default: none.
  virtual void AddContentDecryptionModules(std::vector<CdmInfo>* cdms);
  // Appends the embedder's schemes to `schemes`. Default: none.
  virtual void AddAdditionalSchemes(Schemes* schemes);

  // Resources. Defaults: empty results.
  virtual std::u16string GetLocalizedString(int message_id);
  virtual std::u16string GetLocalizedString(int message_id,
                                            const std::u16string& replacement);
  virtual std::string_view GetDataResource(
      int resource_id,
      ui::ResourceScaleFactor scale_factor);
  // A shared copy of the bytes; null when there is no such resource.
  virtual std::shared_ptr<const std::string> GetDataResourceBytes(
      int resource_id);
  virtual std::string GetDataResourceString(int resource_id);

  // The English name of an embedder-defined process type. Default: empty.
  virtual std::string GetProcessTypeNameInEnglish(int type);
  // Default: none.
  virtual blink::OriginTrialPolicy* GetOriginTrialPolicy();

 private:
  friend class ContentClientInitializer;
  friend class ScopedContentBrowserClient;

  // Owned by the embedder (normally its main delegate).
  ContentBrowserClient* browser_ = nullptr;
  ContentGpuClient* gpu_ = nullptr;
  ContentRendererClient* renderer_ = nullptr;
  ContentUtilityClient* utility_ = nullptr;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_CONTENT_CLIENT_H_
