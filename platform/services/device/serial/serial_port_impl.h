#ifndef SERVICES_DEVICE_SERIAL_SERIAL_PORT_IMPL_H_
#define SERVICES_DEVICE_SERIAL_SERIAL_PORT_IMPL_H_

#include <memory>
#include <optional>

#include "base/files/file_path.h"
#include "base/files/scoped_file.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/device/public/mojom/serial.mojom.h"

namespace device {

// The terminal settings of `options` applied to the open terminal `fd`
// (raw bytes, no echo, no line editing); false when the device refuses them
// or they are not valid (an unknown bit rate, 5 or 6 data bits).
bool ConfigureSerialPort(int fd, const mojom::SerialConnectionOptions& options);

// One open port. Its bytes move on a thread of its own between the
// terminal and the data pipes, so that a busy UI thread does not slow them.
// Lives until its interface closes or Close() is called.
class SerialPortImpl : public mojom::SerialPort {
 public:
  // Opens `path` and applies `options`; false (and nothing bound) when it
  // cannot.
  static bool Open(const base::FilePath& path,
                   const mojom::SerialConnectionOptions& options,
                   mojo::PendingReceiver<mojom::SerialPort> receiver);

  SerialPortImpl(const SerialPortImpl&) = delete;
  SerialPortImpl& operator=(const SerialPortImpl&) = delete;
  ~SerialPortImpl() override;

  // mojom::SerialPort:
  void StartReading(mojo::ScopedDataPipeProducerHandle producer) override;
  void StartWriting(mojo::ScopedDataPipeConsumerHandle consumer) override;
  void GetControlSignals(GetControlSignalsCallback callback) override;
  void SetControlSignals(mojom::SerialHostControlSignalsPtr signals,
                         SetControlSignalsCallback callback) override;
  void Drain(DrainCallback callback) override;
  void Close(CloseCallback callback) override;

 private:
  class Pump;

  SerialPortImpl(base::ScopedFD fd, mojo::PendingReceiver<mojom::SerialPort> receiver);

  base::ScopedFD fd_;
  std::unique_ptr<Pump> pump_;
  mojo::Receiver<mojom::SerialPort> receiver_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_SERIAL_SERIAL_PORT_IMPL_H_
