#ifndef SHELL_BROWSER_UI_VIEWS_KESTRUNE_VIEWS_DELEGATE_H_
#define SHELL_BROWSER_UI_VIEWS_KESTRUNE_VIEWS_DELEGATE_H_

#include "ui/views/views_delegate.h"

namespace kestrune {

// The framework's answers to the views toolkit, for every widget; created
// when the browser's toolkit starts and destroyed last.
class KestruneViewsDelegate : public views::ViewsDelegate {
 public:
  KestruneViewsDelegate();
  KestruneViewsDelegate(const KestruneViewsDelegate&) = delete;
  KestruneViewsDelegate& operator=(const KestruneViewsDelegate&) = delete;
  ~KestruneViewsDelegate() override;

  // views::ViewsDelegate:
  void OnBeforeWidgetInit(views::Widget::InitParams* params) override;
  bool WindowManagerProvidesTitleBar(bool maximized) override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_KESTRUNE_VIEWS_DELEGATE_H_
