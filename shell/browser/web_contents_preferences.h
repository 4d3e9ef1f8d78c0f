#ifndef SHELL_BROWSER_WEB_CONTENTS_PREFERENCES_H_
#define SHELL_BROWSER_WEB_CONTENTS_PREFERENCES_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/values.h"
#include "blink/public/mojom/webpreferences/web_preferences.mojom.h"
#include "content/public/browser/web_contents_user_data.h"
#include "ui/gfx/sk_color.h"
#include "v8.h"

namespace base {
class CommandLine;
}

namespace blink::web_pref {
struct WebPreferences;
}

namespace kestrune {

// The preferences of one page, read from the `webPreferences` object its
// owner was created with: the one place where those keys are read and
// defaulted. They decide the page's engine preferences, the switches of the
// renderer that hosts it, and what getLastWebPreferences() tells scripts.
// A value of the wrong type leaves its field at the default. UI thread only.
class WebContentsPreferences
    : public content::WebContentsUserData<WebContentsPreferences> {
 public:
  // Attaches a record read from `options` to `contents`, replacing (and
  // destroying) one already attached.
  static WebContentsPreferences* Create(content::WebContents* contents,
                                        v8::Isolate* isolate,
                                        v8::Local<v8::Object> options);
  // Null for a null page or one without a record.
  static WebContentsPreferences* From(content::WebContents* contents);
  // The page of the first record (in creation order) whose main frame runs
  // in the renderer process `process_id`; null when none does.
  static content::WebContents* WebContentsFromProcessId(int process_id);

  WebContentsPreferences(const WebContentsPreferences&) = delete;
  WebContentsPreferences& operator=(const WebContentsPreferences&) = delete;
  ~WebContentsPreferences() override;

  // Back to the defaults, then every key of `options`: a later call
  // replaces all earlier values.
  void Merge(v8::Isolate* isolate, v8::Local<v8::Object> options);

  // The `sandbox` option when given; else sandboxed unless Node runs in
  // the page or its workers.
  bool IsSandboxed() const;
  // The switches of a renderer hosting this page (`is_subframe`: one that
  // hosts only sub-frames of it).
  void AppendCommandLineSwitches(base::CommandLine* command_line,
                                 bool is_subframe);
  // Whether a page with these preferences may run in the renderer of a
  // page with `other`'s: the renderer is set up the same for both (its
  // switches, its scripts' worlds and preloads, what its pages may do),
  // and neither page runs Node, of which a renderer has one environment.
  bool CanShareRendererWith(const WebContentsPreferences& other) const;
  // Whether the page's renderer is a sandboxed one without switches of
  // the page's own and without Node: the renderer of a page without
  // preferences (an extension's background page) is that.
  bool RunsInPlainRenderer() const;
  // Writes the page's values over the engine defaults in `prefs`.
  void OverrideWebkitPrefs(blink::web_pref::WebPreferences* prefs) const;

  // What getLastWebPreferences() returns.
  const base::Value::Dict& last_web_preferences() const {
    return last_web_preferences_;
  }

  // False for any name but "animate", "animateOnce" and "noAnimation".
  bool SetImageAnimationPolicy(const std::string& name);
  bool GetSafeDialogsMessage(std::string* message) const;
  bool GetPreloadPath(base::FilePath* path) const;

  bool offscreen() const { return offscreen_; }
  std::optional<SkColor> background_color() const { return background_color_; }
  void SetBackgroundColor(std::optional<SkColor> color) {
    background_color_ = color;
  }
  bool ignore_menu_shortcuts() const { return ignore_menu_shortcuts_; }
  void SetIgnoreMenuShortcuts(bool ignore) { ignore_menu_shortcuts_ = ignore; }
  bool disable_html_fullscreen_window_resize() const {
    return disable_html_fullscreen_window_resize_;
  }
  bool enable_preferred_size_mode() const {
    return enable_preferred_size_mode_;
  }
  bool disable_popups() const { return disable_popups_; }
  bool disable_dialogs() const { return disable_dialogs_; }
  bool safe_dialogs() const { return safe_dialogs_; }
  const std::optional<std::string>& safe_dialogs_message() const {
    return safe_dialogs_message_;
  }
  bool web_security() const { return web_security_; }
  bool node_integration_in_sub_frames() const {
    return node_integration_in_sub_frames_;
  }

 private:
  WebContentsPreferences(content::WebContents* contents);

  void Reset();
  void StoreLastWebPreferences();

  bool plugins_;
  bool experimental_features_;
  bool node_integration_;
  bool node_integration_in_sub_frames_;
  bool node_integration_in_worker_;
  bool disable_html_fullscreen_window_resize_;
  bool webview_tag_;
  std::optional<bool> sandbox_;
  bool context_isolation_;
  bool javascript_;
  bool images_;
  bool text_areas_are_resizable_;
  bool webgl_;
  bool enable_websql_;
  bool enable_preferred_size_mode_;
  bool web_security_;
  bool allow_running_insecure_content_;
  bool offscreen_;
  bool navigate_on_drag_drop_;
  blink::mojom::AutoplayPolicy autoplay_policy_;
  std::map<std::string, std::u16string> default_font_family_;
  std::optional<int> default_font_size_;
  std::optional<int> default_monospace_font_size_;
  std::optional<int> minimum_font_size_;
  std::optional<std::string> default_encoding_;
  bool is_webview_;
  std::vector<std::string> custom_args_;
  std::vector<std::string> custom_switches_;
  std::optional<std::string> enable_blink_features_;
  std::optional<std::string> disable_blink_features_;
  bool disable_popups_;
  bool disable_dialogs_;
  bool safe_dialogs_;
  std::optional<std::string> safe_dialogs_message_;
  bool ignore_menu_shortcuts_;
  std::optional<SkColor> background_color_;
  blink::mojom::ImageAnimationPolicy image_animation_policy_;
  std::optional<base::FilePath> preload_path_;
  blink::mojom::V8CacheOptions v8_cache_options_;
  bool spellcheck_;

  base::Value::Dict last_web_preferences_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WEB_CONTENTS_PREFERENCES_H_
