#ifndef SHELL_BROWSER_API_KESTRUNE_API_MENU_H_
#define SHELL_BROWSER_API_KESTRUNE_API_MENU_H_

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "gin/arguments.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "ui/base/ui_base_types.h"
#include "ui/gfx/image/image.h"

namespace kestrune::api {

class BaseWindow;

// The native half of the Menu class: it owns the menu's model and answers
// the model's questions by calling fixed-name methods of its own
// JavaScript object ("_isCommandIdChecked", "_executeCommand"...), which
// the menu module's script implements from its MenuItems. The platform's
// subclass (MenuViews) shows pop-ups. UI thread only.
class Menu : public gin::Wrappable<Menu>,
             public gin_helper::EventEmitterMixin<Menu>,
             public gin_helper::Constructible<Menu>,
             public gin_helper::Pinnable<Menu>,
             public KestruneMenuModel::Delegate,
             private KestruneMenuModel::Observer {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The constructor's native half: makes the platform's Menu and calls the
  // new object's "_init".
  static gin::Handle<Menu> New(gin::Arguments* args);
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  static const char* GetClassName() { return "Menu"; }

  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  KestruneMenuModel* model() const { return model_.get(); }

  // gin::Wrappable:
  const char* GetTypeName() override;

  // A closure that runs `callback` and keeps this menu's JavaScript object
  // alive until it has run (or is dropped). Does nothing when the object
  // is gone.
  base::OnceClosure BindSelfToClosure(base::OnceClosure callback);

 protected:
  explicit Menu(gin::Arguments* args);
  ~Menu() override;

  v8::Isolate* isolate() const { return isolate_; }

  virtual void PopupAt(BaseWindow* window,
                       int x,
                       int y,
                       int positioning_item,
                       ui::MenuSourceType source_type,
                       base::OnceClosure callback) = 0;
  virtual void ClosePopupAt(int32_t window_id) = 0;
  virtual std::u16string GetAcceleratorTextAt(int index) const;

  // KestruneMenuModel::Delegate:
  bool IsCommandIdChecked(int command_id) const override;
  bool IsCommandIdEnabled(int command_id) const override;
  bool IsCommandIdVisible(int command_id) const override;
  bool ShouldCommandIdWorkWhenHidden(int command_id) const override;
  bool GetAcceleratorForCommandIdWithParams(
      int command_id,
      bool use_default_accelerator,
      ui::Accelerator* accelerator) const override;
  bool ShouldRegisterAcceleratorForCommandId(int command_id) const override;
  void ExecuteCommand(int command_id, int event_flags) override;
  void OnMenuWillShow(ui::SimpleMenuModel* source) override;
  void WillQueryItemStates() override;
  void DidQueryItemStates() override;

  // KestruneMenuModel::Observer:
  void OnMenuWillClose() override;
  void OnMenuWillShow() override;

 private:
  // Runs `fn` with this menu's JavaScript object, inside that object's
  // context; false, running nothing, once the object is gone.
  template <typename F>
  bool InSelfContext(F fn) const;
  // Calls `method` of this menu's JavaScript object; the answer's
  // truthiness, false without an object or when it threw.
  bool AskBool(const char* method, int command_id) const;
  // The state bits of `command_id` taken for the current run of state
  // queries; none outside a run or for an item the script did not list.
  std::optional<int> SnapshotStateOf(int command_id) const;

  void InsertItemAt(int index, int command_id, const std::u16string& label);
  void InsertCheckItemAt(int index,
                         int command_id,
                         const std::u16string& label);
  void InsertRadioItemAt(int index,
                         int command_id,
                         const std::u16string& label,
                         int group_id);
  void InsertSeparatorAt(int index);
  void InsertSubMenuAt(int index,
                       int command_id,
                       const std::u16string& label,
                       Menu* menu);
  void SetIcon(int index, const gfx::Image& image);
  void SetSublabel(int index, const std::u16string& sublabel);
  void SetToolTip(int index, const std::u16string& tool_tip);
  void SetRole(int index, const std::u16string& role);
  void Clear();
  int GetIndexOfCommandId(int command_id) const;
  int GetItemCount() const;
  int GetCommandIdAt(int index) const;
  std::u16string GetLabelAt(int index) const;
  std::u16string GetSublabelAt(int index) const;
  std::u16string GetToolTipAt(int index) const;
  bool IsItemCheckedAt(int index) const;
  bool IsEnabledAt(int index) const;
  bool WorksWhenHiddenAt(int index) const;
  bool IsVisibleAt(int index) const;
  // The index arguments come from the menu module's script, which passes
  // only valid ones; anything else is refused here rather than trusted.
  bool ValidIndex(int index) const;
  bool ValidInsertIndex(int index) const;
  // The most menus on one path from a top menu down to this one, this one
  // included; `submenu` is set when it is among them.
  int LevelsAbove(const Menu* submenu, bool* found_submenu) const;

  v8::Isolate* const isolate_;
  std::unique_ptr<KestruneMenuModel> model_;
  // The objects of the submenus inserted, which own the models this
  // menu's model points to.
  std::vector<v8::Global<v8::Object>> submenus_;
  bool release_submenus_when_closed_ = false;
  // A run of state queries asks the script once for every item's state
  // rather than once per item and question; runs may nest.
  int state_query_runs_ = 0;
  std::unordered_map<int, int> state_snapshot_;
  // The menus this one is a submenu of, each once however many of its
  // items point here.
  std::unordered_map<const Menu*, base::WeakPtr<Menu>> parents_;
  base::WeakPtrFactory<Menu> menu_weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_MENU_H_
