// The clipboard and the primary selection of the default GDK display,
// through GtkClipboard: GTK owns the selections and answers other
// applications from the main loop. Reads of a selection another X client
// owns go through X11SelectionReader, which waits without running the main
// loop; GTK's own waits, which spin a nested loop, serve only owners in
// this process (answered at once, without a loop) and Wayland.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include "base/containers/span.h"
#include "base/strings/utf_string_conversions.h"
#include "ui/base/clipboard/clipboard.h"
#include "ui/base/clipboard/x11_selection_reader.h"

namespace ui {

namespace {

// Targets that are about the selection, not formats of its contents.
constexpr std::string_view kMetaTargets[] = {
    "TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",
    "INSERT_PROPERTY", "INSERT_SELECTION"};

// The targets text goes by; the first ones carry UTF-8.
constexpr std::string_view kUTF8TextTargets[] = {
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8",
    "text/plain"};
constexpr std::string_view kOtherTextTargets[] = {"STRING", "TEXT",
                                                  "COMPOUND_TEXT"};

bool Contains(base::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool IsTextTarget(std::string_view name) {
  return Contains(kUTF8TextTargets, name) || Contains(kOtherTextTargets, name);
}

const char* SelectionName(ClipboardBuffer buffer) {
  return buffer == ClipboardBuffer::kSelection ? "PRIMARY" : "CLIPBOARD";
}

GdkAtom SelectionAtom(ClipboardBuffer buffer) {
  return buffer == ClipboardBuffer::kSelection ? GDK_SELECTION_PRIMARY
                                               : GDK_SELECTION_CLIPBOARD;
}

// Latin-1, as STRING is, to UTF-8.
std::string Latin1ToUTF8(const std::string& latin1) {
  std::string utf8;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

// What this process offers on one selection, alive until GTK tells us the
// selection went to someone else (or was replaced).
struct Offer {
  ClipboardContents contents;
};

void ServeOffer(GtkClipboard* clipboard,
                GtkSelectionData* selection_data,
                guint info,
                gpointer data) {
  const Offer* offer = static_cast<const Offer*>(data);
  if (info >= offer->contents.size())
    return;
  const auto& [format, bytes] = offer->contents[info];
  GdkAtom target = gtk_selection_data_get_target(selection_data);
  gchar* target_name = gdk_atom_name(target);
  const std::string_view name(target_name);
  if (format == kMimeTypeText && !Contains(kUTF8TextTargets, name)) {
    // GTK converts for the older text targets.
    gtk_selection_data_set_text(selection_data, bytes.data(),
                                static_cast<gint>(bytes.size()));
  } else {
    gtk_selection_data_set(selection_data, target, 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
  }
  g_free(target_name);
}

void DropOffer(GtkClipboard* clipboard, gpointer data) {
  delete static_cast<Offer*>(data);
}

class ClipboardGtk : public Clipboard {
 public:
  bool IsFormatAvailable(const std::string& format,
                         ClipboardBuffer buffer) const override {
    for (const std::string& target : Targets(buffer)) {
      if (format == kMimeTypeText ? IsTextTarget(target) : target == format)
        return true;
    }
    return false;
  }

  void ReadAvailableTypes(ClipboardBuffer buffer,
                          std::vector<std::u16string>* types) const override {
    types->clear();
    for (const std::string& target : Targets(buffer)) {
      if (Contains(kMetaTargets, target))
        continue;
      std::u16string type =
          base::UTF8ToUTF16(IsTextTarget(target) ? kMimeTypeText : target);
      if (std::find(types->begin(), types->end(), type) == types->end())
        types->push_back(std::move(type));
    }
  }

  void ReadData(const std::string& format,
                ClipboardBuffer buffer,
                std::string* result) const override {
    result->clear();
    if (format.empty())
      return;
    switch (OwnerOf(buffer)) {
      case Owner::kNone:
        return;
      case Owner::kOtherClient:
        ReadFromOtherClient(format, buffer, result);
        return;
      case Owner::kThisProcess:
        ReadThroughGtk(format, buffer, result);
        return;
    }
  }

  void Write(ClipboardBuffer buffer, ClipboardContents contents) override {
    GtkClipboard* clipboard = GetGtkClipboard(buffer);
    std::erase_if(contents, [](const auto& item) { return item.first.empty(); });
    if (!clipboard || contents.empty())
      return;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    for (size_t i = 0; i < contents.size(); ++i) {
      const std::string& format = contents[i].first;
      if (format == kMimeTypeText) {
        gtk_target_list_add_text_targets(list, i);
        gtk_target_list_add(list, gdk_atom_intern_static_string(kMimeTypeText),
                            0, i);
      } else {
        gtk_target_list_add(list, gdk_atom_intern(format.c_str(), FALSE), 0,
                            i);
      }
    }
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    auto* offer = new Offer{std::move(contents)};
    if (!gtk_clipboard_set_with_data(clipboard, targets, count, &ServeOffer,
                                     &DropOffer, offer)) {
      delete offer;
    }
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
  }

  void Clear(ClipboardBuffer buffer) override {
    GtkClipboard* clipboard = GetGtkClipboard(buffer);
    if (!clipboard)
      return;
    // Owning it (with nothing to offer) takes it from whoever has it;
    // clearing then lets it go, so that nobody owns it.
    static const GtkTargetEntry kNothing[1] = {};
    gtk_clipboard_set_with_data(clipboard, kNothing, 0, &ServeOffer,
                                &DropOffer, new Offer);
    gtk_clipboard_clear(clipboard);
  }

 private:
  enum class Owner { kNone, kThisProcess, kOtherClient };

  static GdkDisplay* Display() { return gdk_display_get_default(); }

  static GtkClipboard* GetGtkClipboard(ClipboardBuffer buffer) {
    GdkDisplay* display = Display();
    return display ? gtk_clipboard_get_for_display(display,
                                                   SelectionAtom(buffer))
                   : nullptr;
  }

  // Who answers for the buffer. Without a display nobody; on Wayland the
  // toolkit, which reads without X. GDK also knows other clients' windows
  // (it wraps the owners it is told of): only a window with a widget of
  // this process behind it is ours.
  static Owner OwnerOf(ClipboardBuffer buffer) {
    GdkDisplay* display = Display();
    if (!display)
      return Owner::kNone;
    if (!GDK_IS_X11_DISPLAY(display))
      return Owner::kThisProcess;
    GdkWindow* owner =
        gdk_selection_owner_get_for_display(display, SelectionAtom(buffer));
    gpointer widget = nullptr;
    if (owner)
      gdk_window_get_user_data(owner, &widget);
    return widget ? Owner::kThisProcess : Owner::kOtherClient;
  }

  X11SelectionReader* Reader() const {
    if (!reader_ && !reader_failed_) {
      reader_ = X11SelectionReader::Create(gdk_display_get_name(Display()));
      reader_failed_ = !reader_;
    }
    return reader_.get();
  }

  std::vector<std::string> Targets(ClipboardBuffer buffer) const {
    std::vector<std::string> targets;
    switch (OwnerOf(buffer)) {
      case Owner::kNone:
        break;
      case Owner::kOtherClient:
        if (X11SelectionReader* reader = Reader())
          reader->ReadTargets(SelectionName(buffer), &targets);
        break;
      case Owner::kThisProcess: {
        GdkAtom* atoms = nullptr;
        gint count = 0;
        if (gtk_clipboard_wait_for_targets(GetGtkClipboard(buffer), &atoms,
                                           &count)) {
          for (gint i = 0; i < count; ++i) {
            gchar* name = gdk_atom_name(atoms[i]);
            targets.emplace_back(name);
            g_free(name);
          }
          g_free(atoms);
        }
        break;
      }
    }
    return targets;
  }

  void ReadFromOtherClient(const std::string& format,
                           ClipboardBuffer buffer,
                           std::string* result) const {
    X11SelectionReader* reader = Reader();
    if (!reader)
      return;
    const char* selection = SelectionName(buffer);
    if (format != kMimeTypeText) {
      reader->Read(selection, format.c_str(), result);
      return;
    }
    for (std::string_view target : kUTF8TextTargets) {
      if (reader->Read(selection, std::string(target).c_str(), result))
        return;
    }
    if (reader->Read(selection, "STRING", result))
      *result = Latin1ToUTF8(*result);
  }

  static void ReadThroughGtk(const std::string& format,
                             ClipboardBuffer buffer,
                             std::string* result) {
    GtkClipboard* clipboard = GetGtkClipboard(buffer);
    if (format == kMimeTypeText) {
      if (gchar* text = gtk_clipboard_wait_for_text(clipboard)) {
        result->assign(text);
        g_free(text);
      }
      return;
    }
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(
        clipboard, gdk_atom_intern(format.c_str(), FALSE));
    if (!data)
      return;
    const gint length = gtk_selection_data_get_length(data);
    if (length > 0) {
      result->assign(
          reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
          length);
    }
    gtk_selection_data_free(data);
  }

  mutable std::unique_ptr<X11SelectionReader> reader_;
  mutable bool reader_failed_ = false;
};

}  // namespace

std::unique_ptr<Clipboard> CreatePlatformClipboard() {
  return std::make_unique<ClipboardGtk>();
}

}  // namespace ui
