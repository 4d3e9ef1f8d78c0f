#ifndef CONTENT_PUBLIC_COMMON_PROCESS_TYPE_H_
#define CONTENT_PUBLIC_COMMON_PROCESS_TYPE_H_

#include <string>

namespace content {

// Kinds of processes, in the engine's numbering (embedders number theirs
// from PROCESS_TYPE_CONTENT_END on).
enum ProcessType {
  PROCESS_TYPE_UNKNOWN = 1,
  PROCESS_TYPE_BROWSER,
  PROCESS_TYPE_RENDERER,
  PROCESS_TYPE_PLUGIN_DEPRECATED_DO_NOT_USE,
  PROCESS_TYPE_WORKER_DEPRECATED_DO_NOT_USE,
  PROCESS_TYPE_UTILITY,
  PROCESS_TYPE_ZYGOTE,
  PROCESS_TYPE_SANDBOX_HELPER,
  PROCESS_TYPE_GPU,
  PROCESS_TYPE_PPAPI_PLUGIN,
  PROCESS_TYPE_PPAPI_BROKER,
  PROCESS_TYPE_CONTENT_END,
};

// "Unknown", "Browser", "Tab", "Utility", "Zygote", "Sandbox helper",
// "GPU", "Pepper Plugin", "Pepper Plugin Broker"; an embedder's own kind is
// named by its browser client (empty without one).
std::string GetProcessTypeNameInEnglish(int type);

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_PROCESS_TYPE_H_
