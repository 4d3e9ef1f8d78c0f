#ifndef SHELL_BROWSER_UI_KESTRUNE_MENU_MODEL_H_
#define SHELL_BROWSER_UI_KESTRUNE_MENU_MODEL_H_

#include <map>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/observer_list_types.h"
#include "ui/base/models/simple_menu_model.h"

namespace kestrune {

// The one menu model behind every native menu of the framework (pop-ups,
// window menu bars, exported menus, tray menus). Item state is never kept
// here: the delegate (a Menu) is asked for it by command id each time.
// Tool tips, roles and sublabels are kept by command id, so they survive
// moving an item and Clear().
class KestruneMenuModel : public ui::SimpleMenuModel {
 public:
  class Delegate : public ui::SimpleMenuModel::Delegate {
   public:
    ~Delegate() override = default;

    // Platform paths ask through this one, which never gives a role's
    // default accelerator.
    bool GetAcceleratorForCommandId(
        int command_id,
        ui::Accelerator* accelerator) const override;

    virtual bool GetAcceleratorForCommandIdWithParams(
        int command_id,
        bool use_default_accelerator,
        ui::Accelerator* accelerator) const = 0;
    virtual bool ShouldRegisterAcceleratorForCommandId(
        int command_id) const = 0;
    virtual bool ShouldCommandIdWorkWhenHidden(int command_id) const = 0;
    // Around a run of state queries of a shown menu's items.
    virtual void WillQueryItemStates() {}
    virtual void DidQueryItemStates() {}
  };

  class Observer : public base::CheckedObserver {
   public:
    ~Observer() override = default;

    virtual void OnMenuWillShow() {}
    virtual void OnMenuWillClose() {}
  };

  explicit KestruneMenuModel(Delegate* delegate);
  KestruneMenuModel(const KestruneMenuModel&) = delete;
  KestruneMenuModel& operator=(const KestruneMenuModel&) = delete;
  ~KestruneMenuModel() override;

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  void SetToolTip(size_t index, const std::u16string& text);
  std::u16string GetToolTipAt(size_t index) const;
  void SetRole(size_t index, const std::u16string& role);
  void SetSublabel(size_t index, const std::u16string& text);
  std::u16string GetSublabelAt(size_t index) const;

  // False without a delegate.
  bool GetAcceleratorAtWithParams(size_t index,
                                  bool use_default_accelerator,
                                  ui::Accelerator* accelerator) const;
  // True without a delegate.
  bool ShouldRegisterAcceleratorAt(size_t index) const;
  bool WorksWhenHiddenAt(size_t index) const;

  // Every submenu of the framework is a KestruneMenuModel.
  KestruneMenuModel* GetSubmenuModelAt(size_t index) const override;

  // ui::SimpleMenuModel:
  std::u16string GetSecondaryLabelAt(size_t index) const override;
  void MenuWillShow() override;
  void MenuWillClose() override;
  void WillQueryItemStates() override;
  void DidQueryItemStates() override;

  base::WeakPtr<KestruneMenuModel> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  static std::u16string Lookup(const std::map<int, std::u16string>& map,
                               int command_id);

  Delegate* delegate_;
  std::map<int, std::u16string> tool_tips_;
  // Kept for the platforms that read it; nothing here does.
  std::map<int, std::u16string> roles_;
  std::map<int, std::u16string> sublabels_;
  base::ObserverList<Observer> observers_;
  base::WeakPtrFactory<KestruneMenuModel> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_KESTRUNE_MENU_MODEL_H_
