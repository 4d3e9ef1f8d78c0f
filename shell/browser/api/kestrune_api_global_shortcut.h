#ifndef SHELL_BROWSER_API_KESTRUNE_API_GLOBAL_SHORTCUT_H_
#define SHELL_BROWSER_API_KESTRUNE_API_GLOBAL_SHORTCUT_H_

#include <map>
#include <vector>

#include "base/functional/callback.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "ui/base/accelerators/accelerator.h"
#include "ui/base/accelerators/global_shortcut_listener.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune::api {

// The `globalShortcut` module (binding "kestrune_browser_global_shortcut"):
// system-wide accelerators, each with the function to call when it is
// pressed. An accelerator is in the map exactly while this object holds it
// with the process's shortcut listener.
class GlobalShortcut : public gin::Wrappable<GlobalShortcut>,
                       public ui::GlobalShortcutListener::Observer {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<GlobalShortcut> Create(v8::Isolate* isolate);

  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  explicit GlobalShortcut(ui::GlobalShortcutListener* listener);
  ~GlobalShortcut() override;

  // ui::GlobalShortcutListener::Observer:
  void OnKeyPressed(const ui::Accelerator& accelerator) override;

  bool RegisterAll(gin::Arguments* args,
                   const std::vector<ui::Accelerator>& accelerators,
                   const base::RepeatingClosure& callback);
  bool Register(gin::Arguments* args,
                const ui::Accelerator& accelerator,
                const base::RepeatingClosure& callback);
  bool IsRegistered(const ui::Accelerator& accelerator);
  void Unregister(gin::Arguments* args,
                  const ui::Accelerator& accelerator);
  void UnregisterAll(gin::Arguments* args);

  // Throws and gives false before the application is ready.
  bool CheckReady(gin::Arguments* args);
  bool Add(const ui::Accelerator& accelerator,
           const base::RepeatingClosure& callback);
  void Remove(const ui::Accelerator& accelerator);

  ui::GlobalShortcutListener* const listener_;
  std::map<ui::Accelerator, base::RepeatingClosure> accelerator_callback_map_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_GLOBAL_SHORTCUT_H_
