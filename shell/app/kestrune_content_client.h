#ifndef SHELL_APP_KESTRUNE_CONTENT_CLIENT_H_
#define SHELL_APP_KESTRUNE_CONTENT_CLIENT_H_

#include <string>
#include <string_view>
#include <vector>

#include "content/public/common/content_client.h"

namespace kestrune {

// The content client of every process kind: the framework's URL schemes,
// the built-in PDF viewer plug-in, and resources from the shared resource
// bundle.
class KestruneContentClient : public content::ContentClient {
 public:
  KestruneContentClient();
  KestruneContentClient(const KestruneContentClient&) = delete;
  KestruneContentClient& operator=(const KestruneContentClient&) = delete;
  ~KestruneContentClient() override;

  // content::ContentClient:
  void AddPlugins(std::vector<content::ContentPluginInfo>* plugins) override;
  void AddAdditionalSchemes(Schemes* schemes) override;
  std::u16string GetLocalizedString(int message_id) override;
  std::string_view GetDataResource(
      int resource_id,
      ui::ResourceScaleFactor scale_factor) override;
  std::shared_ptr<const std::string> GetDataResourceBytes(
      int resource_id) override;
};

}  // namespace kestrune

#endif  // SHELL_APP_KESTRUNE_CONTENT_CLIENT_H_
