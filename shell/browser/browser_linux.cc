// The lifecycle singleton's operations that touch the Linux desktop: the
// default handler of URL schemes (xdg-settings, xdg-mime), the about dialog
// (GTK) and login items (not supported here).

#include <fcntl.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/process/launch.h"
#include "base/strings/string_util.h"
#include "shell/browser/browser.h"
#include "shell/common/platform_util.h"
#include "shell/common/thread_restrictions.h"
#include "url/gurl.h"

namespace kestrune {

namespace {

// Turns questions about URL scheme handlers into runs of the xdg tools, and stored options into a
// GTK dialog. Scheme and desktop entry name are checked first, and a rejected one ends the call
// before a process is started. Setting a handler goes through LaunchXdgUtility() and judges by
// exit code; the two queries go through GetXdgAppOutput() and read what was printed. The about
// panel has two steps sharing about_panel_options_: what SetAboutPanelOptions() stores shows up
// only in dialogs that ShowAboutPanel() builds afterwards.
constexpr char kXdgSettings[] = "xdg-settings";
constexpr char kXdgMime[] = "xdg-mime";
constexpr char kDefaultUrlSchemeHandler[] = "default-url-scheme-handler";
constexpr char kSchemeHandlerMimePrefix[] = "x-scheme-handler/";
constexpr char kDesktopSuffix[] = ".desktop";
constexpr int kAboutIconSize = 64;

// What the tools get is only ever an argument of theirs, never an option or
// a path: "^[A-Za-z][A-Za-z0-9+.-]*$".
bool IsPlainScheme(std::string_view scheme) {
  // The first character has a stricter rule than the rest: "web+app" passes, while "-app" and "3d"
  // fail here although the loop would accept them.
  if (scheme.empty() || !base::IsAsciiAlpha(scheme.front()))
    return false;
  for (char c : scheme) {
    if (!base::IsAsciiAlphaNumeric(c) && c != '+' && c != '.' && c != '-') {
      return false;
    }
  }
  return true;
}

// "^[A-Za-z0-9._-]+\.desktop$".
bool IsPlainDesktopName(std::string_view name) {
  const std::string_view suffix = kDesktopSuffix;
  // The length test comes first because the subtraction below would wrap around for a shorter
  // name. Using <= also rejects the bare suffix: ".desktop" has 8 characters and fails,
  // "a.desktop" has 9 and goes on.
  if (name.size() <= suffix.size() ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return false;
  }
  for (char c : name) {
    if (!base::IsAsciiAlphaNumeric(c) && c != '.' && c != '_' && c != '-') {
      return false;
    }
  }
  return true;
}

// The desktop entry the application runs under, when it is a plain name.
std::optional<std::string> PlainDesktopName() {
  std::string desktop_name;
  if (!platform_util::GetDesktopName(&desktop_name) ||
      !IsPlainDesktopName(desktop_name)) {
    return std::nullopt;
  }
  return desktop_name;
}

// Runs `argv` with standard input on /dev/null and waits for it; false when
// it could not be started. `exit_code` is 1 unless it ran.
bool LaunchXdgUtility(const std::vector<std::string>& argv, int* exit_code) {
  *exit_code = 1;
  base::ScopedFD devnull(HANDLE_EINTR(open("/dev/null", O_RDONLY | O_CLOEXEC)));
  if (!devnull.is_valid())
    return false;
  base::LaunchOptions options;
  // The child gets this descriptor as its standard input, so devnull has to stay open until
  // LaunchProcess() returns; after that the parent's copy is no longer needed.
  options.fds_to_remap.emplace_back(devnull.get(), STDIN_FILENO);
  base::Process process = base::LaunchProcess(argv, options);
  devnull.reset();
  if (!process.IsValid())
    return false;
  ScopedAllowBlockingForKestrune allow_blocking;
  return process.WaitForExit(exit_code);
}

// The standard output of `argv` when it ran and exited with 0.
std::optional<std::string> GetXdgAppOutput(
    const std::vector<std::string>& argv) {
  ScopedAllowBlockingForKestrune allow_blocking;
  std::string output;
  int exit_code = 1;
  // A tool that ran but reported failure still makes the call succeed, so the exit code is tested
  // separately and its output is dropped.
  if (!base::GetAppOutputWithExitCode(argv, &output, &exit_code) ||
      exit_code != 0) {
    return std::nullopt;
  }
  return output;
}

}  // namespace

Browser::LoginItemSettings::LoginItemSettings() = default;
Browser::LoginItemSettings::LoginItemSettings(const LoginItemSettings&) =
    default;
Browser::LoginItemSettings& Browser::LoginItemSettings::operator=(
    const LoginItemSettings&) = default;
Browser::LoginItemSettings::~LoginItemSettings() = default;

bool Browser::SetAsDefaultProtocolClient(const std::string& protocol) {
  std::optional<std::string> desktop_name = PlainDesktopName();
  if (!IsPlainScheme(protocol) || !desktop_name)
    return false;
  int exit_code = 1;
  // Both parts are needed: the tool must have been started and waited for, and must have ended
  // with 0.
  return LaunchXdgUtility({kXdgSettings, "set", kDefaultUrlSchemeHandler,
                           protocol, *desktop_name},
                          &exit_code) &&
         exit_code == 0;
}

bool Browser::IsDefaultProtocolClient(const std::string& protocol) {
  std::optional<std::string> desktop_name = PlainDesktopName();
  if (!IsPlainScheme(protocol) || !desktop_name)
    return false;
  std::optional<std::string> output = GetXdgAppOutput(
      {kXdgSettings, "check", kDefaultUrlSchemeHandler, protocol,
       *desktop_name});
  // Compares only the beginning, since the tool ends its answer with a line break: "yes\n" counts
  // as yes.
  return output && output->starts_with("yes");
}

std::u16string Browser::GetApplicationNameForProtocol(const std::string& url) {
  // Only the scheme is used: "mailto:x" gives "mailto" and the query asks for
  // "x-scheme-handler/mailto". Text without a scheme gives an empty string, which IsPlainScheme()
  // rejects.
  const std::string scheme = GURL(url).scheme();
  if (!IsPlainScheme(scheme))
    return std::u16string();
  std::optional<std::string> output = GetXdgAppOutput(
      {kXdgMime, "query", "default", kSchemeHandlerMimePrefix + scheme});
  if (!output)
    return std::u16string();
  // The answer is a desktop entry name: ASCII, taken byte by byte.
  std::u16string name;
  name.reserve(output->size());
  // Going through unsigned char keeps a byte above 127 from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (unsigned char c : *output)
    name.push_back(static_cast<char16_t>(c));
  return name;
}

Browser::LoginItemSettings Browser::GetLoginItemSettings(
    const LoginItemSettings& options) {
  return LoginItemSettings();
}

void Browser::SetAboutPanelOptions(base::Value::Dict options) {
  // Replaces the whole dictionary, so an option left out of the new one is gone.
  about_panel_options_ = std::move(options);
}

void Browser::ShowAboutPanel() {
  // Without a display (a start that could not open one) there is nowhere
  // to show it.
  if (!gdk_display_get_default()) {
    LOG(WARNING) << "No display to show the about panel on";
    return;
  }
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* about = GTK_ABOUT_DIALOG(dialog);
  const base::Value::Dict& options = about_panel_options_;

  // FindString() gives null for a missing key and for a value that is not a string; either way the
  // dialog keeps GTK's default for that field.
  if (const std::string* name = options.FindString("applicationName"))
    gtk_about_dialog_set_program_name(about, name->c_str());
  if (const std::string* version = options.FindString("applicationVersion"))
    gtk_about_dialog_set_version(about, version->c_str());
  if (const std::string* copyright = options.FindString("copyright"))
    gtk_about_dialog_set_copyright(about, copyright->c_str());
  if (const std::string* website = options.FindString("website"))
    gtk_about_dialog_set_website(about, website->c_str());

  if (const std::string* icon_path = options.FindString("iconPath")) {
    GError* error = nullptr;
    GdkPixbuf* icon;
    {
      ScopedAllowBlockingForKestrune allow_blocking;
      // The size is a bounding box and the proportions are kept: a 128x64 image becomes 64x32. On
      // failure the result is null and the dialog is shown without this logo.
      icon = gdk_pixbuf_new_from_file_at_size(
          icon_path->c_str(), kAboutIconSize, kAboutIconSize, &error);
    }
    if (error) {
      g_warning("%s", error->message);
      g_clear_error(&error);
    }
    if (icon) {
      gtk_about_dialog_set_logo(about, icon);
      // The dialog holds its own reference to the logo, so the one from loading is released here.
      g_object_unref(icon);
    }
  }

  if (const base::Value::List* authors = options.FindList("authors")) {
    std::vector<const char*> names;
    for (const base::Value& author : *authors) {
      // The pointers refer to strings inside about_panel_options_, which must not change until GTK
      // has copied them below. Entries that are not strings are skipped.
      if (author.is_string())
        names.push_back(author.GetString().c_str());
    }
    if (names.empty()) {
      LOG(WARNING) << "No author strings found in 'authors' array";
    } else {
      // GTK expects a null-terminated array. The terminator is added only after the empty check,
      // which it would otherwise defeat.
      names.push_back(nullptr);
      gtk_about_dialog_set_authors(about, names.data());
    }
  }

  // Nothing here keeps the dialog pointer, so the dialog destroys itself when it is answered or
  // closed.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy),
                   nullptr);
  gtk_widget_show_all(dialog);
}

}  // namespace kestrune
