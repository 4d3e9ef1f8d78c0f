/*
 * Creates the shared resource bundle for a locale, then adds the pack file found beside the
 * module.
 */
#include "shell/common/resource_bundle_loader.h"

#include "base/files/file_path.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "ui/base/resource/resource_bundle.h"

namespace kestrune {

namespace {

constexpr char kResourcesPakName[] = "resources.pak";

}  // namespace

std::string LoadResourceBundle(const std::string& locale) {
  if (ui::ResourceBundle::HasSharedInstance()) {
    LOG(ERROR) << "The shared resource bundle is already loaded";
    return ui::ResourceBundle::GetSharedInstance().loaded_locale();
  }
  base::FilePath pak_dir;
  base::PathService::Get(base::DIR_MODULE, &pak_dir);
  // The common resources are left out here, so the pack added below has to supply the data; it can
  // be added only once the shared instance exists.
  std::string loaded_locale = ui::ResourceBundle::InitSharedInstanceWithLocale(
      locale, nullptr, ui::ResourceBundle::DO_NOT_LOAD_COMMON_RESOURCES);
  ui::ResourceBundle::GetSharedInstance().AddDataPackFromPath(
      pak_dir.Append(kResourcesPakName), ui::kScaleFactorNone);
  return loaded_locale;
}

}  // namespace kestrune
