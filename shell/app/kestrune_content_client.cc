/*
 * Answers the content layer's requests for plug-ins, URL schemes and resources. AddPlugins and
 * AddAdditionalSchemes append to lists the caller owns and keep what is already in them. The three
 * resource getters forward to the shared ResourceBundle and give an empty answer while there is
 * none.
 */
#include "shell/app/kestrune_content_client.h"

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/common/content_plugin_info.h"
#include "shell/common/process_util.h"
#include "shell/common/scheme_switches.h"
#include "ui/base/resource/resource_bundle.h"

namespace kestrune {

namespace {

// The record pages see for the built-in PDF viewer (navigator.plugins and
// the MIME-type list); its values are the ones documents expect to find.
constexpr char kPdfPluginPath[] = "internal-pdf-viewer";
constexpr char kPdfPluginName[] = "Chromium PDF Plugin";
constexpr char kPdfPluginDescription[] = "Portable Document Format";
constexpr char kPdfPluginMimeType[] = "application/x-google-chrome-pdf";
constexpr char kPdfPluginExtension[] = "pdf";

constexpr char kExtensionScheme[] = "chrome-extension";
constexpr char kFileScheme[] = "file";

// Appends the entries of a comma-separated switch.
void AppendSchemesFromSwitch(const base::CommandLine& command_line,
                             const char* switch_name,
                             std::vector<std::string>* list) {
  // The entries are taken by non-const reference so that each string can be moved into the list; a
  // const one would turn the move into a copy.
  for (std::string& entry : SchemesFromSwitch(command_line, switch_name))
    list->push_back(std::move(entry));
}

}  // namespace

KestruneContentClient::KestruneContentClient() = default;
KestruneContentClient::~KestruneContentClient() = default;

void KestruneContentClient::AddPlugins(
    std::vector<content::ContentPluginInfo>* plugins) {
  content::ContentPluginInfo pdf;
  pdf.is_internal = true;
  pdf.is_out_of_process = true;
  pdf.path = base::FilePath(kPdfPluginPath);
  pdf.name = base::UTF8ToUTF16(kPdfPluginName);
  pdf.description = base::UTF8ToUTF16(kPdfPluginDescription);
  // The MIME entry takes its description as narrow text, whereas the field above needs the UTF-16
  // conversion.
  pdf.mime_types.emplace_back(kPdfPluginMimeType, kPdfPluginExtension,
                              kPdfPluginDescription);
  // Nothing looks for an earlier record, so a second call on the same vector adds the viewer
  // again.
  plugins->push_back(std::move(pdf));
}

void KestruneContentClient::AddAdditionalSchemes(Schemes* schemes) {
  // Renderers and the browser register the application's privileged schemes
  // themselves; a utility process learns them only from the switches the
  // browser copied onto its command line.
  if (IsUtilityProcess()) {
    const base::CommandLine& command_line =
        *base::CommandLine::ForCurrentProcess();
    // Switch entries go in before the fixed ones: with "--service-worker-schemes=app" the list
    // ends as "app", "file", "chrome-extension".
    AppendSchemesFromSwitch(command_line, "service-worker-schemes",
                            &schemes->service_worker_schemes);
    AppendSchemesFromSwitch(command_line, "standard-schemes",
                            &schemes->standard_schemes);
    AppendSchemesFromSwitch(command_line, "secure-schemes",
                            &schemes->secure_schemes);
    AppendSchemesFromSwitch(command_line, "bypasscsp-schemes",
                            &schemes->csp_bypassing_schemes);
    AppendSchemesFromSwitch(command_line, "cors-schemes",
                            &schemes->cors_enabled_schemes);
  }

  // From here on the entries are added in every process kind. "file" joins the service-worker list
  // only.
  schemes->service_worker_schemes.push_back(kFileScheme);

  schemes->standard_schemes.push_back(kExtensionScheme);
  // No switch feeds the savable list, so this is the one entry it gets here.
  schemes->savable_schemes.push_back(kExtensionScheme);
  schemes->secure_schemes.push_back(kExtensionScheme);
  schemes->service_worker_schemes.push_back(kExtensionScheme);
  schemes->cors_enabled_schemes.push_back(kExtensionScheme);
  schemes->csp_bypassing_schemes.push_back(kExtensionScheme);
}

std::u16string KestruneContentClient::GetLocalizedString(int message_id) {
  // Not every process kind loads the bundle at start-up, so a call can come before it exists.
  if (!ui::ResourceBundle::HasSharedInstance())
    return std::u16string();
  return ui::ResourceBundle::GetSharedInstance().GetLocalizedString(message_id);
}

std::string_view KestruneContentClient::GetDataResource(
    int resource_id,
    ui::ResourceScaleFactor scale_factor) {
  if (!ui::ResourceBundle::HasSharedInstance())
    return std::string_view();
  // The view does not own its bytes, so a caller must not keep it longer than the bundle's data.
  return ui::ResourceBundle::GetSharedInstance().GetRawDataResourceForScale(
      resource_id, scale_factor);
}

std::shared_ptr<const std::string> KestruneContentClient::GetDataResourceBytes(
    int resource_id) {
  // The answer is a null pointer here, not a pointer to an empty string, so callers must test it
  // before reading.
  if (!ui::ResourceBundle::HasSharedInstance())
    return nullptr;
  return ui::ResourceBundle::GetSharedInstance().LoadDataResourceBytes(
      resource_id);
}

}  // namespace kestrune
