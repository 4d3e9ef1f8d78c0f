#ifndef UI_BASE_MODELS_SIMPLE_MENU_MODEL_H_
#define UI_BASE_MODELS_SIMPLE_MENU_MODEL_H_

#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "ui/base/models/menu_model.h"

namespace ui {

// Answers the accelerator of a command.
class AcceleratorProvider {
 public:
  virtual bool GetAcceleratorForCommandId(int command_id,
                                          Accelerator* accelerator) const = 0;

 protected:
  virtual ~AcceleratorProvider() = default;
};

// A menu model that stores its items in a vector and asks a delegate for
// their state (checked, enabled, visible, accelerator) by command id each
// time. The model owns neither its delegate nor its submenus.
class SimpleMenuModel : public MenuModel {
 public:
  // The command id of separators.
  static constexpr int kSeparatorId = -1;

  class Delegate : public AcceleratorProvider {
   public:
    ~Delegate() override = default;

    virtual bool IsCommandIdChecked(int command_id) const;
    virtual bool IsCommandIdEnabled(int command_id) const;
    virtual bool IsCommandIdVisible(int command_id) const;
    virtual bool IsCommandIdAlerted(int command_id) const;
    virtual bool IsItemForCommandIdDynamic(int command_id) const;
    // Used for dynamic items only.
    virtual std::u16string GetLabelForCommandId(int command_id) const;
    virtual gfx::Image GetIconForCommandId(int command_id) const;
    virtual void ExecuteCommand(int command_id, int event_flags) = 0;
    virtual void OnMenuWillShow(SimpleMenuModel* source) {}
    virtual void MenuClosed(SimpleMenuModel* source) {}

    // AcceleratorProvider:
    bool GetAcceleratorForCommandId(int command_id,
                                    Accelerator* accelerator) const override;
  };

  explicit SimpleMenuModel(Delegate* delegate);
  SimpleMenuModel(const SimpleMenuModel&) = delete;
  SimpleMenuModel& operator=(const SimpleMenuModel&) = delete;
  ~SimpleMenuModel() override;

  // Building. Indexes may be at most the item count.
  void InsertItemAt(size_t index, int command_id, const std::u16string& label);
  void InsertCheckItemAt(size_t index,
                         int command_id,
                         const std::u16string& label);
  void InsertRadioItemAt(size_t index,
                         int command_id,
                         const std::u16string& label,
                         int group_id);
  void InsertSeparatorAt(size_t index);
  void InsertSubMenuAt(size_t index,
                       int command_id,
                       const std::u16string& label,
                       MenuModel* model);
  void AddItem(int command_id, const std::u16string& label);
  void AddSeparator();
  void AddSubMenu(int command_id,
                  const std::u16string& label,
                  MenuModel* model);
  void SetIcon(size_t index, const gfx::Image& icon);
  void Clear();

  Delegate* delegate() const { return delegate_; }

  // MenuModel:
  size_t GetItemCount() const override;
  ItemType GetTypeAt(size_t index) const override;
  int GetCommandIdAt(size_t index) const override;
  std::u16string GetLabelAt(size_t index) const override;
  bool IsItemDynamicAt(size_t index) const override;
  bool GetAcceleratorAt(size_t index, Accelerator* accelerator) const override;
  bool IsItemCheckedAt(size_t index) const override;
  int GetGroupIdAt(size_t index) const override;
  gfx::Image GetIconAt(size_t index) const override;
  bool IsEnabledAt(size_t index) const override;
  bool IsVisibleAt(size_t index) const override;
  MenuModel* GetSubmenuModelAt(size_t index) const override;
  void ActivatedAt(size_t index, int event_flags) override;
  // Tells the delegate at once.
  void MenuWillShow() override;
  // Tells the delegate from a posted task: presenters are still closing
  // when they call this, and the delegate may delete the menu.
  void MenuWillClose() override;

 private:
  struct Item {
    int command_id = 0;
    ItemType type = TYPE_COMMAND;
    std::u16string label;
    int group_id = -1;
    gfx::Image icon;
    MenuModel* submenu = nullptr;
  };

  void InsertItemAtImpl(size_t index, Item item);
  const Item& ItemAt(size_t index) const;
  void OnMenuClosed();

  Delegate* delegate_;
  std::vector<Item> items_;
  base::WeakPtrFactory<SimpleMenuModel> weak_factory_{this};
};

}  // namespace ui

#endif  // UI_BASE_MODELS_SIMPLE_MENU_MODEL_H_
