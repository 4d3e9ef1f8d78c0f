/*
 * Keeps the process's one client pointer and supplies the client's default hooks, which do nothing
 * or return empty results, so an embedder overrides just the ones it needs. The setter and getter
 * share a single atomic pointer, so one thread may read it while another replaces it.
 */
#include "content/public/common/content_client.h"

#include <atomic>

#include "content/public/common/content_plugin_info.h"

namespace content {

namespace {

// The atomic covers the pointer, not the object behind it. Nothing here deletes a client, so
// whoever sets one must keep it alive until it is replaced or cleared.
std::atomic<ContentClient*> g_client{nullptr};

}  // namespace

void SetContentClient(ContentClient* client) {
  g_client.store(client);
}

ContentClient* GetContentClient() {
  return g_client.load();
}

ContentClient::Schemes::Schemes() = default;
ContentClient::Schemes::Schemes(const Schemes& other) = default;
ContentClient::Schemes& ContentClient::Schemes::operator=(
    const Schemes& other) = default;
ContentClient::Schemes::~Schemes() = default;

ContentClient::ContentClient() = default;
ContentClient::~ContentClient() = default;

void ContentClient::SetActiveURL(const GURL& url, std::string top_origin) {}

void ContentClient::SetGpuInfo(const gpu::GPUInfo& gpu_info) {}

void ContentClient::AddPlugins(std::vector<ContentPluginInfo>* plugins) {}

void ContentClient::AddContentDecryptionModules(std::vector<CdmInfo>* cdms) {}

void ContentClient::AddAdditionalSchemes(Schemes* schemes) {}

std::u16string ContentClient::GetLocalizedString(int message_id) {
  return std::u16string();
}

std::u16string ContentClient::GetLocalizedString(
    int message_id,
    const std::u16string& replacement) {
  return std::u16string();
}

std::string_view ContentClient::GetDataResource(
    int resource_id,
    ui::ResourceScaleFactor scale_factor) {
  return std::string_view();
}

std::shared_ptr<const std::string> ContentClient::GetDataResourceBytes(
    int resource_id) {
  // Independent of GetDataResource(): overriding that one alone still leaves null here.
  return nullptr;
}

std::string ContentClient::GetDataResourceString(int resource_id) {
  // Copies what the virtual GetDataResource() returns, so overriding that one also serves this
  // form.
  return std::string(GetDataResource(resource_id, ui::kScaleFactorNone));
}

std::string ContentClient::GetProcessTypeNameInEnglish(int type) {
  return std::string();
}

blink::OriginTrialPolicy* ContentClient::GetOriginTrialPolicy() {
  return nullptr;
}

}  // namespace content
