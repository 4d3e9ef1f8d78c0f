/*
 * Turns an unpacked extension directory into an Extension, or into an error text. LoadExtension()
 * reads and localizes the manifest, then Create() hands it to Init(), which derives the id, checks
 * the required keys and fills in background, permissions, web accessible resources and content
 * scripts. Errors discard the whole extension, while lesser problems are collected in
 * install_warnings_ and loading goes on. Init() must settle manifest_version_ early, since the
 * later steps read the same keys differently for versions 2 and 3.
 */
#include "extensions/common/extension.h"

#include <utility>

#include "base/base64.h"
#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/strings/pattern.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "crypto/sha2.h"
#include "extensions/common/message_bundle.h"

namespace extensions {

namespace {

// Keys the loader understands or knows to ignore; any other top-level key
// is reported as unrecognized.
constexpr const char* kKnownKeys[] = {
    "action", "author", "background", "browser_action", "chrome_url_overrides",
    "commands", "content_scripts", "content_security_policy",
    "current_locale", "default_locale", "description", "devtools_page",
    "differential_fingerprint", "externally_connectable", "homepage_url",
    "host_permissions", "icons", "incognito", "key", "manifest_version",
    "mime_types", "mime_types_handler", "minimum_chrome_version", "name",
    "optional_host_permissions", "optional_permissions", "options_page",
    "options_ui", "page_action", "permissions", "short_name",
    "storage", "update_url", "version", "version_name",
    "web_accessible_resources", "offline_enabled", "sandbox", "side_panel",
};

// API permissions this system knows; other entries that are not match
// patterns are warned about.
constexpr const char* kKnownPermissions[] = {
    "activeTab", "alarms", "clipboardRead", "clipboardWrite", "contextMenus",
    "cookies", "debugger", "declarativeNetRequest", "devtools", "downloads",
    "management", "notifications", "pdfViewerPrivate", "resourcesPrivate",
    "scripting", "storage", "tabs", "unlimitedStorage", "webNavigation",
    "webRequest", "webRequestBlocking",
};

// Compares whole names, case included, so "Tabs" is not "tabs".
bool IsKnown(const char* const* begin, const char* const* end,
             const std::string& name) {
  for (auto it = begin; it != end; ++it) {
    if (name == *it) return true;
  }
  return false;
}

// Accepts one to four numbers from 0 to 65535 without leading zeros: "1.0.3" and "0" pass, while
// "1..2", "01" and "1.2.3.4.5" do not. Empty parts are kept by the split so that doubled or
// trailing dots are caught.
bool IsValidVersion(const std::string& version) {
  const std::vector<std::string> parts = base::SplitString(
      version, ".", base::KEEP_WHITESPACE, base::SPLIT_WANT_ALL);
  if (parts.empty() || parts.size() > 4) return false;
  for (const std::string& part : parts) {
    // The limit of five digits keeps the number within 99999, so std::stoi() below cannot overflow
    // and throw.
    if (part.empty() || part.size() > 5) return false;
    for (char c : part) {
      if (!base::IsAsciiDigit(c)) return false;
    }
    if (part.size() > 1 && part[0] == '0') return false;
    if (std::stoi(part) > 65535) return false;
  }
  return true;
}

// Gives "Invalid value for 'key'." without a reason, and the reason after a colon in place of the
// full stop when there is one.
std::string InvalidValue(const std::string& key, const std::string& why) {
  return "Invalid value for '" + key + "'" + (why.empty() ? "." : ": " + why);
}

// A list of strings at `key` of `dict` into `out`; false when it is not one.
bool ReadStringList(const base::Value::Dict& dict, const char* key,
                    std::vector<std::string>* out) {
  const base::Value* value = dict.Find(key);
  // An absent key counts as success and leaves `out` as it was; callers that need the key must
  // check for it themselves.
  if (!value) return true;
  if (!value->is_list()) return false;
  for (const base::Value& item : value->GetList()) {
    if (!item.is_string()) return false;
    // Strings are appended as they are read, so after a failure `out` may hold the ones before the
    // bad item.
    out->push_back(item.GetString());
  }
  return true;
}

}  // namespace

UserScript::UserScript() = default;
UserScript::UserScript(const UserScript&) = default;
UserScript& UserScript::operator=(const UserScript&) = default;
UserScript::~UserScript() = default;

Extension::Extension() = default;
Extension::~Extension() = default;

// Writes the first 16 bytes of the SHA-256 hash as 32 letters, one for each half byte, with 'a'
// for 0 up to 'p' for 15. The byte 0x3f becomes "dp". The same input gives the same id each time.
std::string GenerateId(const std::string& input) {
  const std::string hash = crypto::SHA256HashString(input);
  std::string id;
  for (size_t i = 0; i < 16; ++i) {
    // char may be signed; without the cast a byte of 0x80 or more would shift as a negative number
    // and give a character outside 'a' to 'p'.
    const uint8_t byte = static_cast<uint8_t>(hash[i]);
    id += static_cast<char>('a' + (byte >> 4));
    id += static_cast<char>('a' + (byte & 0xf));
  }
  return id;
}

// The id depends on the path text alone, so an extension without a key gets another id when its
// directory moves.
std::string GenerateIdForPath(const base::FilePath& path) {
  return GenerateId(path.value());
}

// Checks only the form that GenerateId() produces, not whether such an extension exists.
bool IsValidId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (c < 'a' || c > 'p') return false;
  }
  return true;
}

GURL Extension::url() const {
  return GURL(std::string(kExtensionScheme) + "://" + id_ + "/");
}

// url() already ends in a slash, so leading ones are removed first: "/a/b.js" and "a/b.js" give
// the same URL.
GURL Extension::GetResourceURL(const std::string& relative_path) const {
  std::string path = relative_path;
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return GURL(url().spec() + path);
}

// static
scoped_refptr<Extension> Extension::Create(const base::FilePath& path,
                                           ManifestLocation location,
                                           base::Value::Dict manifest,
                                           int flags,
                                           std::string* error) {
  scoped_refptr<Extension> extension(new Extension());
  extension->path_ = path;
  extension->location_ = location;
  extension->manifest_ = std::move(manifest);
  extension->flags_ = flags;
  // Init() reads the path, location, manifest and flags, so all four are set before it. A failed
  // object is released here and callers see only null.
  if (!extension->Init(error)) return nullptr;
  return extension;
}

// Returns false at the first fatal problem, with `error` set. Members filled in before that keep
// their values, which does no harm because Create() then drops the object.
bool Extension::Init(std::string* error) {
  const std::string* key = manifest_.FindString("key");
  if (key) {
    std::string key_bytes;
    if (!base::Base64Decode(*key, &key_bytes)) {
      *error = InvalidValue("key", "");
      return false;
    }
    // The id comes from the decoded key bytes, not from their Base64 text, and does not change
    // with the directory.
    id_ = GenerateId(key_bytes);
  } else if (flags_ & kRequireKey) {
    *error = "Missing 'key' in manifest.";
    return false;
  } else {
    id_ = GenerateIdForPath(path_);
  }

  const base::Value* manifest_version = manifest_.Find("manifest_version");
  if (manifest_version) {
    if (!manifest_version->is_int() || manifest_version->GetInt() < 1) {
      *error =
          "Invalid value for 'manifest_version'. Must be an integer greater "
          "than zero.";
      return false;
    }
    manifest_version_ = manifest_version->GetInt();
  } else {
    // A missing version counts as 1 and is therefore refused by the range check that follows, with
    // the message that asks for 2 or 3.
    manifest_version_ = 1;
  }
  if (manifest_version_ < 2 || manifest_version_ > 3) {
    *error =
        "The 'manifest_version' key must be present and set to 2 or 3 "
        "(without quotes).";
    return false;
  }
  const std::string* name = manifest_.FindString("name");
  if (!name || base::TrimWhitespaceASCII(*name, base::TRIM_ALL).empty()) {
    *error = "Required value 'name' is missing or invalid.";
    return false;
  }
  name_ = *name;
  const std::string* version = manifest_.FindString("version");
  if (!version || !IsValidVersion(*version)) {
    *error =
        "Required value 'version' is missing or invalid. It must be between "
        "1-4 dot-separated integers each between 0 and 65536.";
    return false;
  }
  version_ = *version;
  if (const std::string* locale = manifest_.FindString("default_locale"))
    default_locale_ = *locale;

  for (auto [entry_key, value] : manifest_) {
    if (!IsKnown(std::begin(kKnownKeys), std::end(kKnownKeys), entry_key)) {
      std::string message = kUnrecognizedManifestKey;
      // Puts the key's name where the message has its first "*".
      base::ReplaceFirstSubstringAfterOffset(&message, 0, "*", entry_key);
      install_warnings_.push_back({std::move(message), entry_key});
    }
  }
  for (const char* v3_key : {"action", "host_permissions"}) {
    // These keys only cause a warning in version 2. LoadPermissions() likewise reads
    // "host_permissions" from version 3 on only.
    if (manifest_version_ < 3 && manifest_.Find(v3_key)) {
      install_warnings_.push_back(
          {std::string("'") + v3_key +
               "' requires manifest version of at least 3.",
           v3_key});
    }
  }
  if (manifest_version_ >= 3 && manifest_.Find("browser_action")) {
    install_warnings_.push_back(
        {"'browser_action' requires manifest version of 2 or lower.",
         "browser_action"});
  }

  if (const base::Value::Dict* background = manifest_.FindDict("background")) {
    if (const std::string* page = background->FindString("page"))
      background_page_ = *page;
    if (!ReadStringList(*background, "scripts", &background_scripts_)) {
      *error = InvalidValue("background.scripts", "");
      return false;
    }
    if (const std::string* worker = background->FindString("service_worker")) {
      // In version 2 the worker is reported and left unset, so a "page" or "scripts" beside it
      // still provides the background.
      if (manifest_version_ < 3) {
        install_warnings_.push_back(
            {"'background.service_worker' requires manifest version of at "
             "least 3.",
             "background.service_worker"});
      } else {
        background_service_worker_ = *worker;
        const std::string* type = background->FindString("type");
        background_service_worker_module_ = type && *type == "module";
      }
    }
    // Checked after both keys have been read, and by content: an empty "scripts" list does not
    // refuse a version 3 manifest.
    if (manifest_version_ >= 3 &&
        (!background_page_.empty() || !background_scripts_.empty())) {
      *error =
          "The \"background.scripts\" and \"background.page\" keys require "
          "manifest version 2; use \"background.service_worker\" instead.";
      return false;
    }
  }
  if (const std::string* handler = manifest_.FindString("mime_types_handler"))
    mime_handler_ = *handler;
  ReadStringList(manifest_, "mime_types", &mime_types_);

  LoadPermissions();
  if (!LoadWebAccessibleResources(error)) return false;
  return LoadContentScripts(error);
}

// Version 2 lists plain strings, which become one entry open to any page. Version 3 lists
// dictionaries, and each becomes an entry with its own resources and permitted initiators. Leaving
// the key out is valid and exposes nothing.
bool Extension::LoadWebAccessibleResources(std::string* error) {
  const base::Value* value = manifest_.Find("web_accessible_resources");
  if (!value) return true;
  if (!value->is_list()) {
    *error = InvalidValue("web_accessible_resources", "");
    return false;
  }
  const base::Value::List& list = value->GetList();
  if (manifest_version_ < 3) {
    WebAccessibleResources entry;
    entry.any_page = true;
    for (const base::Value& item : list) {
      if (!item.is_string()) {
        *error = InvalidValue("web_accessible_resources", "");
        return false;
      }
      entry.resources.push_back(item.GetString());
    }
    web_accessible_resources_.push_back(std::move(entry));
    return true;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where =
        "web_accessible_resources[" + std::to_string(i) + "]";
    const base::Value::Dict* dict = list[i].GetIfDict();
    WebAccessibleResources entry;
    // ReadStringList() accepts a missing key, so the presence of "resources" is tested separately.
    if (!dict || !dict->FindList("resources") ||
        !ReadStringList(*dict, "resources", &entry.resources)) {
      *error = InvalidValue(where, "");
      return false;
    }
    std::vector<std::string> matches;
    std::vector<std::string> ids;
    if (!ReadStringList(*dict, "matches", &matches) ||
        !ReadStringList(*dict, "extension_ids", &ids)) {
      *error = InvalidValue(where, "");
      return false;
    }
    // An entry that names no initiator could never grant access, so it is treated as a mistake in
    // the manifest.
    if (matches.empty() && ids.empty()) {
      *error = InvalidValue(where, "");
      return false;
    }
    for (const std::string& text : matches) {
      URLPattern pattern(URLPattern::kAll);
      const std::string why = pattern.Parse(text);
      // Only the origin takes part: the path must be "/*".
      if (!why.empty() ||
          (!pattern.match_all_urls() && !base::EndsWith(text, "/*"))) {
        *error = InvalidValue(where + ".matches", why);
        return false;
      }
      entry.matches.Add(std::move(pattern));
    }
    entry.extension_ids.insert(ids.begin(), ids.end());
    web_accessible_resources_.push_back(std::move(entry));
  }
  return true;
}

bool Extension::IsResourceWebAccessible(const std::string& relative_path,
                                        const GURL& initiator) const {
  std::string path = relative_path;
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  if (path.empty()) return false;
  for (const WebAccessibleResources& entry : web_accessible_resources_) {
    bool allowed = entry.any_page;
    // An initiator that is an extension is judged by its id alone, even if a pattern in "matches"
    // would cover its URL. An id of "*" admits every extension.
    if (!allowed && initiator.SchemeIs(kExtensionScheme)) {
      allowed = entry.extension_ids.count("*") ||
                entry.extension_ids.count(initiator.host());
    } else if (!allowed && initiator.is_valid()) {
      // The patterns name origins: the initiator's origin with any path.
      allowed = entry.matches.MatchesURL(initiator.GetWithEmptyPath());
    }
    // An initiator that is neither an extension nor a valid URL ends here unless the entry is open
    // to any page.
    if (!allowed) continue;
    // Taken by value because the slashes are erased from the copy, leaving the stored entry
    // unchanged.
    for (std::string resource : entry.resources) {
      while (!resource.empty() && resource[0] == '/') resource.erase(0, 1);
      if (base::MatchPattern(path, resource)) return true;
    }
  }
  return false;
}

void Extension::LoadPermissions() {
  auto add = [this](const base::Value::List& list, bool hosts_allowed,
                    const char* key) {
    for (const base::Value& item : list) {
      if (!item.is_string()) continue;
      const std::string& entry = item.GetString();
      // Names are tried before patterns, so a known permission is never parsed as a URL pattern.
      if (IsKnown(std::begin(kKnownPermissions), std::end(kKnownPermissions),
                  entry)) {
        api_permissions_.insert(entry);
        continue;
      }
      URLPattern pattern(URLPattern::kAll);
      if (hosts_allowed && pattern.Parse(entry).empty()) {
        host_permissions_.Add(std::move(pattern));
        continue;
      }
      install_warnings_.push_back(
          {"Permission '" + entry + "' is unknown or URL pattern is malformed.",
           key});
    }
  };
  if (const base::Value::List* permissions = manifest_.FindList("permissions"))
    add(*permissions, manifest_version_ < 3, "permissions");
  if (manifest_version_ >= 3) {
    if (const base::Value::List* hosts = manifest_.FindList("host_permissions"))
      add(*hosts, true, "host_permissions");
  }
  // Only the built-in viewer may use its private API.
  if (location_ != ManifestLocation::kComponent) {
    // Removed after both lists have been read, so it makes no difference where the manifest named
    // them.
    api_permissions_.erase("pdfViewerPrivate");
    api_permissions_.erase("resourcesPrivate");
  }
  // The scripting API needs manifest version 3.
  if (manifest_version_ < 3) api_permissions_.erase("scripting");
}

// Builds one UserScript for each entry, in manifest order. Any bad entry fails the whole
// extension, with a message that names its place, such as "content_scripts[0].matches[1]".
bool Extension::LoadContentScripts(std::string* error) {
  const base::Value* scripts = manifest_.Find("content_scripts");
  if (!scripts) return true;
  if (!scripts->is_list()) {
    *error = "Invalid value for 'content_scripts'.";
    return false;
  }
  int index = 0;
  for (const base::Value& entry : scripts->GetList()) {
    const std::string where = "content_scripts[" + std::to_string(index) + "]";
    const base::Value::Dict* dict = entry.GetIfDict();
    if (!dict) {
      *error = InvalidValue(where, "");
      return false;
    }
    UserScript script;
    // The id follows from the position in the list, so reordering the manifest's entries changes
    // which script has which id.
    script.id = "_mc_" + std::to_string(index);
    const base::Value::List* matches = dict->FindList("matches");
    // "matches" must be there with at least one pattern, while "exclude_matches" may be left out.
    if (!matches || matches->empty()) {
      *error = "Required value '" + where + ".matches' is missing or invalid.";
      return false;
    }
    for (const char* list_key : {"matches", "exclude_matches"}) {
      const base::Value::List* list = dict->FindList(list_key);
      if (!list) continue;
      int pattern_index = 0;
      for (const base::Value& item : *list) {
        const std::string item_where = where + "." + list_key + "[" +
                                       std::to_string(pattern_index++) + "]";
        if (!item.is_string()) {
          *error = InvalidValue(item_where, "");
          return false;
        }
        // Parsed with a narrower set of schemes than the permissions, which use kAll.
        URLPattern pattern(URLPattern::kUserScriptSchemes);
        const std::string parse_error = pattern.Parse(item.GetString());
        if (!parse_error.empty()) {
          *error = InvalidValue(item_where, parse_error);
          return false;
        }
        (std::string(list_key) == "matches" ? script.matches
                                             : script.exclude_matches)
            .Add(std::move(pattern));
      }
    }
    if (!ReadStringList(*dict, "js", &script.js)) {
      *error = InvalidValue(where + ".js", "");
      return false;
    }
    if (!ReadStringList(*dict, "css", &script.css)) {
      *error = InvalidValue(where + ".css", "");
      return false;
    }
    for (const std::vector<std::string>* files : {&script.js, &script.css}) {
      for (const std::string& file : *files) {
        // Only the file's existence is checked here; its contents are not read. A missing script
        // is thus reported at load time and not when a page matches.
        if (!base::PathExists(path_.Append(file))) {
          *error = "Could not load file '" + file + "' for content script.";
          return false;
        }
      }
    }
    // Without "run_at" the script keeps the default of UserScript; an unknown value is an error.
    if (const std::string* run_at = dict->FindString("run_at")) {
      if (*run_at == "document_start") {
        script.run_at = RunLocation::kDocumentStart;
      } else if (*run_at == "document_end") {
        script.run_at = RunLocation::kDocumentEnd;
      } else if (*run_at == "document_idle") {
        script.run_at = RunLocation::kDocumentIdle;
      } else {
        *error = InvalidValue(where + ".run_at", "");
        return false;
      }
    }
    script.all_frames = dict->FindBool("all_frames").value_or(false);
    // Only the exact text "MAIN" selects the page's own world; any other string gives the isolated
    // one.
    if (const std::string* world = dict->FindString("world"))
      script.world = *world == "MAIN" ? ScriptWorld::kMain : ScriptWorld::kIsolated;
    content_scripts_.push_back(std::move(script));
    ++index;
  }
  return true;
}

// Reads manifest.json from `dir` and returns the extension, or null with the reason in `error`.
// The locale checks come before the manifest is handed on, because its texts may be placeholders
// that must be replaced first.
scoped_refptr<Extension> LoadExtension(const base::FilePath& dir,
                                       ManifestLocation location,
                                       int flags,
                                       std::string* error) {
  std::string text;
  if (!base::ReadFileToString(dir.Append("manifest.json"), &text)) {
    *error = "Manifest file is missing or unreadable";
    return nullptr;
  }
  std::optional<base::Value> parsed = base::JSONReader::Read(text);
  if (!parsed) {
    *error = "Manifest is not valid JSON.";
    return nullptr;
  }
  if (!parsed->is_dict()) {
    *error = "Manifest file is invalid";
    return nullptr;
  }
  base::Value::Dict manifest = std::move(*parsed).TakeDict();

  // Names beginning with an underscore are the system's; only _locales
  // (and _metadata, removed by the loader) may exist.
  const std::string* default_locale = manifest.FindString("default_locale");
  // "default_locale" and the locale folder must come together: either one without the other is
  // refused below.
  const bool has_locales = base::DirectoryExists(dir.Append(kLocaleFolder));
  if (default_locale && !has_locales) {
    *error = "Default locale was specified, but _locales subtree is missing.";
    return nullptr;
  }
  if (!default_locale && has_locales) {
    *error = "Localization used, but default_locale wasn't specified in the manifest.";
    return nullptr;
  }
  if (default_locale) {
    // The default locale must have its messages file even when the UI locale is a different one.
    if (!base::PathExists(dir.Append(kLocaleFolder)
                              .Append(*default_locale)
                              .Append(kMessagesFile))) {
      *error = "Default locale file " + *default_locale +
               "/messages.json is missing.";
      return nullptr;
    }
    MessageMap messages;
    if (!LoadMessageBundle(dir, *default_locale, GetUILocale(), &messages,
                           error))
      return nullptr;
    // LocalizeValue() works on a Value, so the dictionary is wrapped for the call and taken out
    // again. default_locale points into the manifest and must not be used after this move.
    base::Value value(std::move(manifest));
    LocalizeValue(messages, &value);
    manifest = std::move(value).TakeDict();
  }
  // Init() sees the localized manifest, so the stored name, for example, is the translated one.
  return Extension::Create(dir, location, std::move(manifest), flags, error);
}

}  // namespace extensions
