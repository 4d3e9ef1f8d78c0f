#ifndef EXTENSIONS_COMMON_EXTENSION_H_
#define EXTENSIONS_COMMON_EXTENSION_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/memory/ref_counted.h"
#include "base/values.h"
#include "extensions/common/url_pattern.h"
#include "url/gurl.h"

namespace extensions {

inline constexpr char kExtensionScheme[] = "chrome-extension";
// Content scripts registered through the scripting API carry this prefix.
inline constexpr char kDynamicContentScriptPrefix[] = "_dc_";

enum class ManifestLocation { kInvalid = 0, kCommandLine = 8, kComponent = 5 };

// Load flags.
enum CreationFlags {
  kNoFlags = 0,
  kRequireKey = 1 << 0,
  kAllowFileAccess = 1 << 2,
  kFollowSymlinksAnywhere = 1 << 9,
};

enum class RunLocation { kDocumentStart = 0, kDocumentEnd = 1, kDocumentIdle = 2 };
enum class ScriptWorld { kIsolated = 0, kMain = 1 };

struct InstallWarning {
  std::string message;
  std::string key;  // the manifest key the warning is about, if any
};

// A script injected into matching pages: one manifest "content_scripts"
// entry or one registered through the scripting API.
struct UserScript {
  UserScript();
  UserScript(const UserScript&);
  UserScript& operator=(const UserScript&);
  ~UserScript();

  std::string id;
  URLPatternSet matches;
  URLPatternSet exclude_matches;
  std::vector<std::string> js;   // paths relative to the extension
  std::vector<std::string> css;
  RunLocation run_at = RunLocation::kDocumentIdle;
  bool all_frames = false;
  bool match_origin_as_fallback = false;
  ScriptWorld world = ScriptWorld::kIsolated;

  bool MatchesURL(const GURL& url) const {
    return matches.MatchesURL(url) && !exclude_matches.MatchesURL(url);
  }
};

// One loaded extension: its directory, its (localized) manifest and what
// the rest of the system reads from it. Immutable once made.
class Extension : public base::RefCountedThreadSafe<Extension> {
 public:
  // Parses `manifest` (already localized). Null with `error` set when the
  // manifest is not acceptable; warnings go to install_warnings().
  static scoped_refptr<Extension> Create(const base::FilePath& path,
                                         ManifestLocation location,
                                         base::Value::Dict manifest,
                                         int flags,
                                         std::string* error);

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  int manifest_version() const { return manifest_version_; }
  const base::FilePath& path() const { return path_; }
  const base::Value::Dict& manifest() const { return manifest_; }
  ManifestLocation location() const { return location_; }
  int creation_flags() const { return flags_; }
  GURL url() const;
  GURL GetResourceURL(const std::string& relative_path) const;
  const std::string& default_locale() const { return default_locale_; }
  const std::vector<InstallWarning>& install_warnings() const {
    return install_warnings_;
  }
  const std::vector<UserScript>& content_scripts() const {
    return content_scripts_;
  }
  // "background": a page (v2, "page" or generated from "scripts") or a
  // service worker (v3).
  bool has_background_page() const {
    return !background_page_.empty() || !background_scripts_.empty();
  }
  const std::string& background_page() const { return background_page_; }
  const std::vector<std::string>& background_scripts() const {
    return background_scripts_;
  }
  const std::string& background_service_worker() const {
    return background_service_worker_;
  }
  // "background.type" "module": the worker's script is a module.
  bool background_service_worker_is_module() const {
    return background_service_worker_module_;
  }
  // Whether a document at `initiator` (of another origin) may load the
  // resource `relative_path` of this extension ("web_accessible_resources":
  // a list of paths in v2, of {resources, matches, extension_ids} in v3).
  bool IsResourceWebAccessible(const std::string& relative_path,
                               const GURL& initiator) const;
  const std::set<std::string>& api_permissions() const {
    return api_permissions_;
  }
  bool HasAPIPermission(const std::string& name) const {
    return api_permissions_.count(name) > 0;
  }
  const URLPatternSet& host_permissions() const { return host_permissions_; }
  bool allow_file_access() const { return flags_ & kAllowFileAccess; }
  // The manifest's "mime_types_handler" page, empty without one.
  const std::string& mime_types_handler() const { return mime_handler_; }
  const std::vector<std::string>& mime_types() const { return mime_types_; }

 private:
  friend class base::RefCountedThreadSafe<Extension>;
  Extension();
  ~Extension();

  bool Init(std::string* error);
  bool LoadContentScripts(std::string* error);
  void LoadPermissions();

  std::string id_;
  std::string name_;
  std::string version_;
  int manifest_version_ = 2;
  base::FilePath path_;
  base::Value::Dict manifest_;
  ManifestLocation location_ = ManifestLocation::kInvalid;
  int flags_ = 0;
  std::string default_locale_;
  std::vector<InstallWarning> install_warnings_;
  std::vector<UserScript> content_scripts_;
  std::string background_page_;
  std::vector<std::string> background_scripts_;
  std::string background_service_worker_;
  bool background_service_worker_module_ = false;
  struct WebAccessibleResources {
    std::vector<std::string> resources;
    // v3: who may load them (v2: every page).
    bool any_page = false;
    URLPatternSet matches;
    std::set<std::string> extension_ids;
  };
  bool LoadWebAccessibleResources(std::string* error);
  std::vector<WebAccessibleResources> web_accessible_resources_;
  std::set<std::string> api_permissions_;
  URLPatternSet host_permissions_;
  std::string mime_handler_;
  std::vector<std::string> mime_types_;
};

// The id of an extension: the first 128 bits of the SHA-256 of `input`
// (the manifest key's bytes, or the directory's path), written with the
// letters a to p for the hexadecimal digits 0 to f.
std::string GenerateId(const std::string& input);
std::string GenerateIdForPath(const base::FilePath& path);
// Whether `id` looks like an id (32 letters a to p).
bool IsValidId(const std::string& id);

// Reads, localizes and parses the extension in `dir`. Null with `error`
// set when it cannot be loaded.
scoped_refptr<Extension> LoadExtension(const base::FilePath& dir,
                                       ManifestLocation location,
                                       int flags,
                                       std::string* error);

// The texts warnings are made of.
inline constexpr char kUnrecognizedManifestKey[] =
    "Unrecognized manifest key '*'.";

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_EXTENSION_H_
