#ifndef CONTENT_PUBLIC_BROWSER_SERIAL_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_SERIAL_DELEGATE_H_

#include <memory>
#include <vector>

#include "base/functional/callback.h"
#include "base/unguessable_token.h"
#include "blink/public/mojom/serial/serial.mojom.h"
#include "services/device/public/mojom/serial.mojom.h"
#include "url/origin.h"

namespace content {

class RenderFrameHost;

// What the engine holds of a running port chooser: destroying it cancels
// the choice (the embedder may hand out none and own the request itself).
class SerialChooser {
 public:
  SerialChooser() = default;
  SerialChooser(const SerialChooser&) = delete;
  SerialChooser& operator=(const SerialChooser&) = delete;
  virtual ~SerialChooser() = default;
};

// The embedder's side of the Web Serial API: the choice of a port, the
// grants, and the way to the device service's port manager. UI thread.
class SerialDelegate {
 public:
  class Observer {
   public:
    virtual void OnPortAdded(const device::mojom::SerialPortInfo& port) = 0;
    virtual void OnPortRemoved(const device::mojom::SerialPortInfo& port) = 0;
    virtual void OnPortManagerConnectionError() = 0;
    virtual void OnPermissionRevoked(const url::Origin& origin) = 0;

   protected:
    virtual ~Observer() = default;
  };

  // Runs once with the chosen port, or with null.
  using PortChosenCallback = base::OnceCallback<void(device::mojom::SerialPortInfoPtr)>;

  virtual ~SerialDelegate() = default;

  virtual std::unique_ptr<SerialChooser> RunChooser(
      RenderFrameHost* frame,
      std::vector<blink::mojom::SerialPortFilterPtr> filters,
      std::vector<base::UnguessableToken> allowed_bluetooth_service_class_ids,
      PortChosenCallback callback) = 0;
  virtual bool CanRequestPortPermission(RenderFrameHost* frame) = 0;
  virtual bool HasPortPermission(RenderFrameHost* frame,
                                 const device::mojom::SerialPortInfo& port) = 0;
  virtual void RevokePortPermissionWebInitiated(RenderFrameHost* frame,
                                                const base::UnguessableToken& token) = 0;
  virtual const device::mojom::SerialPortInfo* GetPortInfo(
      RenderFrameHost* frame,
      const base::UnguessableToken& token) = 0;
  virtual device::mojom::SerialPortManager* GetPortManager(RenderFrameHost* frame) = 0;
  virtual void AddObserver(RenderFrameHost* frame, Observer* observer) = 0;
  virtual void RemoveObserver(RenderFrameHost* frame, Observer* observer) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SERIAL_DELEGATE_H_
