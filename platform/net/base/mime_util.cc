/*
 * Maps file names to MIME types in two independent ways: a built-in table searched by extension,
 * and the desktop's shared MIME data reached through GIO. A separate check tells which types are
 * treated as text. The built-in lookup does not fall back to the desktop's data, so a caller
 * wanting both has to ask both.
 */
#include "net/base/mime_util.h"

#include <gio/gio.h>

#include <algorithm>
#include <iterator>

#include "base/strings/string_util.h"

namespace net {

namespace {

// Extensions are stored in lower case without the dot, the form to which the lookup brings its
// key.
struct MimeEntry {
  const char* extension;
  const char* mime_type;
};

// Sorted by extension, for a binary search.
constexpr MimeEntry kMimeTypes[] = {
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"m4a", "audio/x-m4a"},
    {"md", "text/markdown"},
    {"mjs", "text/javascript"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"oga", "audio/ogg"},
    {"ogg", "audio/ogg"},
    {"ogv", "video/ogg"},
    {"otf", "font/otf"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"shtml", "text/html"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"wav", "audio/wav"},
    {"weba", "audio/webm"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"xht", "application/xhtml+xml"},
    {"xhtml", "application/xhtml+xml"},
    {"xml", "text/xml"},
    {"zip", "application/zip"},
};

}  // namespace

bool GetWellKnownMimeTypeFromExtension(std::string_view extension,
                                       std::string* mime_type) {
  const std::string lower = base::ToLowerASCII(extension);
  const auto* end = std::end(kMimeTypes);
  // The search halves the table by byte order, so an entry added out of order can hide itself or
  // others.
  const auto* it = std::lower_bound(
      std::begin(kMimeTypes), end, lower,
      [](const MimeEntry& entry, const std::string& key) {
        return std::string_view(entry.extension) < key;
      });
  // The search returns the first entry not below the key, which need not be equal: "jpe" lands on
  // "jpeg" and must be refused here.
  if (it == end || lower != it->extension)
    return false;
  *mime_type = it->mime_type;
  return true;
}

bool GetMimeTypeFromFile(const base::FilePath& path, std::string* mime_type) {
  std::string extension = path.FinalExtension();
  // Also guards the substr(1) below, which would throw on an empty view.
  if (extension.empty())
    return false;
  // The extension comes with its dot, which the table lacks; "a.tar.gz" is looked up as "gz" and
  // gives "application/gzip".
  return GetWellKnownMimeTypeFromExtension(std::string_view(extension).substr(1),
                                           mime_type);
}

std::string GetSharedMimeTypeOfName(const base::FilePath& path) {
  gboolean uncertain = FALSE;
  // With null data and length 0 the guess rests on the name alone, and the file is not opened. The
  // returned string is owned here and must be freed.
  gchar* content_type = g_content_type_guess(path.BaseName().value().c_str(),
                                             nullptr, 0, &uncertain);
  std::string out;
  if (content_type && !g_content_type_is_unknown(content_type)) {
    if (gchar* mime = g_content_type_get_mime_type(content_type)) {
      // Copied before the GLib string is freed on the next line.
      out = mime;
      g_free(mime);
    }
  }
  // Outside the condition, so an unknown type is freed too; g_free accepts null.
  g_free(content_type);
  return out;
}

// The types listed by name are compared whole, so a parameter after "application/json" would make
// it fail, while any "text/" type passes by its prefix.
bool MimeTypeIsText(std::string_view mime_type) {
  return mime_type.substr(0, 5) == "text/" || mime_type == "application/json" ||
         mime_type == "application/javascript" ||
         mime_type == "application/xhtml+xml" || mime_type == "image/svg+xml";
}

}  // namespace net
