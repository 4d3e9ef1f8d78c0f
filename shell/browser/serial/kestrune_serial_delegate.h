/*
 * Declares the object through which the engine asks for, checks and revokes access to serial
 * ports. It faces two ways: the engine calls it as a SerialDelegate, and a SerialChooserContext
 * calls it as a port observer. Ports and grants live in that context; kept here are the open
 * requests, the engine's observers and the one context being listened to.
 */
#ifndef SHELL_BROWSER_SERIAL_KESTRUNE_SERIAL_DELEGATE_H_
#define SHELL_BROWSER_SERIAL_KESTRUNE_SERIAL_DELEGATE_H_

#include <memory>
#include <unordered_map>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "content/public/browser/serial_delegate.h"
#include "shell/browser/serial/serial_chooser_context.h"

namespace kestrune {

class SerialChooserController;

// The engine's Web Serial delegate: one chooser controller per frame, the
// grants of the frame's browser context, and the port events of the first
// context observed relayed to the engine's observers. Origins are those of
// the top-level frame.
class KestruneSerialDelegate : public content::SerialDelegate,
                               public SerialChooserContext::PortObserver {
 public:
  KestruneSerialDelegate();
  KestruneSerialDelegate(const KestruneSerialDelegate&) = delete;
  KestruneSerialDelegate& operator=(const KestruneSerialDelegate&) = delete;
  // Defined out of line, where SerialChooserController is a complete type, as the unique_ptrs in
  // controllers_ need for deletion.
  ~KestruneSerialDelegate() override;

  // content::SerialDelegate:
  std::unique_ptr<content::SerialChooser> RunChooser(
      content::RenderFrameHost* frame,
      std::vector<blink::mojom::SerialPortFilterPtr> filters,
      std::vector<base::UnguessableToken> allowed_bluetooth_service_class_ids,
      PortChosenCallback callback) override;
  bool CanRequestPortPermission(content::RenderFrameHost* frame) override;
  bool HasPortPermission(content::RenderFrameHost* frame,
                         const device::mojom::SerialPortInfo& port) override;
  void RevokePortPermissionWebInitiated(content::RenderFrameHost* frame,
                                        const base::UnguessableToken& token) override;
  const device::mojom::SerialPortInfo* GetPortInfo(content::RenderFrameHost* frame,
                                                   const base::UnguessableToken& token) override;
  device::mojom::SerialPortManager* GetPortManager(content::RenderFrameHost* frame) override;
  void AddObserver(content::RenderFrameHost* frame, content::SerialDelegate::Observer* observer) override;
  void RemoveObserver(content::RenderFrameHost* frame, content::SerialDelegate::Observer* observer) override;

  // SerialChooserContext::PortObserver:
  void OnPortAdded(const device::mojom::SerialPortInfo& port) override;
  void OnPortRemoved(const device::mojom::SerialPortInfo& port) override;
  void OnPortManagerConnectionError() override;
  // Revocations are not passed on to the engine's observers.
  void OnPermissionRevoked(const url::Origin& origin) override {}
  void OnSerialChooserContextShutdown() override;

 private:
  SerialChooserController* ControllerForFrame(content::RenderFrameHost* frame);
  // Unregisters from the observed context, if there is one, and forgets it, so that AddObserver
  // can pick one again.
  void StopObserving();

  // Not owned. Null until AddObserver finds a context, and again after that context's shutdown or
  // a connection error.
  SerialChooserContext* observed_ = nullptr;
  base::ObserverList<content::SerialDelegate::Observer> observers_;
  // At most one request for each frame; erasing an entry destroys its controller.
  std::unordered_map<content::RenderFrameHost*, std::unique_ptr<SerialChooserController>>
      controllers_;
  // Declared last and so destroyed first: weak pointers end before the other members go.
  base::WeakPtrFactory<KestruneSerialDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_SERIAL_KESTRUNE_SERIAL_DELEGATE_H_
