/*
 * Defines the special members of the plug-in descriptions, which hold their strings and lists by
 * value, so a copy shares nothing with its source.
 */
#include "content/public/common/content_plugin_info.h"

#include "base/strings/utf_string_conversions.h"

namespace content {

WebPluginMimeType::WebPluginMimeType() = default;

// The extension becomes a one-element list, even when it is an empty string. The MIME type is
// stored unchanged, so callers pass it in lower case already.
WebPluginMimeType::WebPluginMimeType(const std::string& mime_type,
                                     const std::string& file_extension,
                                     const std::string& description)
    : mime_type(mime_type),
      file_extensions({file_extension}),
      description(base::UTF8ToUTF16(description)) {}

WebPluginMimeType::WebPluginMimeType(const WebPluginMimeType& other) = default;
WebPluginMimeType& WebPluginMimeType::operator=(
    const WebPluginMimeType& other) = default;
WebPluginMimeType::~WebPluginMimeType() = default;

ContentPluginInfo::ContentPluginInfo() = default;
ContentPluginInfo::ContentPluginInfo(const ContentPluginInfo& other) = default;
// Being noexcept lets a growing std::vector move its entries instead of copying them.
ContentPluginInfo::ContentPluginInfo(ContentPluginInfo&& other) noexcept =
    default;
ContentPluginInfo& ContentPluginInfo::operator=(
    const ContentPluginInfo& other) = default;
ContentPluginInfo& ContentPluginInfo::operator=(
    ContentPluginInfo&& other) noexcept = default;
ContentPluginInfo::~ContentPluginInfo() = default;

}  // namespace content
