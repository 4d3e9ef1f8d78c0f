/*
 * Keeps one process-wide delegate pointer, which the constructor sets and the destructor clears.
 */
#include "ui/views/views_delegate.h"

#include "base/check.h"

namespace views {

namespace {

ViewsDelegate* g_views_delegate = nullptr;

}  // namespace

ViewsDelegate::ViewsDelegate() {
  DCHECK(!g_views_delegate) << "one views delegate at a time";
  g_views_delegate = this;
}

ViewsDelegate::~ViewsDelegate() {
  // Where DCHECKs are off, a later delegate may have taken the place; its registration stays.
  if (g_views_delegate == this)
    g_views_delegate = nullptr;
}

// static
ViewsDelegate* ViewsDelegate::GetInstance() {
  return g_views_delegate;
}

bool ViewsDelegate::WindowManagerProvidesTitleBar(bool maximized) {
  return false;
}

}  // namespace views
