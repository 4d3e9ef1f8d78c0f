/*
 * Declares the script-visible Tray, which joins a gin wrapper, an event emitter and an observer of
 * the native icon in one object. Script creates it through New and reaches the private methods by
 * way of the object template, while the native side reaches it through the TrayIconObserver
 * overrides. The wrapper owns the C++ object and self_ refers back to the wrapper, so the pair
 * lives on until Destroy() breaks the cycle.
 */
#ifndef SHELL_BROWSER_API_KESTRUNE_API_TRAY_H_
#define SHELL_BROWSER_API_KESTRUNE_API_TRAY_H_

#include <memory>
#include <string>

#include "gin/arguments.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/ui/tray_icon.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/event_emitter.h"

namespace kestrune::api {

class Menu;

// An icon of the main script in the desktop's notification area. It keeps
// its own script object alive until destroy(), and its context menu while
// it is set.
class Tray : public gin::Wrappable<Tray>,
             public gin_helper::EventEmitterMixin<Tray>,
             public gin_helper::Constructible<Tray>,
             public gin_helper::CleanedUpAtExit,
             public TrayIconObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // Runs for the script's constructor call. Returns an empty handle with an exception pending when
  // the app is not ready or the image is missing or invalid.
  static gin::Handle<Tray> New(gin::Arguments* args);
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  static const char* GetClassName() { return "Tray"; }

  // The icon holds this object's address as its observer, so a copy would not be registered.
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // gin::Wrappable:
  const char* GetTypeName() override;

  // TrayIconObserver:
  void OnClicked(const gfx::Rect& bounds,
                 const gfx::Point& location,
                 int modifiers) override;
  void OnDoubleClicked(const gfx::Rect& bounds, int modifiers) override;
  void OnRightClicked(const gfx::Rect& bounds, int modifiers) override;
  void OnMiddleClicked(const gfx::Rect& bounds, int modifiers) override;
  void OnBalloonShow() override;
  void OnBalloonClicked() override;
  void OnBalloonClosed() override;
  void OnDrop() override;
  void OnDropFiles(const std::vector<std::string>& files) override;
  void OnDropText(const std::string& text) override;
  void OnDragEntered() override;
  void OnDragExited() override;
  void OnDragEnded() override;
  void OnMouseUp(const gfx::Point& location, int modifiers) override;
  void OnMouseDown(const gfx::Point& location, int modifiers) override;
  void OnMouseEntered(const gfx::Point& location, int modifiers) override;
  void OnMouseExited(const gfx::Point& location, int modifiers) override;
  void OnMouseMoved(const gfx::Point& location, int modifiers) override;

 private:
  // Private, so that instances come from New, which also creates the wrapper and sets self_.
  explicit Tray(v8::Isolate* isolate);
  ~Tray() override;

  // Throws "Tray is destroyed" (and is false) after destroy().
  bool CheckAlive(v8::Isolate* isolate);
  // The image conversion's Error on failure.
  static bool ReadImage(v8::Isolate* isolate, v8::Local<v8::Value> value,
                        gfx::Image* out);
  // Defined in the .cc file, so it can be instantiated only there.
  template <typename... Args>
  void EmitWithFlags(const char* name, int modifiers, Args&&... args);

  // Safe to repeat: the second call finds no icon and does nothing.
  void Destroy();
  bool IsDestroyed();
  void SetImage(v8::Isolate* isolate, v8::Local<v8::Value> image);
  void SetPressedImage(v8::Isolate* isolate, v8::Local<v8::Value> image);
  void SetToolTip(v8::Isolate* isolate, const std::string& tool_tip);
  // Only checks that the icon is alive; title and args are not used.
  void SetTitle(v8::Isolate* isolate, const std::string& title,
                gin::Arguments* args);
  std::string GetTitle(v8::Isolate* isolate);
  // The flag is not stored, and the getter below returns false whatever was set.
  void SetIgnoreDoubleClickEvents(v8::Isolate* isolate, bool ignore);
  bool GetIgnoreDoubleClickEvents(v8::Isolate* isolate);
  void DisplayBalloon(v8::Isolate* isolate, v8::Local<v8::Value> options);
  void RemoveBalloon(v8::Isolate* isolate);
  void Focus(v8::Isolate* isolate);
  void PopUpContextMenu(gin::Arguments* args);
  void CloseContextMenu(v8::Isolate* isolate);
  void SetContextMenu(v8::Isolate* isolate, v8::Local<v8::Value> menu);
  v8::Local<v8::Value> GetBounds(v8::Isolate* isolate);

  // Kept because the observer callbacks are given no isolate of their own.
  v8::Isolate* const isolate_;
  // Strong reference to this object's own wrapper; empty after Destroy().
  v8::Global<v8::Value> self_;
  // The Menu last passed to SetContextMenu, empty when null was passed.
  v8::Global<v8::Value> menu_;
  // Null means destroyed: CheckAlive and IsDestroyed test this pointer, and there is no separate
  // flag.
  std::unique_ptr<TrayIcon> tray_icon_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_TRAY_H_
