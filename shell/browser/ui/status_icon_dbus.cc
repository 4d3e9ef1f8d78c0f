/*
 * Puts a tray icon on the session bus as a StatusNotifierItem, which the desktop reads and draws.
 * Setup is a chain of asynchronous steps: OnSetDelegate() asks for the bus, OnBus() exports the
 * object and its menu and requests a name, and OnNameAcquired() registers that name with the
 * watcher. An error in a step, or the loss of the name, leads to Fail(), which tells the delegate
 * once. After that the desktop pulls: setters store the new value and emit a signal, and
 * GetProperty() answers from the stored fields. The GDBus callbacks hold a bare pointer to the
 * icon, so the destructor has to end them.
 */
#include "shell/browser/ui/status_icon_dbus.h"

#include <unistd.h>

#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "shell/browser/ui/dbusmenu_export.h"
#include "shell/browser/ui/gtk_util.h"
#include "shell/common/application_info.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace kestrune {

namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";

// GDBus answers introspection and checks requests against this description. A property's type here
// must match the variant GetProperty() builds for it, so the two have to be changed together.
constexpr char kItemXml[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg type="s"/></signal>
  </interface>
</node>)xml";

// Parsed on first use and kept for the life of the process. If the XML did not parse this would be
// null, registration would return 0 and OnBus() would end in Fail().
GDBusInterfaceInfo* ItemInterfaceInfo() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

int NextIconNumber() {
  static int next = 0;
  return ++next;
}

// With no children to infer it from, the element type has to be given explicitly.
GVariant* EmptyPixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The image's pixels as the protocol wants them: ARGB32, not
// premultiplied, each pixel in network byte order. The tray gives images
// of one representation, in pixels.
GVariant* PixmapOf(const gfx::ImageSkia& image) {
  if (image.IsEmpty())
    return EmptyPixmaps();
  // The representation's own pixel size is used, since the protocol sends width and height along
  // with the data.
  const gfx::ImageSkiaRep& rep = image.GetRepresentation(1.0f);
  const int width = rep.pixel_width();
  const int height = rep.pixel_height();
  if (!rep.pixels() || width <= 0 || height <= 0)
    return EmptyPixmaps();
  // Four bytes per pixel: a 24 by 24 image takes 2304. The cast comes first so that the product is
  // computed in size_t and not in int.
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Rows are found through row_bytes(), because a row in memory may be longer than width * 4.
    // The output has no such padding.
    const auto* row = reinterpret_cast<const uint32_t*>(
        rep.pixels() + static_cast<size_t>(y) * rep.row_bytes());
    for (int x = 0; x < width; ++x) {
      // Read as a native 32-bit value with alpha in the top byte, then written out byte by byte,
      // which gives network order whatever the machine's own order.
      const uint32_t pixel = row[x];
      const uint8_t alpha = pixel >> 24;
      uint8_t* out = &bytes[(static_cast<size_t>(y) * width + x) * 4];
      out[0] = alpha;
      // The shifts are 16, 8 and 0, for red, green and blue. For the pixel 0x33280000, alpha is 51
      // and the stored red 40, which stands for 40 * 255 / 51 = 200, so the bytes are 33 C8 00 00.
      // Alpha 255 needs no conversion, and alpha 0 would mean dividing by zero.
      for (int c = 0; c < 3; ++c) {
        const uint8_t channel = (pixel >> (16 - 8 * c)) & 0xFF;
        out[1 + c] = alpha != 0 && alpha != 255
                         ? gtk_util::Unpremultiply(channel, alpha)
                         : channel;
      }
    }
  }
  // GLib copies the bytes here, so the vector may go away when the function returns.
  GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(),
                                             bytes.size(), 1);
  // The "@" takes the finished array as it is; its floating reference passes to the tuple, and the
  // tuple's to the outer array, so nothing is released here.
  GVariant* pixmap = g_variant_new("(ii@ay)", width, height, data);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

}  // namespace

StatusIconLinuxDbus::StatusIconLinuxDbus() : number_(NextIconNumber()) {
  // For process 4242 and its first icon this gives "org.kde.StatusNotifierItem-4242-1", and the
  // menu path ends in "StatusIcon1".
  service_name_ = base::StringPrintf("org.kde.StatusNotifierItem-%d-%d",
                                     static_cast<int>(getpid()), number_);
  menu_path_ = base::StringPrintf("/com/canonical/menu/StatusIcon%d", number_);
}

StatusIconLinuxDbus::~StatusIconLinuxDbus() {
  // Cancelling makes a pending bus or watcher call finish with G_IO_ERROR_CANCELLED. Its callback
  // may run after this object is gone, and on that error it returns without using the pointer.
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (owner_id_)
    g_bus_unown_name(owner_id_);
  if (connection_) {
    // Unregistering needs the connection, so it comes before the reference is dropped. Without it,
    // GDBus would keep calling the handlers with a dangling pointer.
    if (object_id_)
      g_dbus_connection_unregister_object(connection_, object_id_);
    g_object_unref(connection_);
  }
}

void StatusIconLinuxDbus::OnSetDelegate() {
  // Copied before the bus is asked for, so the properties have their values as soon as the object
  // is exported.
  image_ = delegate()->GetImage();
  tool_tip_ = delegate()->GetToolTip();
  cancellable_ = g_cancellable_new();
  g_bus_get(
      G_BUS_TYPE_SESSION, cancellable_,
      [](GObject*, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GDBusConnection* connection = g_bus_get_finish(result, &error);
        if (error) {
          // Cancellation comes from the destructor, so `self` must not be touched in that case;
          // other errors are reported.
          const bool cancelled =
              g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          if (!cancelled)
            static_cast<StatusIconLinuxDbus*>(self)->Fail();
          return;
        }
        static_cast<StatusIconLinuxDbus*>(self)->OnBus(connection);
      },
      this);
}

void StatusIconLinuxDbus::OnBus(GDBusConnection* connection) {
  // Takes over the reference returned by g_bus_get_finish(); the destructor releases it.
  connection_ = connection;
  static const GDBusInterfaceVTable vtable = {&HandleMethodCall,
                                              &HandleGetProperty, nullptr, {}};
  // The object is exported before the name is requested, so whoever sees the name can already read
  // the properties. The vtable has no setter because the interface declares its properties
  // read-only.
  object_id_ = g_dbus_connection_register_object(
      connection_, kItemPath, ItemInterfaceInfo(), &vtable, this, nullptr,
      nullptr);
  if (!object_id_) {
    Fail();
    return;
  }
  menu_ = std::make_unique<DbusmenuExport>(menu_path_);
  menu_->SetModel(delegate()->GetMenuModel());
  owner_id_ = g_bus_own_name_on_connection(
      connection_, service_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<StatusIconLinuxDbus*>(self)->OnNameAcquired();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        // Runs when the name cannot be had and also when it is lost later, for instance because
        // the connection closed.
        static_cast<StatusIconLinuxDbus*>(self)->Fail();
      },
      this, nullptr);
}

void StatusIconLinuxDbus::OnNameAcquired() {
  // With NO_AUTO_START a missing watcher is not launched: the call returns an error and ends in
  // Fail(), so a desktop without a tray is noticed.
  g_dbus_connection_call(
      connection_, kWatcherName, kWatcherPath, kWatcherName,
      "RegisterStatusNotifierItem",
      g_variant_new("(s)", service_name_.c_str()), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(
            G_DBUS_CONNECTION(source), result, &error);
        if (reply)
          g_variant_unref(reply);
        if (error) {
          const bool cancelled =
              g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          // As with the bus request, a cancelled call means the icon may be gone already.
          if (cancelled)
            return;
          static_cast<StatusIconLinuxDbus*>(self)->Fail();
        }
      },
      this);
}

void StatusIconLinuxDbus::Fail() {
  if (failed_)
    return;
  // Several steps can fail for one icon, such as the watcher call and then the loss of the name;
  // the flag keeps the delegate from being told twice.
  failed_ = true;
  // Told from a task of its own: the delegate destroys this icon.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<StatusIconLinuxDbus> self) {
                       if (self && self->delegate())
                         self->delegate()->OnImplInitializationFailed();
                     },
                     weak_factory_.GetWeakPtr()));
}

void StatusIconLinuxDbus::SetIcon(const gfx::ImageSkia& image) {
  // Stored before the signal goes out, because the signal carries no image: the desktop answers it
  // by reading IconPixmap again. Before the bus is ready only the store happens, and the first
  // read finds the new image.
  image_ = image;
  EmitSignal("NewIcon");
}

void StatusIconLinuxDbus::SetToolTip(const std::u16string& tool_tip) {
  tool_tip_ = tool_tip;
  EmitSignal("NewToolTip");
}

void StatusIconLinuxDbus::UpdatePlatformContextMenu(KestruneMenuModel* model) {
  // Until OnBus() has made the export there is nothing to update; OnBus() then asks the delegate
  // for its current model.
  if (menu_)
    menu_->SetModel(model);
}

void StatusIconLinuxDbus::EmitSignal(const char* name) {
  if (!connection_ || !object_id_)
    return;
  // The null destination broadcasts the signal, and the null parameters mean no arguments. That
  // fits "NewIcon" and "NewToolTip", while "NewStatus" is declared with a string.
  g_dbus_connection_emit_signal(connection_, nullptr, kItemPath,
                                kItemInterface, name, nullptr, nullptr);
}

// Returns a new floating variant for GDBus to take over. Names not handled one by one fall through
// to the empty string, so a new property of another type needs its own branch.
GVariant* StatusIconLinuxDbus::GetProperty(const std::string& name) {
  const std::string title = GetApplicationName();
  if (name == "Category")
    return g_variant_new_string("ApplicationStatus");
  // An application titled "Notes" reports "Notes-2" for its icon number 2.
  if (name == "Id")
    return g_variant_new_string(
        base::StringPrintf("%s-%d", title.c_str(), number_).c_str());
  if (name == "Title")
    return g_variant_new_string(title.c_str());
  if (name == "Status")
    return g_variant_new_string("Active");
  if (name == "WindowId")
    return g_variant_new_int32(0);
  if (name == "IconPixmap")
    return PixmapOf(image_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
    return EmptyPixmaps();
  if (name == "ToolTip") {
    // The fields are icon name, icon pixmaps, title and description; the tool tip's text goes in
    // as the title.
    return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmaps(),
                         base::UTF16ToUTF8(tool_tip_).c_str(), "");
  }
  if (name == "ItemIsMenu")
    return g_variant_new_boolean(FALSE);
  if (name == "Menu") {
    // The property has type "o", for which an empty string is not valid, so "/" stands in while no
    // menu is exported.
    return g_variant_new_object_path(
        menu_ && menu_->HasServer() ? menu_path_.c_str() : "/");
  }
  // The names of icons, and the movie: none.
  return g_variant_new_string("");
}

void StatusIconLinuxDbus::HandleCall(const std::string& method,
                                     GDBusMethodInvocation* invocation) {
  // Answered for each method, so the caller is not kept waiting while OnClick() runs. This call
  // uses up the invocation, which must not be touched afterwards.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The desktop shows the menu itself (from "Menu"): only activation is
  // the application's.
  if (method == "Activate" && delegate())
    delegate()->OnClick();
}

// static
void StatusIconLinuxDbus::HandleMethodCall(GDBusConnection*,
                                           const gchar*,
                                           const gchar*,
                                           const gchar*,
                                           const gchar* method_name,
                                           GVariant*,
                                           GDBusMethodInvocation* invocation,
                                           gpointer self) {
  static_cast<StatusIconLinuxDbus*>(self)->HandleCall(method_name, invocation);
}

// static
GVariant* StatusIconLinuxDbus::HandleGetProperty(GDBusConnection*,
                                                 const gchar*,
                                                 const gchar*,
                                                 const gchar*,
                                                 const gchar* property_name,
                                                 GError**,
                                                 gpointer self) {
  return static_cast<StatusIconLinuxDbus*>(self)->GetProperty(property_name);
}

}  // namespace kestrune
