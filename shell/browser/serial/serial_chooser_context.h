#ifndef SHELL_BROWSER_SERIAL_SERIAL_CHOOSER_CONTEXT_H_
#define SHELL_BROWSER_SERIAL_SERIAL_CHOOSER_CONTEXT_H_

#include <map>
#include <memory>
#include <set>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/supports_user_data.h"
#include "base/unguessable_token.h"
#include "base/values.h"
#include "content/public/browser/serial_delegate.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/mojom/serial.mojom.h"
#include "url/origin.h"
#include "v8.h"

namespace content {
class BrowserContext;
class RenderFrameHost;
}  // namespace content

namespace kestrune {

// The serial state of one browser context: the ports the device service
// reports now, and the grants of ports to origins. Ports that can be
// recognised again (named, with USB ids and a serial number) are granted
// through the permission manager; the others only here, until the port
// comes again, the grant is revoked or the service connection goes.
class SerialChooserContext : public base::SupportsUserData::Data,
                             public device::mojom::SerialPortManagerClient {
 public:
  class PortObserver : public content::SerialDelegate::Observer {
   public:
    // The context is going: stop observing it before returning.
    virtual void OnSerialChooserContextShutdown() = 0;
  };

  explicit SerialChooserContext(content::BrowserContext* context);
  SerialChooserContext(const SerialChooserContext&) = delete;
  SerialChooserContext& operator=(const SerialChooserContext&) = delete;
  ~SerialChooserContext() override;

  static bool IsPersistablePort(const device::mojom::SerialPortInfo& port);
  // The record the permission manager stores and the application's
  // device-permission handler sees.
  static base::Value::Dict PortInfoToValue(const device::mojom::SerialPortInfo& port);
  // The record events carry; `portId` is what the application chooses by.
  static v8::Local<v8::Value> PortInfoToJS(v8::Isolate* isolate,
                                           const device::mojom::SerialPortInfo& port);
  // The text of `portId`: the token as 32 upper-case hexadecimal digits.
  static std::string PortIdOf(const base::UnguessableToken& token);

  void GrantPortPermission(const url::Origin& origin,
                           const device::mojom::SerialPortInfo& port,
                           content::RenderFrameHost* frame);
  bool HasPortPermission(const url::Origin& origin,
                         const device::mojom::SerialPortInfo& port) const;
  void RevokePortPermission(const url::Origin& origin,
                            const base::UnguessableToken& token,
                            content::RenderFrameHost* frame);
  const device::mojom::SerialPortInfo* GetPortInfo(const base::UnguessableToken& token) const;
  device::mojom::SerialPortManager* GetPortManager();

  void AddPortObserver(PortObserver* observer);
  void RemovePortObserver(PortObserver* observer);
  base::WeakPtr<SerialChooserContext> AsWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // device::mojom::SerialPortManagerClient:
  void OnPortAdded(device::mojom::SerialPortInfoPtr port) override;
  void OnPortRemoved(device::mojom::SerialPortInfoPtr port) override;

 private:
  void Connect();
  void OnConnectionLost();
  void OnGotDevices(std::vector<device::mojom::SerialPortInfoPtr> devices);

  content::BrowserContext* browser_context_;
  std::map<url::Origin, std::set<base::UnguessableToken>> ephemeral_grants_;
  std::map<base::UnguessableToken, device::mojom::SerialPortInfoPtr> known_ports_;
  mojo::Remote<device::mojom::SerialPortManager> port_manager_;
  mojo::Receiver<device::mojom::SerialPortManagerClient> client_receiver_{this};
  base::ObserverList<PortObserver> port_observers_;
  base::WeakPtrFactory<SerialChooserContext> weak_factory_{this};
};

// The serial chooser context of a browser context, made on first use and
// destroyed with the browser context.
class SerialChooserContextFactory {
 public:
  static SerialChooserContext* GetForBrowserContext(content::BrowserContext* context);
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_SERIAL_SERIAL_CHOOSER_CONTEXT_H_
