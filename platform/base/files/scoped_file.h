#ifndef BASE_FILES_SCOPED_FILE_H_
#define BASE_FILES_SCOPED_FILE_H_

#include <stdio.h>

#include <memory>

namespace base {

// Owns a POSIX file descriptor and closes it when it goes out of scope.
// Move-only; -1 means "no descriptor".
class ScopedFD {
 public:
  ScopedFD() = default;
  explicit ScopedFD(int fd) : fd_(fd) {}
  ScopedFD(ScopedFD&& other) noexcept : fd_(other.release()) {}
  ScopedFD& operator=(ScopedFD&& other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  ScopedFD(const ScopedFD&) = delete;
  ScopedFD& operator=(const ScopedFD&) = delete;
  ~ScopedFD() { reset(); }

  int get() const { return fd_; }
  bool is_valid() const { return fd_ >= 0; }
  explicit operator bool() const { return is_valid(); }

  // Closes the current descriptor (if any) and takes ownership of `fd`.
  // Resetting to the descriptor already owned is a no-op.
  void reset(int fd = -1);
  // Gives up ownership without closing.
  [[nodiscard]] int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void swap(ScopedFD& other) {
    int fd = fd_;
    fd_ = other.fd_;
    other.fd_ = fd;
  }

  friend bool operator==(const ScopedFD& a, const ScopedFD& b) {
    return a.fd_ == b.fd_;
  }

 private:
  int fd_ = -1;
};

struct ScopedFILECloser {
  void operator()(FILE* file) const {
    if (file)
      fclose(file);
  }
};
using ScopedFILE = std::unique_ptr<FILE, ScopedFILECloser>;

}  // namespace base

#endif  // BASE_FILES_SCOPED_FILE_H_
