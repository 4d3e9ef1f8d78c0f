// The colour chooser of a page's colour input: GTK's colour chooser
// dialog, modal to the page's window, starting from the input's colour.

#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "base/functional/callback.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/gtk_util.h"

namespace kestrune::api {

namespace {

// Carries what the response handler needs across the time the dialog is open. The parent is held
// weakly because the window can close while the user is still choosing.
struct ColorRequest {
  base::OnceCallback<void(std::optional<uint32_t>)> done;
  base::WeakPtr<NativeWindow> parent;
};

// Takes back ownership of the request, so it is freed when this returns. Any response other than
// OK, closing the dialog included, leaves `chosen` empty.
void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ColorRequest> request(static_cast<ColorRequest*>(data));
  std::optional<uint32_t> chosen;
  if (response == GTK_RESPONSE_OK) {
    GdkRGBA rgba;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    auto channel = [](double v) {
      // Rounding rather than truncating lets a colour that went in as n / 255.0 come back as n. A
      // channel of 0.5 gives 127.5, which becomes 128.
      return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    // Packs the channels as 0xRRGGBB: red 1.0, green 0.5 and blue 0 give 0xFF8000.
    chosen = channel(rgba.red) << 16 | channel(rgba.green) << 8 | channel(rgba.blue);
  }
  if (request->parent) request->parent->SetEnabled(true);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Runs last, when the window is usable again and the dialog is gone.
  std::move(request->done).Run(chosen);
}

}  // namespace

void WebContents::OpenColorChooser(
    content::RenderFrameHost* frame, uint32_t color,
    base::OnceCallback<void(std::optional<uint32_t>)> done) {
  NativeWindow* parent = owner_window();
  // Without a window to show it for, the request is answered as cancelled.
  if (!parent) {
    std::move(done).Run(std::nullopt);
    return;
  }
  GtkWidget* dialog = gtk_color_chooser_dialog_new("Select a colour", nullptr);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
  GdkRGBA rgba = {((color >> 16) & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0,
                  (color & 0xff) / 255.0, 1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
  gtk_util::SetTransientFor(dialog, parent->GetNativeWindow());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  parent->SetEnabled(false);
  auto* request = new ColorRequest{std::move(done), parent->GetWeakPtr()};
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), request);
  gtk_widget_show_all(dialog);
}

}  // namespace kestrune::api
