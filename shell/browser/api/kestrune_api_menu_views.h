#ifndef SHELL_BROWSER_API_KESTRUNE_API_MENU_VIEWS_H_
#define SHELL_BROWSER_API_KESTRUNE_API_MENU_VIEWS_H_

#include <map>
#include <memory>

#include "base/memory/weak_ptr.h"
#include "shell/browser/api/kestrune_api_menu.h"

namespace views {
class MenuRunner;
}

namespace kestrune::api {

// Menu on the views toolkit: pop-ups are context menus over a window, one
// at a time per window (keyed by the window's id); another pop-up over the
// same window replaces the one shown there.
class MenuViews : public Menu {
 public:
  explicit MenuViews(gin::Arguments* args);
  ~MenuViews() override;

 protected:
  void PopupAt(BaseWindow* window,
               int x,
               int y,
               int positioning_item,
               ui::MenuSourceType source_type,
               base::OnceClosure callback) override;
  void ClosePopupAt(int32_t window_id) override;

 private:
  void OnClosed(int32_t window_id,
                const std::shared_ptr<base::OnceClosure>& callback);

  std::map<int32_t, std::unique_ptr<views::MenuRunner>> menu_runners_;
  base::WeakPtrFactory<MenuViews> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_MENU_VIEWS_H_
