#ifndef UI_BASE_RESOURCE_RESOURCE_BUNDLE_H_
#define UI_BASE_RESOURCE_RESOURCE_BUNDLE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/synchronization/lock.h"
#include "ui/base/resource/resource_scale_factor.h"

namespace ui {

class DataPack;

// The process's resources: the packs added with AddDataPackFromPath() plus
// one locale pack for localized strings. Packs are only ever added (until
// CleanupSharedInstance()), so views handed out stay valid that long.
// Lookups may come from any thread.
class ResourceBundle {
 public:
  enum LoadResources {
    // Also adds the scale-dependent common packs that sit beside the
    // executable ("resources_100_percent.pak", "resources_200_percent.pak"),
    // when they are there.
    LOAD_COMMON_RESOURCES,
    DO_NOT_LOAD_COMMON_RESOURCES,
  };

  // Creates the shared bundle and loads the locale pack
  // "locales/<locale>.pak" from the executable's directory. The locale is
  // `pref_locale` or, when that is empty or not a plain locale name, the
  // desktop's first language. If its pack is missing the language alone
  // ("de" for "de-AT") and then "en-US" are tried. Returns the locale whose
  // pack was loaded; "en-US" when none could be (the bundle then has no
  // localized strings, which is not an error). `delegate` is not supported
  // and must be null. If a shared bundle exists already it is kept and its
  // locale is returned.
  static std::string InitSharedInstanceWithLocale(
      const std::string& pref_locale,
      void* delegate,
      LoadResources load_resources);
  static bool HasSharedInstance();
  // Only valid while a shared bundle exists.
  static ResourceBundle& GetSharedInstance();
  static void CleanupSharedInstance();

  // "locales/<locale>.pak" beside the executable; empty for a locale that
  // is not a plain name (letters, digits, '-' and '_' only), so that a
  // locale from the command line cannot name another file.
  static base::FilePath GetLocaleFilePath(const std::string& locale);

  ResourceBundle(const ResourceBundle&) = delete;
  ResourceBundle& operator=(const ResourceBundle&) = delete;
  ~ResourceBundle();

  // Adds a pack. A missing file is tolerated silently; a damaged one is
  // logged and skipped. Either way the bundle stays usable.
  void AddDataPackFromPath(const base::FilePath& path,
                           ResourceScaleFactor scale_factor);
  // Same for a pack held in memory (copied).
  void AddDataPackFromBuffer(std::string_view buffer,
                             ResourceScaleFactor scale_factor);

  // The locale pack's name as loaded, or "en-US" when none is loaded.
  const std::string& loaded_locale() const { return loaded_locale_; }
  bool has_locale_pack() const;

  // The bytes of a resource, from packs of `scale_factor` first and then
  // from packs without scale or at 100%; empty when no pack has it. The
  // view lives as long as the bundle.
  std::string_view GetRawDataResourceForScale(
      int resource_id,
      ResourceScaleFactor scale_factor) const;
  std::string_view GetRawDataResource(int resource_id) const;
  // A copy of the same bytes, or null when no pack has the resource.
  std::shared_ptr<const std::string> LoadDataResourceBytes(
      int resource_id) const;
  // A UTF-8 string of the locale pack as UTF-16; empty when missing.
  std::u16string GetLocalizedString(int resource_id) const;

 private:
  ResourceBundle();

  std::string LoadLocaleResources(const std::string& pref_locale);
  void AddPack(std::unique_ptr<DataPack> pack);
  bool FindResource(int resource_id,
                    ResourceScaleFactor scale_factor,
                    std::string_view* data) const;

  mutable base::Lock lock_;
  std::vector<std::unique_ptr<DataPack>> data_packs_;  // Guarded by lock_.
  std::unique_ptr<DataPack> locale_pack_;              // Set once at init.
  std::string loaded_locale_;
};

}  // namespace ui

#endif  // UI_BASE_RESOURCE_RESOURCE_BUNDLE_H_
