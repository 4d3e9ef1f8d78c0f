/*
 * Keeps a set of mapped window ids and sends the whole set to the session bus's menu registrar
 * when the proxy arrives and again when the owner of its name changes. In between, a newly mapped
 * window is sent at once. The proxy callbacks come from the GLib main loop, so ids can collect
 * while registrar_proxy_ is still null.
 */
#include "shell/browser/ui/views/global_menu_bar_registrar_x11.h"

#include "shell/browser/ui/views/global_menu_bar_x11.h"

namespace kestrune {

namespace {

constexpr char kAppMenuRegistrarName[] = "com.canonical.AppMenu.Registrar";
constexpr char kAppMenuRegistrarPath[] = "/com/canonical/AppMenu/Registrar";

}  // namespace

// static
GlobalMenuBarRegistrarX11* GlobalMenuBarRegistrarX11::GetInstance() {
  // Lives as long as the process.
  static GlobalMenuBarRegistrarX11* const instance =
      new GlobalMenuBarRegistrarX11();
  return instance;
}

GlobalMenuBarRegistrarX11::GlobalMenuBarRegistrarX11() {
  // Returns at once; OnProxyReady gets the result later. The flags skip properties and D-Bus
  // signals, which nothing here uses, and keep the bus from launching a registrar. `this` stays
  // valid for the callback because GetInstance never deletes the object.
  g_dbus_proxy_new_for_bus(
      G_BUS_TYPE_SESSION,
      static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                   G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS |
                                   G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START),
      nullptr, kAppMenuRegistrarName, kAppMenuRegistrarPath,
      kAppMenuRegistrarName, nullptr, &OnProxyReady, this);
}

GlobalMenuBarRegistrarX11::~GlobalMenuBarRegistrarX11() {
  if (registrar_proxy_) {
    // Another holder of a reference could keep the proxy alive past the unref, and its handler
    // would then use a dead object.
    g_signal_handlers_disconnect_by_data(registrar_proxy_, this);
    g_object_unref(registrar_proxy_);
  }
}

void GlobalMenuBarRegistrarX11::OnWindowMapped(uint32_t window) {
  // Recorded even without a proxy, so that OnProxyCreated can register it later.
  live_windows_.insert(window);
  if (registrar_proxy_)
    RegisterWindow(window);
}

void GlobalMenuBarRegistrarX11::OnWindowUnmapped(uint32_t window) {
  if (registrar_proxy_) {
    g_dbus_proxy_call(registrar_proxy_, "UnregisterWindow",
                      g_variant_new("(u)", window), G_DBUS_CALL_FLAGS_NONE, -1,
                      nullptr, nullptr, nullptr);
  }
  // Erased with or without a proxy, or a later pass over the set would register a window that is
  // gone.
  live_windows_.erase(window);
}

void GlobalMenuBarRegistrarX11::RegisterWindow(uint32_t window) {
  const std::string path = GlobalMenuBarX11::GetPathForWindow(window);
  // With no callback, the reply and any error are dropped. The call consumes the floating variant,
  // so nothing is freed here.
  g_dbus_proxy_call(registrar_proxy_, "RegisterWindow",
                    g_variant_new("(uo)", window, path.c_str()),
                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// static
void GlobalMenuBarRegistrarX11::OnProxyReady(GObject* source,
                                             GAsyncResult* result,
                                             gpointer self) {
  GError* error = nullptr;
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, &error);
  if (error) {
    // Without the registrar, menus are exported and never registered.
    g_error_free(error);
    return;
  }
  static_cast<GlobalMenuBarRegistrarX11*>(self)->OnProxyCreated(proxy);
}

void GlobalMenuBarRegistrarX11::OnProxyCreated(GDBusProxy* proxy) {
  // Takes over the reference from the finish call; the destructor releases it.
  registrar_proxy_ = proxy;
  g_signal_connect(registrar_proxy_, "notify::g-name-owner",
                   G_CALLBACK(&OnNameOwnerChanged), this);
  for (uint32_t window : live_windows_)
    RegisterWindow(window);
}

// static
void GlobalMenuBarRegistrarX11::OnNameOwnerChanged(GObject* object,
                                                   GParamSpec* pspec,
                                                   gpointer self) {
  // A registrar that restarted knows none of the windows.
  auto* registrar = static_cast<GlobalMenuBarRegistrarX11*>(self);
  for (uint32_t window : registrar->live_windows_)
    registrar->RegisterWindow(window);
}

}  // namespace kestrune
