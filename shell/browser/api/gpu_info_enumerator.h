#ifndef SHELL_BROWSER_API_GPU_INFO_ENUMERATOR_H_
#define SHELL_BROWSER_API_GPU_INFO_ENUMERATOR_H_

#include <stdint.h>

#include <stack>
#include <string>
#include <vector>

#include "base/values.h"
#include "gpu/config/gpu_info.h"

namespace kestrune {

// Turns the platform's GPU information record into a dictionary for
// app.getGPUInfo(): one key per field (empty strings left out), devices in
// a list under "gpuDevice", each other section under its own key (a later
// one of the same kind replacing an earlier one).
class GPUInfoEnumerator final : public gpu::GPUInfo::Enumerator {
 public:
  GPUInfoEnumerator();
  GPUInfoEnumerator(const GPUInfoEnumerator&) = delete;
  GPUInfoEnumerator& operator=(const GPUInfoEnumerator&) = delete;
  ~GPUInfoEnumerator() override;

  // gpu::GPUInfo::Enumerator:
  // A value beyond 32 bits keeps its magnitude: it becomes a floating-point
  // number (exact up to 2^53) instead of being cut to its low bits.
  void AddInt64(const char* name, int64_t value) override;
  void AddInt(const char* name, int value) override;
  void AddString(const char* name, const std::string& value) override;
  void AddBool(const char* name, bool value) override;
  // In milliseconds; the largest and smallest intervals are +/- infinity.
  void AddTimeDelta(const char* name, const base::TimeDelta& value) override;
  void AddBinary(const char* name, const std::vector<uint8_t>& value) override;
  void BeginGPUDevice() override;
  void EndGPUDevice() override;
  void BeginVideoDecodeAcceleratorSupportedProfile() override;
  void EndVideoDecodeAcceleratorSupportedProfile() override;
  void BeginVideoEncodeAcceleratorSupportedProfile() override;
  void EndVideoEncodeAcceleratorSupportedProfile() override;
  void BeginImageDecodeAcceleratorSupportedProfile() override;
  void EndImageDecodeAcceleratorSupportedProfile() override;
  void BeginAuxAttributes() override;
  void EndAuxAttributes() override;
  void BeginOverlayInfo() override;
  void EndOverlayInfo() override;

  // The dictionary built so far, moved out.
  base::Value::Dict GetDictionary();

 private:
  void BeginSection();
  // Puts the current section under `key` of the enclosing one.
  void EndSection(const char* key);

  std::stack<base::Value::Dict> stack_;
  base::Value::Dict current_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_API_GPU_INFO_ENUMERATOR_H_
