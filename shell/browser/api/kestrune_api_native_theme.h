#ifndef SHELL_BROWSER_API_KESTRUNE_API_NATIVE_THEME_H_
#define SHELL_BROWSER_API_KESTRUNE_API_NATIVE_THEME_H_

#include <atomic>

#include "base/memory/weak_ptr.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "ui/native_theme/native_theme.h"
#include "v8.h"

namespace kestrune::api {

// The `nativeTheme` object: the desktop's colour preferences and the
// application's choice of light or dark colours, applied to the native
// interface theme and the web theme alike.
class NativeTheme : public gin::Wrappable<NativeTheme>,
                    public gin_helper::EventEmitterMixin<NativeTheme>,
                    public ui::NativeTheme::Observer {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<NativeTheme> Create(v8::Isolate* isolate);

  NativeTheme(const NativeTheme&) = delete;
  NativeTheme& operator=(const NativeTheme&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 protected:
  NativeTheme(ui::NativeTheme* ui_theme, ui::NativeTheme* web_theme);
  ~NativeTheme() override;

  // ui::NativeTheme::Observer:
  void OnNativeThemeUpdated(ui::NativeTheme* theme) override;

 private:
  void EmitUpdated();

  void SetThemeSource(ui::NativeTheme::ThemeSource source);
  ui::NativeTheme::ThemeSource GetThemeSource() const;
  bool ShouldUseDarkColors();
  bool ShouldUseHighContrastColors();
  bool ShouldUseInvertedColorScheme();
  bool InForcedColorsMode();

  ui::NativeTheme* const ui_theme_;
  ui::NativeTheme* const web_theme_;
  // Set from a notification until its "updated" has been emitted.
  std::atomic<bool> update_pending_{false};
  base::WeakPtrFactory<NativeTheme> weak_factory_{this};
};

}  // namespace kestrune::api

namespace gin {

template <>
struct Converter<ui::NativeTheme::ThemeSource> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const ui::NativeTheme::ThemeSource& val);
  // Only "system", "dark" and "light", exactly.
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     ui::NativeTheme::ThemeSource* out);
};

}  // namespace gin

#endif  // SHELL_BROWSER_API_KESTRUNE_API_NATIVE_THEME_H_
