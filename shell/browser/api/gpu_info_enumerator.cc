/*
 * Builds a nested dictionary from a stream of named values and begin/end calls. Add methods write
 * into current_, the innermost open section; a begin call parks the enclosing dictionary on stack_
 * and starts an empty one, and the matching end call takes the parent back and files the finished
 * section in it. Begin and end calls must therefore pair up like brackets, and GetDictionary
 * belongs after the last end.
 */
#include "shell/browser/api/gpu_info_enumerator.h"

#include <limits>
#include <utility>

namespace kestrune {

namespace {

constexpr char kGPUDeviceKey[] = "gpuDevice";
constexpr char kVideoDecodeAcceleratorSupportedProfileKey[] =
    "videoDecodeAcceleratorSupportedProfile";
constexpr char kVideoEncodeAcceleratorSupportedProfileKey[] =
    "videoEncodeAcceleratorSupportedProfile";
constexpr char kImageDecodeAcceleratorSupportedProfileKey[] =
    "imageDecodeAcceleratorSupportedProfile";
constexpr char kAuxAttributesKey[] = "auxAttributes";
constexpr char kOverlayInfoKey[] = "overlayInfo";

}  // namespace

GPUInfoEnumerator::GPUInfoEnumerator() = default;
GPUInfoEnumerator::~GPUInfoEnumerator() = default;

void GPUInfoEnumerator::AddInt64(const char* name, int64_t value) {
  // The dictionary's integer type is a 32-bit int, so only values in that range are stored as one.
  // 2147483647 stays an integer, while 2147483648 is stored as a double.
  if (value >= std::numeric_limits<int>::min() &&
      value <= std::numeric_limits<int>::max()) {
    current_.Set(name, static_cast<int>(value));
  } else {
    current_.Set(name, static_cast<double>(value));
  }
}

void GPUInfoEnumerator::AddInt(const char* name, int value) {
  current_.Set(name, value);
}

void GPUInfoEnumerator::AddString(const char* name, const std::string& value) {
  if (!value.empty())
    current_.Set(name, value);
}

void GPUInfoEnumerator::AddBool(const char* name, bool value) {
  current_.Set(name, value);
}

void GPUInfoEnumerator::AddTimeDelta(const char* name,
                                     const base::TimeDelta& value) {
  double milliseconds = value.InMillisecondsF();
  if (value.is_max())
    milliseconds = std::numeric_limits<double>::infinity();
  else if (value.is_min())
    milliseconds = -std::numeric_limits<double>::infinity();
  current_.Set(name, milliseconds);
}

void GPUInfoEnumerator::AddBinary(const char* name,
                                  const std::vector<uint8_t>& value) {
  current_.Set(name, base::Value::BlobStorage(value));
}

void GPUInfoEnumerator::BeginSection() {
  // Sections can nest to any depth, since each open one leaves its parent on the stack.
  stack_.push(std::move(current_));
  current_ = base::Value::Dict();
}

void GPUInfoEnumerator::EndSection(const char* key) {
  // Taking the top of an empty stack is undefined, so this needs an earlier BeginSection.
  base::Value::Dict enclosing = std::move(stack_.top());
  stack_.pop();
  enclosing.Set(key, std::move(current_));
  current_ = std::move(enclosing);
}

void GPUInfoEnumerator::BeginGPUDevice() {
  BeginSection();
}

void GPUInfoEnumerator::EndGPUDevice() {
  base::Value::Dict enclosing = std::move(stack_.top());
  stack_.pop();
  // Devices share one list, made when the first of them ends, so list order is the order of the
  // end calls. The pointer refers into enclosing, which is why the append comes before enclosing
  // is moved.
  base::Value::List* devices = enclosing.FindList(kGPUDeviceKey);
  if (!devices) {
    enclosing.Set(kGPUDeviceKey, base::Value::List());
    devices = enclosing.FindList(kGPUDeviceKey);
  }
  devices->Append(std::move(current_));
  current_ = std::move(enclosing);
}

void GPUInfoEnumerator::BeginVideoDecodeAcceleratorSupportedProfile() {
  BeginSection();
}

void GPUInfoEnumerator::EndVideoDecodeAcceleratorSupportedProfile() {
  EndSection(kVideoDecodeAcceleratorSupportedProfileKey);
}

void GPUInfoEnumerator::BeginVideoEncodeAcceleratorSupportedProfile() {
  BeginSection();
}

void GPUInfoEnumerator::EndVideoEncodeAcceleratorSupportedProfile() {
  EndSection(kVideoEncodeAcceleratorSupportedProfileKey);
}

void GPUInfoEnumerator::BeginImageDecodeAcceleratorSupportedProfile() {
  BeginSection();
}

void GPUInfoEnumerator::EndImageDecodeAcceleratorSupportedProfile() {
  EndSection(kImageDecodeAcceleratorSupportedProfileKey);
}

void GPUInfoEnumerator::BeginAuxAttributes() {
  BeginSection();
}

void GPUInfoEnumerator::EndAuxAttributes() {
  EndSection(kAuxAttributesKey);
}

void GPUInfoEnumerator::BeginOverlayInfo() {
  BeginSection();
}

void GPUInfoEnumerator::EndOverlayInfo() {
  EndSection(kOverlayInfoKey);
}

base::Value::Dict GPUInfoEnumerator::GetDictionary() {
  // With a section still open this would be that section, not the root. The member is moved from,
  // so call this once per enumerator.
  return std::move(current_);
}

}  // namespace kestrune
