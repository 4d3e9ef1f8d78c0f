/*
 * Keeps a process-wide table of key and descriptor pairs in a vector that is searched linearly,
 * with each access to the table made under one mutex.
 */
#include "base/posix/global_descriptors.h"

#include "base/check.h"

namespace base {

// static
GlobalDescriptors* GlobalDescriptors::GetInstance() {
  // Never destroyed: descriptors may be looked up during shutdown.
  static GlobalDescriptors* instance = new GlobalDescriptors();
  return instance;
}

GlobalDescriptors::GlobalDescriptors() = default;
GlobalDescriptors::~GlobalDescriptors() = default;

// The lock is taken inside MaybeGet(), so it must not be held here: std::mutex is not recursive. A
// key stored with -1 counts as missing.
int GlobalDescriptors::Get(Key key) const {
  const int fd = MaybeGet(key);
  CHECK_NE(fd, -1) << "Unknown global descriptor: " << key;
  return fd;
}

int GlobalDescriptors::MaybeGet(Key key) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : descriptors_) {
    if (entry.first == key) {
      return entry.second;
    }
  }
  return -1;
}

void GlobalDescriptors::Set(Key key, int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  // Overwriting in place keeps Set() from adding a second entry for a key.
  for (auto& entry : descriptors_) {
    if (entry.first == key) {
      entry.second = fd;
      return;
    }
  }
  descriptors_.emplace_back(key, fd);
}

void GlobalDescriptors::Reset(const Mapping& mapping) {
  std::lock_guard<std::mutex> guard(lock_);
  descriptors_ = mapping;
}

GlobalDescriptors::Mapping GlobalDescriptors::GetMapping() const {
  std::lock_guard<std::mutex> guard(lock_);
  return descriptors_;
}

}  // namespace base
