/*
 * Picks and loads one locale pack, holds a list of further data packs, and answers lookups by
 * resource id and scale. Initialization fills a bundle privately and then publishes it through one
 * atomic pointer, so a lookup needs initialization to have come first. Localized strings come from
 * the locale pack, which is read without the lock. Raw data comes from the list, which the lock
 * guards. Returned views point into the packs, so cleanup has to wait until they are no longer
 * used.
 */
#include "ui/base/resource/resource_bundle.h"

#include <glib.h>
#include <string.h>

#include <atomic>
#include <utility>

#include "base/base_paths.h"
#include "base/check.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "ui/base/resource/data_pack.h"

namespace ui {

namespace {

constexpr char kFallbackLocale[] = "en-US";
constexpr char kLocalesDirName[] = "locales";
constexpr char kLocalePackExtension[] = ".pak";
constexpr size_t kMaxLocaleNameLength = 32;

// Owns the bundle although it is a raw pointer: initialization releases a unique_ptr into it and
// CleanupSharedInstance() deletes what it holds. Null before the first and after the second.
std::atomic<ResourceBundle*> g_shared_instance{nullptr};

// The name becomes part of a file path, so '.' and '/' must stay out: "de/../fr-CA" fails at its
// first '/'. A name of 32 characters passes, one of 33 does not.
bool IsPlainLocaleName(std::string_view locale) {
  if (locale.empty() || locale.size() > kMaxLocaleNameLength)
    return false;
  for (char c : locale) {
    if (!base::IsAsciiAlphaNumeric(c) && c != '-' && c != '_')
      return false;
  }
  return true;
}

// "de_DE.UTF-8@euro" -> "de-DE": the language and region parts in the
// spelling locale packs are named with.
std::string ToPackLocaleName(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  // Without a separator split is npos, and the substr() below then takes the whole name. "de_" has
  // an empty region and gives "de"; a third part is dropped.
  const size_t split = name.find_first_of("-_");
  std::string result = base::ToLowerASCII(name.substr(0, split));
  if (split != std::string_view::npos) {
    std::string_view region = name.substr(split + 1);
    region = region.substr(0, region.find_first_of("-_"));
    if (!region.empty()) {
      result.push_back('-');
      result.append(base::ToUpperASCII(region));
    }
  }
  return result;
}

// The desktop's most preferred language, or empty for the POSIX locale.
std::string GetSystemLocale() {
  std::string locale;
  // GLib owns this null-terminated array and its strings, so nothing is freed here.
  for (const char* const* names = g_get_language_names(); names && *names;
       ++names) {
    if (strcmp(*names, "C") == 0 || strcmp(*names, "POSIX") == 0)
      continue;
    locale = ToPackLocaleName(*names);
    // "C.UTF-8" gets past the comparison above, but loses its encoding and becomes "c", which is
    // caught here.
    if (IsPlainLocaleName(locale) && locale != "c")
      break;
    // Keeps a rejected last entry from being returned when the loop runs out of names.
    locale.clear();
  }
  return locale;
}

}  // namespace

ResourceBundle::ResourceBundle() = default;

ResourceBundle::~ResourceBundle() = default;

// static
std::string ResourceBundle::InitSharedInstanceWithLocale(
    const std::string& pref_locale,
    void* delegate,
    LoadResources load_resources) {
  if (ResourceBundle* existing = g_shared_instance.load()) {
    LOG(ERROR) << "The shared resource bundle exists already";
    return existing->loaded_locale();
  }
  if (delegate)
    LOG(WARNING) << "Resource bundle delegates are not supported; ignored";

  // make_unique cannot reach the private constructor, hence the plain new.
  auto bundle = std::unique_ptr<ResourceBundle>(new ResourceBundle());
  // Done before the bundle is published, because has_locale_pack() and GetLocalizedString() read
  // the result without taking the lock.
  bundle->loaded_locale_ = bundle->LoadLocaleResources(pref_locale);
  if (load_resources == LOAD_COMMON_RESOURCES) {
    base::FilePath dir;
    if (base::PathService::Get(base::DIR_MODULE, &dir)) {
      bundle->AddDataPackFromPath(dir.Append("resources_100_percent.pak"),
                                  k100Percent);
      bundle->AddDataPackFromPath(dir.Append("resources_200_percent.pak"),
                                  k200Percent);
    }
  }
  // Copied now, as `bundle` is null after the release below.
  std::string locale = bundle->loaded_locale();
  ResourceBundle* expected = nullptr;
  // If another thread published first, the exchange stores that thread's bundle in `expected`, and
  // the one built here is destroyed by its unique_ptr on return.
  if (!g_shared_instance.compare_exchange_strong(expected, bundle.get())) {
    LOG(ERROR) << "The shared resource bundle was created concurrently";
    return expected->loaded_locale();
  }
  bundle.release();
  return locale;
}

// static
bool ResourceBundle::HasSharedInstance() {
  return g_shared_instance.load() != nullptr;
}

// static
ResourceBundle& ResourceBundle::GetSharedInstance() {
  ResourceBundle* bundle = g_shared_instance.load();
  CHECK(bundle) << "No shared resource bundle";
  return *bundle;
}

// static
void ResourceBundle::CleanupSharedInstance() {
  // The pointer is cleared before the deletion, so later callers see null rather than a bundle
  // being destroyed. With no bundle this deletes null, so a repeated call does nothing.
  delete g_shared_instance.exchange(nullptr);
}

// static
base::FilePath ResourceBundle::GetLocaleFilePath(const std::string& locale) {
  if (!IsPlainLocaleName(locale))
    return base::FilePath();
  base::FilePath dir;
  if (!base::PathService::Get(base::DIR_MODULE, &dir))
    return base::FilePath();
  std::string file_name = locale;
  file_name.append(kLocalePackExtension);
  return dir.Append(kLocalesDirName).Append(file_name);
}

// Tries candidates from specific to general: "de-AT" gives "de-AT", "de", "en-US". The system
// locale replaces an unusable preference, not one that merely lacks a pack: "ja" without a pack
// goes on to "en-US" whatever the desktop prefers.
std::string ResourceBundle::LoadLocaleResources(
    const std::string& pref_locale) {
  // A --lang value that is not a locale name is ignored like an absent one.
  std::string locale =
      IsPlainLocaleName(pref_locale) ? pref_locale : GetSystemLocale();
  std::vector<std::string> candidates;
  if (!locale.empty()) {
    candidates.push_back(locale);
    const size_t split = locale.find_first_of("-_");
    if (split != std::string::npos)
      candidates.push_back(locale.substr(0, split));
  }
  candidates.push_back(kFallbackLocale);

  for (const std::string& candidate : candidates) {
    base::FilePath path = GetLocaleFilePath(candidate);
    if (path.empty())
      continue;
    // A fresh pack for each attempt; locale_pack_ is set after a successful load and otherwise
    // stays null.
    auto pack = std::make_unique<DataPack>(kScaleFactorNone);
    if (pack->LoadFromPath(path)) {
      locale_pack_ = std::move(pack);
      return candidate;
    }
  }
  VLOG(1) << "No locale pack for \"" << locale << "\"; using "
          << kFallbackLocale << " without localized strings";
  return kFallbackLocale;
}

bool ResourceBundle::has_locale_pack() const {
  return locale_pack_ != nullptr;
}

void ResourceBundle::AddDataPackFromPath(const base::FilePath& path,
                                         ResourceScaleFactor scale_factor) {
  // The file is read before AddPack() takes the lock, so lookups on other threads do not wait for
  // the disk.
  auto pack = std::make_unique<DataPack>(scale_factor);
  if (pack->LoadFromPath(path))
    AddPack(std::move(pack));
}

void ResourceBundle::AddDataPackFromBuffer(std::string_view buffer,
                                           ResourceScaleFactor scale_factor) {
  auto pack = std::make_unique<DataPack>(scale_factor);
  if (pack->LoadFromBuffer(std::string(buffer)))
    AddPack(std::move(pack));
}

void ResourceBundle::AddPack(std::unique_ptr<DataPack> pack) {
  base::AutoLock auto_lock(lock_);
  // Growing the vector moves the owning pointers, not the packs, so views into packs added earlier
  // stay valid.
  data_packs_.push_back(std::move(pack));
}

// Within one pass the pack added first wins. A 300% lookup with no 300% pack falls to the second
// pass, which does not consider 200% packs.
bool ResourceBundle::FindResource(int resource_id,
                                  ResourceScaleFactor scale_factor,
                                  std::string_view* data) const {
  base::AutoLock auto_lock(lock_);
  // Packs made for this scale win; 100% resources serve every scale.
  if (scale_factor != k100Percent) {
    for (const auto& pack : data_packs_) {
      if (pack->GetResourceScaleFactor() == scale_factor &&
          pack->GetStringPiece(resource_id, data)) {
        return true;
      }
    }
  }
  for (const auto& pack : data_packs_) {
    const ResourceScaleFactor pack_scale = pack->GetResourceScaleFactor();
    if ((pack_scale == k100Percent || pack_scale == kScaleFactorNone) &&
        pack->GetStringPiece(resource_id, data)) {
      return true;
    }
  }
  return false;
}

std::string_view ResourceBundle::GetRawDataResourceForScale(
    int resource_id,
    ResourceScaleFactor scale_factor) const {
  std::string_view data;
  // A resource of zero length looks the same as a missing one here; LoadDataResourceBytes() tells
  // them apart by returning null for the missing one.
  if (!FindResource(resource_id, scale_factor, &data))
    return std::string_view();
  return data;
}

std::string_view ResourceBundle::GetRawDataResource(int resource_id) const {
  return GetRawDataResourceForScale(resource_id, kScaleFactorNone);
}

std::shared_ptr<const std::string> ResourceBundle::LoadDataResourceBytes(
    int resource_id) const {
  std::string_view data;
  if (!FindResource(resource_id, kScaleFactorNone, &data))
    return nullptr;
  // Copied after FindResource() has dropped the lock, which works because packs are not removed
  // while the bundle lives. The copy may outlive the bundle.
  return std::make_shared<const std::string>(data);
}

std::u16string ResourceBundle::GetLocalizedString(int resource_id) const {
  std::string_view data;
  if (!locale_pack_ || !locale_pack_->GetStringPiece(resource_id, &data)) {
    VLOG(1) << "No localized string " << resource_id;
    return std::u16string();
  }
  return base::UTF8ToUTF16(data);
}

}  // namespace ui
