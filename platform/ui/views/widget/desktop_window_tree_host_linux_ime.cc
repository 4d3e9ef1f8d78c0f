// The window's input method (GTK's: the one the desktop chose, or GTK's
// own with its dead keys and compose sequences). Keys go through it
// first; what it composes and commits goes to the focused view. A key it
// types as itself (most keys, with the simple input method) stays an
// ordinary key event.

#include <gtk/gtk.h>

#include "ui/views/widget/desktop_window_tree_host_linux.h"

namespace views {

void DesktopWindowTreeHostLinux::CreateInputMethod() {
  im_context_ = gtk_im_multicontext_new();
  gtk_im_context_set_client_window(im_context_,
                                   gtk_widget_get_window(GTK_WIDGET(window_)));
  g_signal_connect(
      im_context_, "commit",
      G_CALLBACK(+[](GtkIMContext*, gchar* text, gpointer data) {
        auto* self = static_cast<DesktopWindowTreeHostLinux*>(data);
        if (self->im_filtering_)
          self->im_commit_ += text;
        else if (!self->destroyed_)
          self->widget_->OnImeCommit(text);
      }),
      this);
  g_signal_connect(im_context_, "preedit-start",
                   G_CALLBACK(+[](GtkIMContext*, gpointer data) {
                     static_cast<DesktopWindowTreeHostLinux*>(data)
                         ->im_composing_ = true;
                   }),
                   this);
  g_signal_connect(im_context_, "preedit-end",
                   G_CALLBACK(+[](GtkIMContext*, gpointer data) {
                     static_cast<DesktopWindowTreeHostLinux*>(data)
                         ->im_composing_ = false;
                   }),
                   this);
  g_signal_connect(
      im_context_, "preedit-changed",
      G_CALLBACK(+[](GtkIMContext*, gpointer data) {
        auto* self = static_cast<DesktopWindowTreeHostLinux*>(data);
        if (self->im_filtering_)
          self->im_preedit_changed_ = true;
        else
          self->SendPreedit();
      }),
      this);
}

void DesktopWindowTreeHostLinux::DestroyInputMethod() {
  if (!im_context_) return;
  g_signal_handlers_disconnect_by_data(im_context_, this);
  gtk_im_context_set_client_window(im_context_, nullptr);
  g_object_unref(im_context_);
  im_context_ = nullptr;
}

void DesktopWindowTreeHostLinux::InputMethodFocus(bool active) {
  if (!im_context_) return;
  if (active)
    gtk_im_context_focus_in(im_context_);
  else
    gtk_im_context_focus_out(im_context_);
}

void DesktopWindowTreeHostLinux::SendPreedit() {
  if (!im_context_ || destroyed_) return;
  gchar* text = nullptr;
  gtk_im_context_get_preedit_string(im_context_, &text, nullptr, nullptr);
  widget_->OnImeComposition(text ? text : "");
  g_free(text);
}

bool DesktopWindowTreeHostLinux::FilterKeyThroughInputMethod(GdkEventKey* key) {
  if (!im_context_) return false;
  const bool was_composing = im_composing_;
  im_filtering_ = true;
  im_commit_.clear();
  im_preedit_changed_ = false;
  const bool filtered = gtk_im_context_filter_keypress(im_context_, key);
  im_filtering_ = false;
  if (!filtered) return false;
  std::string commit = std::move(im_commit_);
  im_commit_.clear();
  if (key->type == GDK_KEY_PRESS && !was_composing && !im_composing_ &&
      !im_preedit_changed_) {
    // The key typed itself: its own key event types it.
    const gunichar c = gdk_keyval_to_unicode(key->keyval);
    gchar own[8] = {};
    if (c) g_unichar_to_utf8(c, own);
    if (commit.empty() || commit == own) return false;
  }
  if (destroyed_) return true;
  // Committed text takes the composition's place; without a commit, the
  // composition changed.
  if (!commit.empty())
    widget_->OnImeCommit(commit);
  else if (im_preedit_changed_)
    SendPreedit();
  return true;
}

}  // namespace views
