/*
 * Turns the options object a page was created with into typed fields, and the fields into what the
 * browser needs: renderer switches, Blink's WebPreferences, and decisions on which pages may share
 * a process. Create attaches a record to the page and calls Merge, which starts from the defaults
 * and reads the options through OptionReader. Merge and AppendCommandLineSwitches both end by
 * refreshing a dictionary snapshot of selected settings. A list of live records, kept by the
 * constructor and destructor, lets a page be found from its renderer's process id.
 */
#include "shell/browser/web_contents_preferences.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "gin/converter.h"
#include "shell/common/color_util.h"

namespace kestrune {

namespace {

// Live records in creation order.
std::vector<WebContentsPreferences*>& Instances() {
  // Never destroyed, so a record that goes away late in shutdown can still remove itself. There is
  // no lock, so records have to be created, destroyed and searched on one thread.
  static base::NoDestructor<std::vector<WebContentsPreferences*>> instances;
  return *instances;
}

// One row of a name table. The view points at a string literal, which lets the tables be
// constexpr.
template <typename T>
struct NamedValue {
  std::string_view name;
  T value;
};

// Sorted by name.
constexpr NamedValue<blink::mojom::AutoplayPolicy> kAutoplayPolicies[] = {
    {"document-user-activation-required",
     blink::mojom::AutoplayPolicy::kDocumentUserActivationRequired},
    {"no-user-gesture-required",
     blink::mojom::AutoplayPolicy::kNoUserGestureRequired},
    {"user-gesture-required",
     blink::mojom::AutoplayPolicy::kUserGestureRequired},
};

// Must stay in byte order for LookUp. A prefix sorts before its extension, hence bypassHeatCheck
// before bypassHeatCheckAndEagerCompile.
constexpr NamedValue<blink::mojom::V8CacheOptions> kV8CacheOptions[] = {
    {"bypassHeatCheck", blink::mojom::V8CacheOptions::kBypassHeatCheck},
    {"bypassHeatCheckAndEagerCompile",
     blink::mojom::V8CacheOptions::kBypassHeatCheckAndEagerCompile},
    {"code", blink::mojom::V8CacheOptions::kCode},
    {"none", blink::mojom::V8CacheOptions::kNone},
};

// Sorted as well. SetImageAnimationPolicy uses this table; Merge reads no option for it.
constexpr NamedValue<blink::mojom::ImageAnimationPolicy>
    kImageAnimationPolicies[] = {
        {"animate", blink::mojom::ImageAnimationPolicy::kAnimate},
        {"animateOnce", blink::mojom::ImageAnimationPolicy::kAnimateOnce},
        {"noAnimation", blink::mojom::ImageAnimationPolicy::kNoAnimation},
};

// Binary search by name, so an unsorted table would make it miss entries. An unknown name returns
// false and leaves *out untouched, which is how callers keep their defaults.
template <typename T, size_t N>
bool LookUp(const NamedValue<T> (&table)[N], std::string_view name, T* out) {
  const auto* it = std::lower_bound(
      std::begin(table), std::end(table), name,
      [](const NamedValue<T>& entry, std::string_view key) {
        return entry.name < key;
      });
  // lower_bound yields the first name not below the key, which need not equal it. In
  // kV8CacheOptions "coded" lands on "none" and "zzz" on the end, and both are rejected here.
  if (it == std::end(table) || it->name != name)
    return false;
  *out = it->value;
  return true;
}

// Callers check for a string first, since converting another type could run script or fail without
// a buffer. Passing the length keeps embedded zero characters.
std::string ToUTF8(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  v8::String::Utf8Value utf8(isolate, value);
  return std::string(*utf8, utf8.length());
}

// Length counts UTF-16 units, so the buffer fits the text exactly, surrogate pairs included.
std::u16string ToUTF16(v8::Isolate* isolate, v8::Local<v8::String> value) {
  std::u16string out(value->Length(), u'\0');
  value->Write(isolate, reinterpret_cast<uint16_t*>(out.data()));
  return out;
}

// Reads the keys of one options object by the rules every key follows:
// a key counts when the object has it, own or inherited; each kind of
// value accepts only its own JavaScript type, except booleans, which take
// any value's truthiness. A throwing getter counts as a missing key.
class OptionReader {
 public:
  // Keeps local handles and the context current at this moment, so a reader must stay on the stack
  // inside a handle scope with a context entered.
  OptionReader(v8::Isolate* isolate, v8::Local<v8::Object> options)
      : isolate_(isolate),
        context_(isolate->GetCurrentContext()),
        options_(options) {}

  // Has and Get can both run script, through a proxy or a getter. An exception from either is
  // caught here and turns into false, so reading one bad key does not stop the rest of Merge.
  bool GetValue(const char* key, v8::Local<v8::Value>* out) const {
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::String> name =
        v8::String::NewFromUtf8(isolate_, key).ToLocalChecked();
    bool has = false;
    if (!options_->Has(context_, name).To(&has) || !has)
      return false;
    return options_->Get(context_, name).ToLocal(out);
  }

  // A key that is present but undefined counts as false: {javascript: undefined} turns scripts
  // off, while leaving the key out keeps the default of true.
  void Bool(const char* key, bool* out) const {
    v8::Local<v8::Value> value;
    if (GetValue(key, &value))
      *out = value->BooleanValue(isolate_);
  }

  // Unset when the key is missing.
  std::optional<bool> OptionalBool(const char* key) const {
    v8::Local<v8::Value> value;
    if (!GetValue(key, &value))
      return std::nullopt;
    return value->BooleanValue(isolate_);
  }

  // Takes whole numbers in the 32-bit range: 16 is accepted, whereas 16.5 and "16" leave *out as
  // it was.
  void Int(const char* key, std::optional<int>* out) const {
    v8::Local<v8::Value> value;
    if (GetValue(key, &value) && value->IsInt32())
      *out = value.As<v8::Int32>()->Value();
  }

  bool String(const char* key, std::string* out) const {
    v8::Local<v8::Value> value;
    if (!GetValue(key, &value) || !value->IsString())
      return false;
    *out = ToUTF8(isolate_, value);
    return true;
  }

  void String(const char* key, std::optional<std::string>* out) const {
    std::string text;
    if (String(key, &text))
      *out = std::move(text);
  }

  // All or nothing: the list is built aside and stored once every item has proved to be a string.
  // ["--a", 1] therefore leaves *out unchanged instead of storing "--a".
  void StringList(const char* key, std::vector<std::string>* out) const {
    v8::Local<v8::Value> value;
    if (!GetValue(key, &value) || !value->IsArray())
      return;
    // The catcher inside GetValue ended when it returned, so the item reads, which can also run
    // getters, need their own.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Array> array = value.As<v8::Array>();
    std::vector<std::string> list;
    // The length is read again on each round because a getter run by Get may change the array.
    for (uint32_t i = 0; i < array->Length(); ++i) {
      v8::Local<v8::Value> item;
      if (!array->Get(context_, i).ToLocal(&item) || !item->IsString())
        return;
      list.push_back(ToUTF8(isolate_, item));
    }
    *out = std::move(list);
  }

  // A value that is not a string and a name missing from the table both leave the default in *out.
  template <typename T, size_t N>
  void Enum(const char* key, const NamedValue<T> (&table)[N], T* out) const {
    std::string name;
    if (String(key, &name))
      LookUp(table, name, out);
  }

  // Names and string values in enumeration order, up to the first entry
  // that is not a string.
  void StringMap(const char* key,
                 std::map<std::string, std::u16string>* out) const {
    v8::Local<v8::Value> value;
    if (!GetValue(key, &value) || !gin::IsDictionaryObject(value))
      return;
    // From here on the old content is gone, even if listing the names fails.
    out->clear();
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Object> object = value.As<v8::Object>();
    v8::Local<v8::Array> names;
    if (!object->GetPropertyNames(context_).ToLocal(&names))
      return;
    // Stopping early keeps what was already stored: {serif: "A", math: 1, cursive: "B"} yields
    // serif alone. This differs from StringList, which discards a partial result.
    for (uint32_t i = 0; i < names->Length(); ++i) {
      v8::Local<v8::Value> name;
      v8::Local<v8::Value> item;
      if (!names->Get(context_, i).ToLocal(&name) || !name->IsString() ||
          !object->Get(context_, name).ToLocal(&item) || !item->IsString()) {
        return;
      }
      (*out)[ToUTF8(isolate_, name)] =
          ToUTF16(isolate_, item.As<v8::String>());
    }
  }

 private:
  v8::Isolate* const isolate_;
  v8::Local<v8::Context> context_;
  v8::Local<v8::Object> options_;
};

}  // namespace

// static
WebContentsPreferences* WebContentsPreferences::Create(
    content::WebContents* contents,
    v8::Isolate* isolate,
    v8::Local<v8::Object> options) {
  auto owned = std::unique_ptr<WebContentsPreferences>(
      new WebContentsPreferences(contents));
  // Taken before the move below, which leaves owned empty.
  WebContentsPreferences* prefs = owned.get();
  // The page becomes the owner. A record attached earlier under this key is destroyed, so pointers
  // obtained from a previous Create or From are no longer valid.
  contents->SetUserData(UserDataKey(), std::move(owned));
  prefs->Merge(isolate, options);
  return prefs;
}

// static
WebContentsPreferences* WebContentsPreferences::From(
    content::WebContents* contents) {
  // Null if Create has not run for this page.
  return FromWebContents(contents);
}

// static
content::WebContents* WebContentsPreferences::WebContentsFromProcessId(
    int process_id) {
  // Matches the process of a page's primary main frame, so a process that hosts just sub-frames
  // finds nothing. When several pages share a renderer, the one whose record was created first is
  // returned.
  for (WebContentsPreferences* prefs : Instances()) {
    content::RenderFrameHost* frame =
        prefs->GetWebContents().GetPrimaryMainFrame();
    if (frame && frame->GetProcess() &&
        frame->GetProcess()->GetID() == process_id) {
      return &prefs->GetWebContents();
    }
  }
  return nullptr;
}

WebContentsPreferences::WebContentsPreferences(content::WebContents* contents)
    : content::WebContentsUserData<WebContentsPreferences>(*contents) {
  // Defaults are in place before the record can be found through the list.
  Reset();
  Instances().push_back(this);
}

WebContentsPreferences::~WebContentsPreferences() {
  // Without this the list would keep a dangling pointer for the next process id search.
  std::erase(Instances(), this);
}

// Sets the defaults that hold when an option is missing or unusable. Any field that Merge reads
// must be set here too, or its value from an earlier call would show through.
void WebContentsPreferences::Reset() {
  plugins_ = false;
  experimental_features_ = false;
  node_integration_ = false;
  node_integration_in_sub_frames_ = false;
  node_integration_in_worker_ = false;
  disable_html_fullscreen_window_resize_ = false;
  webview_tag_ = false;
  // Unset is a third state besides true and false: IsSandboxed then decides from the Node
  // settings.
  sandbox_.reset();
  context_isolation_ = true;
  javascript_ = true;
  images_ = true;
  text_areas_are_resizable_ = true;
  webgl_ = true;
  enable_websql_ = true;
  enable_preferred_size_mode_ = false;
  web_security_ = true;
  allow_running_insecure_content_ = false;
  offscreen_ = false;
  navigate_on_drag_drop_ = false;
  autoplay_policy_ = blink::mojom::AutoplayPolicy::kNoUserGestureRequired;
  default_font_family_.clear();
  default_font_size_.reset();
  default_monospace_font_size_.reset();
  minimum_font_size_.reset();
  default_encoding_.reset();
  is_webview_ = false;
  custom_args_.clear();
  custom_switches_.clear();
  enable_blink_features_.reset();
  disable_blink_features_.reset();
  disable_popups_ = false;
  disable_dialogs_ = false;
  safe_dialogs_ = false;
  safe_dialogs_message_.reset();
  ignore_menu_shortcuts_ = false;
  background_color_.reset();
  image_animation_policy_ = blink::mojom::ImageAnimationPolicy::kAnimate;
  preload_path_.reset();
  v8_cache_options_ = blink::mojom::V8CacheOptions::kDefault;
  spellcheck_ = true;
}

// Replaces the settings instead of adding to them: after {webgl: false}, a second call with {}
// puts webgl_ back to true.
void WebContentsPreferences::Merge(v8::Isolate* isolate,
                                   v8::Local<v8::Object> options) {
  Reset();
  const OptionReader read(isolate, options);
  read.Bool("plugins", &plugins_);
  read.Bool("experimentalFeatures", &experimental_features_);
  read.Bool("nodeIntegration", &node_integration_);
  read.Bool("nodeIntegrationInSubFrames", &node_integration_in_sub_frames_);
  read.Bool("nodeIntegrationInWorker", &node_integration_in_worker_);
  read.Bool("disableHtmlFullscreenWindowResize",
            &disable_html_fullscreen_window_resize_);
  read.Bool("webviewTag", &webview_tag_);
  sandbox_ = read.OptionalBool("sandbox");
  read.Bool("contextIsolation", &context_isolation_);
  read.Bool("javascript", &javascript_);
  read.Bool("images", &images_);
  read.Bool("textAreasAreResizable", &text_areas_are_resizable_);
  read.Bool("webgl", &webgl_);
  read.Bool("enableWebSQL", &enable_websql_);
  read.Bool("enablePreferredSizeMode", &enable_preferred_size_mode_);
  // Has to be read before allowRunningInsecureContent, whose default is computed from it.
  // {webSecurity: false} alone makes that setting true, while adding allowRunningInsecureContent:
  // false keeps it false.
  read.Bool("webSecurity", &web_security_);
  // Turning web security off lets insecure content run too, unless the
  // page says otherwise.
  allow_running_insecure_content_ =
      read.OptionalBool("allowRunningInsecureContent")
          .value_or(!web_security_);
  read.Bool("offscreen", &offscreen_);
  read.Bool("navigateOnDragDrop", &navigate_on_drag_drop_);
  read.Enum("autoplayPolicy", kAutoplayPolicies, &autoplay_policy_);
  read.StringMap("defaultFontFamily", &default_font_family_);
  read.Int("defaultFontSize", &default_font_size_);
  read.Int("defaultMonospaceFontSize", &default_monospace_font_size_);
  read.Int("minimumFontSize", &minimum_font_size_);
  read.String("defaultEncoding", &default_encoding_);
  read.StringList("additionalArguments", &custom_args_);
  read.StringList("commandLineSwitches", &custom_switches_);
  read.Bool("disablePopups", &disable_popups_);
  read.Bool("disableDialogs", &disable_dialogs_);
  read.Bool("safeDialogs", &safe_dialogs_);
  if (read.OptionalBool("transparent").value_or(false))
    background_color_ = SK_ColorTRANSPARENT;
  // Read after "transparent", so when a page gives both, the parsed color replaces the transparent
  // one.
  std::string color;
  if (read.String("backgroundColor", &color))
    background_color_ = ParseCSSColor(color);
  read.String("safeDialogsMessage", &safe_dialogs_message_);
  read.Bool("ignoreMenuShortcuts", &ignore_menu_shortcuts_);
  read.String("enableBlinkFeatures", &enable_blink_features_);
  read.String("disableBlinkFeatures", &disable_blink_features_);
  // A relative path is logged and otherwise treated as if no preload had been given; the remaining
  // options are still read.
  std::string preload;
  if (read.String("preload", &preload)) {
    base::FilePath path(preload);
    if (path.IsAbsolute())
      preload_path_ = path;
    else
      LOG(ERROR) << "preload script must have absolute path.";
  }
  std::string type;
  if (read.String("type", &type))
    is_webview_ = type == "webview";
  read.Enum("v8CacheOptions", kV8CacheOptions, &v8_cache_options_);
  read.Bool("spellcheck", &spellcheck_);
  // Comes last because the snapshot copies the fields, including the derived sandbox state.
  StoreLastWebPreferences();
}

// An explicit sandbox option wins over everything. Without one, Node in the page or in its workers
// turns the sandbox off: {nodeIntegration: true} gives false, and adding sandbox: true gives true.
// Node in sub-frames has no influence here.
bool WebContentsPreferences::IsSandboxed() const {
  if (sandbox_)
    return *sandbox_;
  return !node_integration_ && !node_integration_in_worker_;
}

// Adds this page's switches to the command line of a renderer about to start. Settings without a
// switch here, such as images or fonts, travel through OverrideWebkitPrefs instead.
void WebContentsPreferences::AppendCommandLineSwitches(
    base::CommandLine* command_line,
    bool is_subframe) {
  if (experimental_features_)
    command_line->AppendSwitch("enable-experimental-web-platform-features");
  // A sub-frame renderer of a Node page runs without Node unless the page
  // asked for it there too, so it keeps the sandbox.
  if ((is_subframe && !node_integration_in_sub_frames_) || IsSandboxed()) {
    command_line->AppendSwitch("enable-sandbox");
  } else if (!command_line->HasSwitch("enable-sandbox")) {
    // Reached only if the command line does not already carry enable-sandbox, which takes
    // precedence over the page's settings. The two switches go together because Chromium does not
    // allow the zygote to be disabled while the sandbox is on.
    command_line->AppendSwitch("no-sandbox");
    command_line->AppendSwitch("no-zygote");
  }
  // Appended as plain arguments, so HasSwitch on this object does not see them even if they start
  // with dashes. Empty strings are skipped, as they would become empty arguments.
  for (const std::string& arg : custom_args_) {
    if (!arg.empty())
      command_line->AppendArg(arg);
  }
  // Each entry is used whole as a switch name, with no value.
  for (const std::string& name : custom_switches_) {
    if (!name.empty())
      command_line->AppendSwitch(name);
  }
  if (enable_blink_features_) {
    command_line->AppendSwitchASCII("enable-blink-features",
                                    *enable_blink_features_);
  }
  if (disable_blink_features_) {
    command_line->AppendSwitchASCII("disable-blink-features",
                                    *disable_blink_features_);
  }
  if (node_integration_in_worker_)
    command_line->AppendSwitch("node-integration-in-worker");
  // Makes the snapshot describe the settings this renderer is started with.
  StoreLastWebPreferences();
}

// Decides whether two pages may live in one renderer process. Node in either page or its
// sub-frames rules it out, even when both pages have identical settings.
bool WebContentsPreferences::CanShareRendererWith(
    const WebContentsPreferences& other) const {
  if (node_integration_ || other.node_integration_ ||
      node_integration_in_sub_frames_ || other.node_integration_in_sub_frames_)
    return false;
  // Compares the effective sandbox state, not the option: a page with {} and one with {sandbox:
  // true} can share, while {sandbox: false} cannot join them. Argument and switch lists must match
  // in order as well. Settings left out, such as images or fonts, do not keep pages apart.
  return IsSandboxed() == other.IsSandboxed() &&
         node_integration_in_worker_ == other.node_integration_in_worker_ &&
         context_isolation_ == other.context_isolation_ &&
         preload_path_ == other.preload_path_ &&
         javascript_ == other.javascript_ &&
         webview_tag_ == other.webview_tag_ &&
         web_security_ == other.web_security_ &&
         allow_running_insecure_content_ ==
             other.allow_running_insecure_content_ &&
         enable_websql_ == other.enable_websql_ && plugins_ == other.plugins_ &&
         experimental_features_ == other.experimental_features_ &&
         offscreen_ == other.offscreen_ && is_webview_ == other.is_webview_ &&
         custom_args_ == other.custom_args_ &&
         custom_switches_ == other.custom_switches_ &&
         enable_blink_features_ == other.enable_blink_features_ &&
         disable_blink_features_ == other.disable_blink_features_ &&
         v8_cache_options_ == other.v8_cache_options_;
}

// True when AppendCommandLineSwitches would add nothing beyond enable-sandbox, so a new switch
// there needs a matching test here. The Node settings are tested separately because an explicit
// sandbox: true can be combined with them.
bool WebContentsPreferences::RunsInPlainRenderer() const {
  return IsSandboxed() && !node_integration_ &&
         !node_integration_in_sub_frames_ && !node_integration_in_worker_ &&
         !experimental_features_ && custom_args_.empty() &&
         custom_switches_.empty() && !enable_blink_features_ &&
         !disable_blink_features_;
}

// Writes the page's settings over the values already in *prefs. Plain fields are written
// unconditionally, defaults included; optional ones are written if the page set them.
void WebContentsPreferences::OverrideWebkitPrefs(
    blink::web_pref::WebPreferences* prefs) const {
  prefs->javascript_enabled = javascript_;
  prefs->images_enabled = images_;
  prefs->animation_policy = image_animation_policy_;
  prefs->text_areas_are_resizable = text_areas_are_resizable_;
  prefs->autoplay_policy = autoplay_policy_;
  // One option controls both WebGL versions.
  prefs->webgl1_enabled = webgl_;
  prefs->webgl2_enabled = webgl_;
  prefs->web_security_enabled = web_security_;
  prefs->allow_running_insecure_content = allow_running_insecure_content_;
  // Each family replaces only the common script's entry of its map.
  const std::pair<const char*, blink::web_pref::ScriptFontFamilyMap*>
      font_maps[] = {
          {"standard", &prefs->standard_font_family_map},
          {"serif", &prefs->serif_font_family_map},
          {"sansSerif", &prefs->sans_serif_font_family_map},
          {"monospace", &prefs->fixed_font_family_map},
          {"cursive", &prefs->cursive_font_family_map},
          {"fantasy", &prefs->fantasy_font_family_map},
          {"math", &prefs->math_font_family_map},
      };
  // A family name that is not in the table is ignored. With {serif: "A"} just the serif map
  // changes, and its entries for other scripts stay as they were.
  for (const auto& [name, map] : font_maps) {
    auto it = default_font_family_.find(name);
    if (it != default_font_family_.end())
      (*map)["Zyyy"] = it->second;
  }
  // An unset size keeps the value the caller put in *prefs, so no default number is needed here.
  if (default_font_size_)
    prefs->default_font_size = *default_font_size_;
  if (default_monospace_font_size_)
    prefs->default_fixed_font_size = *default_monospace_font_size_;
  if (minimum_font_size_)
    prefs->minimum_font_size = *minimum_font_size_;
  if (default_encoding_)
    prefs->default_encoding = *default_encoding_;
  prefs->context_isolation = context_isolation_;
  prefs->is_webview = is_webview_;
  // Pages have no embedder to be hidden in yet.
  prefs->hidden_page = false;
  prefs->offscreen = offscreen_;
  prefs->node_integration = node_integration_;
  prefs->node_integration_in_worker = node_integration_in_worker_;
  prefs->node_integration_in_sub_frames = node_integration_in_sub_frames_;
  prefs->spellcheck = spellcheck_;
  prefs->enable_plugins = plugins_;
  prefs->enable_websql = enable_websql_;
  prefs->webview_tag = webview_tag_;
  prefs->v8_cache_options = v8_cache_options_;
}

// Returns false for an unknown name and keeps the current policy. The change reaches Blink the
// next time OverrideWebkitPrefs runs, and a later Merge sets it back to animate.
bool WebContentsPreferences::SetImageAnimationPolicy(const std::string& name) {
  return LookUp(kImageAnimationPolicies, name, &image_animation_policy_);
}

// On false *message is left untouched, so the caller can prepare its own text beforehand.
bool WebContentsPreferences::GetSafeDialogsMessage(
    std::string* message) const {
  if (!safe_dialogs_message_)
    return false;
  *message = *safe_dialogs_message_;
  return true;
}

// False also covers a preload that Merge rejected for being relative; *path is then unchanged.
bool WebContentsPreferences::GetPreloadPath(base::FilePath* path) const {
  if (!preload_path_)
    return false;
  *path = *preload_path_;
  return true;
}

// Rebuilds the snapshot from scratch and swaps it in whole, so no stale key remains.
void WebContentsPreferences::StoreLastWebPreferences() {
  base::Value::Dict last;
  last.Set("nodeIntegration", node_integration_);
  last.Set("nodeIntegrationInSubFrames", node_integration_in_sub_frames_);
  // Stores the effective state, so a page that never set the option still reports a definite true
  // or false.
  last.Set("sandbox", IsSandboxed());
  last.Set("contextIsolation", context_isolation_);
  last.Set("javascript", javascript_);
  last.Set("enableWebSQL", enable_websql_);
  last.Set("webviewTag", webview_tag_);
  last.Set("disablePopups", disable_popups_);
  last.Set("webSecurity", web_security_);
  last.Set("allowRunningInsecureContent", allow_running_insecure_content_);
  last.Set("experimentalFeatures", experimental_features_);
  // An unset feature list is stored as text too, which keeps the key present in every snapshot.
  last.Set("enableBlinkFeatures", enable_blink_features_.value_or(""));
  last_web_preferences_ = std::move(last);
}

}  // namespace kestrune
