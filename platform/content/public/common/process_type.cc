/*
 * Turns a process type number into an English name, using fixed names for the platform's kinds and
 * the embedder's browser client for the rest.
 */
#include "content/public/common/process_type.h"

#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"

namespace content {

std::string GetProcessTypeNameInEnglish(int type) {
  switch (type) {
    case PROCESS_TYPE_UNKNOWN:
      return "Unknown";
    case PROCESS_TYPE_BROWSER:
      return "Browser";
    case PROCESS_TYPE_RENDERER:
      return "Tab";
    case PROCESS_TYPE_UTILITY:
      return "Utility";
    case PROCESS_TYPE_ZYGOTE:
      return "Zygote";
    case PROCESS_TYPE_SANDBOX_HELPER:
      return "Sandbox helper";
    case PROCESS_TYPE_GPU:
      return "GPU";
    case PROCESS_TYPE_PPAPI_PLUGIN:
      return "Pepper Plugin";
    case PROCESS_TYPE_PPAPI_BROKER:
      return "Pepper Plugin Broker";
  }
  // Reached by numbers without a case: the embedder's, from 12 on, but also the two deprecated
  // kinds, 4 and 5. Either pointer may still be null early in startup.
  ContentClient* client = GetContentClient();
  if (client && client->browser())
    return client->browser()->GetProcessTypeNameInEnglish(type);
  return std::string();
}

}  // namespace content
