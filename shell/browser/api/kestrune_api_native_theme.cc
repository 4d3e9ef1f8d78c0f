/*
 * Exposes the toolkit's theme state to script and lets script force a dark or light source. Reads
 * go to the native UI theme, while a forced source is written to both the UI and the web theme. A
 * change in the UI theme is passed on as an "updated" event from a posted task, and changes that
 * arrive before that task runs are merged into it. The converter at the end maps theme sources to
 * and from their script names.
 */
#include "shell/browser/api/kestrune_api_native_theme.h"

#include "base/functional/bind.h"
#include "content/public/browser/browser_thread.h"
#include "gin/object_template_builder.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

gin::WrapperInfo NativeTheme::kWrapperInfo = {gin::kEmbedderNativeGin};

// Only the UI theme is observed. The web theme is kept for writing, so a change reported by it
// alone emits nothing.
NativeTheme::NativeTheme(ui::NativeTheme* ui_theme, ui::NativeTheme* web_theme)
    : ui_theme_(ui_theme), web_theme_(web_theme) {
  ui_theme_->AddObserver(this);
}

NativeTheme::~NativeTheme() {
  // The theme is shared and can outlive this object, so it must not keep a pointer to it.
  ui_theme_->RemoveObserver(this);
}

// static
gin::Handle<NativeTheme> NativeTheme::Create(v8::Isolate* isolate) {
  return gin::CreateHandle(
      isolate, new NativeTheme(ui::NativeTheme::GetInstanceForNativeUi(),
                               ui::NativeTheme::GetInstanceForWeb()));
}

// With two changes in a row, the first finds the flag false, sets it and posts the task; the
// second finds it true and returns, so listeners hear one "updated". The weak pointer turns the
// task into nothing if this object is gone by then.
void NativeTheme::OnNativeThemeUpdated(ui::NativeTheme* theme) {
  // Mends a doubled "updated": a change while one is still to be emitted
  // (a source forced right after the desktop's answers came at start-up)
  // is told by that one, since listeners read the state when it runs.
  if (update_pending_.exchange(true))
    return;
  // Listeners run after the notification has returned, whoever sent it.
  content::GetUIThreadTaskRunner({})->PostTask(
      FROM_HERE, base::BindOnce(&NativeTheme::EmitUpdated,
                                weak_factory_.GetWeakPtr()));
}

void NativeTheme::EmitUpdated() {
  // Cleared before emitting, so a change that a listener makes itself posts a new event. Cleared
  // afterwards, that change would be lost.
  update_pending_ = false;
  Emit("updated");
}

// The first call may notify at once, before the web theme has changed. Because the event is
// emitted from a later task, listeners still find both themes set.
void NativeTheme::SetThemeSource(ui::NativeTheme::ThemeSource source) {
  ui_theme_->set_theme_source(source);
  web_theme_->set_theme_source(source);
}

ui::NativeTheme::ThemeSource NativeTheme::GetThemeSource() const {
  return ui_theme_->theme_source();
}

bool NativeTheme::ShouldUseDarkColors() {
  return ui_theme_->ShouldUseDarkColors();
}

bool NativeTheme::ShouldUseHighContrastColors() {
  // Any stated contrast preference counts, not one particular value.
  return ui_theme_->GetPreferredContrast() !=
         ui::NativeTheme::PreferredContrast::kNoPreference;
}

bool NativeTheme::ShouldUseInvertedColorScheme() {
  return ui_theme_->GetPlatformHighContrastColorScheme() ==
         ui::NativeTheme::PlatformHighContrastColorScheme::kDark;
}

bool NativeTheme::InForcedColorsMode() {
  return ui_theme_->InForcedColorsMode();
}

gin::ObjectTemplateBuilder NativeTheme::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  // Starts from the mixin's builder so that the object also has the event emitter's methods. Apart
  // from `themeSource`, the properties have no setter and are read from the theme at each access.
  return gin_helper::EventEmitterMixin<NativeTheme>::GetObjectTemplateBuilder(
             isolate)
      .SetProperty("shouldUseDarkColors", &NativeTheme::ShouldUseDarkColors)
      .SetProperty("themeSource", &NativeTheme::GetThemeSource,
                   &NativeTheme::SetThemeSource)
      .SetProperty("shouldUseHighContrastColors",
                   &NativeTheme::ShouldUseHighContrastColors)
      .SetProperty("shouldUseInvertedColorScheme",
                   &NativeTheme::ShouldUseInvertedColorScheme)
      .SetProperty("inForcedColorsMode", &NativeTheme::InForcedColorsMode);
}

const char* NativeTheme::GetTypeName() {
  return "NativeTheme";
}

}  // namespace kestrune::api

namespace gin {

namespace {

// Has to stay sorted by name; the assertion below stops the build if an entry is added out of
// order. A new source also needs a case in ToV8(), or script would read it back as "system".
constexpr kestrune::EnumNameEntry<ui::NativeTheme::ThemeSource>
    kThemeSources[] = {
        {"dark", ui::NativeTheme::kForcedDark},
        {"light", ui::NativeTheme::kForcedLight},
        {"system", ui::NativeTheme::kSystem},
};
static_assert(kestrune::IsSortedEnumTable(kThemeSources));

}  // namespace

v8::Local<v8::Value> Converter<ui::NativeTheme::ThemeSource>::ToV8(
    v8::Isolate* isolate,
    const ui::NativeTheme::ThemeSource& val) {
  // The default covers kSystem and any value without a case, so script gets one of three names.
  switch (val) {
    case ui::NativeTheme::kForcedLight:
      return StringToV8(isolate, "light");
    case ui::NativeTheme::kForcedDark:
      return StringToV8(isolate, "dark");
    default:
      return StringToV8(isolate, "system");
  }
}

bool Converter<ui::NativeTheme::ThemeSource>::FromV8(
    v8::Isolate* isolate,
    v8::Local<v8::Value> val,
    ui::NativeTheme::ThemeSource* out) {
  return kestrune::ConvertEnumFromStringWithLookup(isolate, val, kThemeSources,
                                                   out);
}

}  // namespace gin

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  // The object is created when the module loads and observes the theme from then on, whether or
  // not script listens for "updated".
  dict.Set("nativeTheme", kestrune::api::NativeTheme::Create(isolate));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_native_theme, Initialize)
