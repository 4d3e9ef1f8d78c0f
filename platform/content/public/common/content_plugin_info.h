#ifndef CONTENT_PUBLIC_COMMON_CONTENT_PLUGIN_INFO_H_
#define CONTENT_PUBLIC_COMMON_CONTENT_PLUGIN_INFO_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace content {

// One MIME type a plug-in handles.
struct WebPluginMimeType {
  WebPluginMimeType();
  WebPluginMimeType(const std::string& mime_type,
                    const std::string& file_extension,
                    const std::string& description);
  WebPluginMimeType(const WebPluginMimeType& other);
  WebPluginMimeType& operator=(const WebPluginMimeType& other);
  ~WebPluginMimeType();

  // Lower-case MIME type, e.g. "application/pdf".
  std::string mime_type;
  // File extensions without the dot.
  std::vector<std::string> file_extensions;
  std::u16string description;
};

// A plug-in that the embedder builds in; the content client lists them in
// AddPlugins().
struct ContentPluginInfo {
  ContentPluginInfo();
  ContentPluginInfo(const ContentPluginInfo& other);
  ContentPluginInfo(ContentPluginInfo&& other) noexcept;
  ContentPluginInfo& operator=(const ContentPluginInfo& other);
  ContentPluginInfo& operator=(ContentPluginInfo&& other) noexcept;
  ~ContentPluginInfo();

  // Built into the executable rather than loaded from a library.
  bool is_internal = false;
  // Runs in its own plug-in process.
  bool is_out_of_process = false;
  // For internal plug-ins a pseudo path that names them.
  base::FilePath path;
  std::u16string name;
  std::u16string description;
  std::u16string version;
  std::vector<WebPluginMimeType> mime_types;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_CONTENT_PLUGIN_INFO_H_
