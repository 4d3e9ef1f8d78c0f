#include "base/supports_user_data.h"

#include <utility>

namespace base {

SupportsUserData::SupportsUserData() = default;
SupportsUserData::~SupportsUserData() = default;

SupportsUserData::Data* SupportsUserData::GetUserData(const void* key) const {
  auto it = user_data_.find(key);
  return it == user_data_.end() ? nullptr : it->second.get();
}

void SupportsUserData::SetUserData(const void* key,
                                   std::unique_ptr<Data> data) {
  if (!data) {
    user_data_.erase(key);
    return;
  }
  // Swap first so that the old record is deleted only after the new one is
  // in place: its destructor may look the key up.
  std::unique_ptr<Data> old = std::exchange(user_data_[key], std::move(data));
}

}  // namespace base
