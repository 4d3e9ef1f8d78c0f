#ifndef BASE_POSIX_GLOBAL_DESCRIPTORS_H_
#define BASE_POSIX_GLOBAL_DESCRIPTORS_H_

#include <stdint.h>

#include <mutex>
#include <utility>
#include <vector>

namespace base {

// Maps well-known keys to the descriptors a parent handed to this process.
// A launcher remaps each descriptor to kBaseDescriptor + index and passes the
// keys along; the child then records them here so that code can find a
// descriptor by what it is rather than by number.
class GlobalDescriptors {
 public:
  using Key = uint32_t;
  using Mapping = std::vector<std::pair<Key, int>>;

  // 0, 1 and 2 are stdio; mapped descriptors start after them.
  static constexpr int kBaseDescriptor = 3;

  static GlobalDescriptors* GetInstance();

  GlobalDescriptors(const GlobalDescriptors&) = delete;
  GlobalDescriptors& operator=(const GlobalDescriptors&) = delete;

  // Returns the descriptor for `key`; a missing key is a programming error.
  int Get(Key key) const;
  // Returns the descriptor for `key`, or -1 when it is not set.
  int MaybeGet(Key key) const;
  // Adds or replaces the descriptor for `key`.
  void Set(Key key, int fd);
  // Replaces the whole table.
  void Reset(const Mapping& mapping);
  Mapping GetMapping() const;

 private:
  GlobalDescriptors();
  ~GlobalDescriptors();

  mutable std::mutex lock_;
  Mapping descriptors_;
};

}  // namespace base

#endif  // BASE_POSIX_GLOBAL_DESCRIPTORS_H_
