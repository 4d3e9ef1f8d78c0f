#ifndef GIN_PUBLIC_ISOLATE_HOLDER_H_
#define GIN_PUBLIC_ISOLATE_HOLDER_H_

#include <memory>
#include <string>

#include "v8.h"

struct uv_loop_s;

namespace node {
class ArrayBufferAllocator;
class MultiIsolatePlatform;
}  // namespace node

namespace gin {

class PerIsolateData;

// The process-wide array-buffer allocator: Node's, so that Node environments
// made on our isolates share it. Created on first use, never freed.
class ArrayBufferAllocator {
 public:
  static node::ArrayBufferAllocator* SharedInstance();
};

// Owns one isolate and its binding-layer data. The V8 platform is always
// the embedder's (Node's multi-isolate platform); this layer never makes
// one of its own.
class IsolateHolder {
 public:
  enum ScriptMode { kNonStrictMode, kStrictMode };
  // kUseLocker: the isolate is entered from several threads under
  // v8::Locker; the holder only records the choice.
  enum AccessMode { kSingleThread, kUseLocker };

  // Once per process, after v8::V8::InitializePlatform: applies
  // `js_command_line_flags` (and "--use_strict" in strict mode), remembers
  // `allocator` for the default isolate parameters and initializes V8.
  // Later calls do nothing and return false.
  static bool Initialize(ScriptMode mode,
                         v8::ArrayBuffer::Allocator* allocator,
                         const intptr_t* reference_table = nullptr,
                         const std::string& js_command_line_flags = {});
  static bool IsInitialized();

  // Parameters for a new isolate: the allocator given to Initialize() (the
  // shared one when none was given) and V8's default heap limits.
  static std::unique_ptr<v8::Isolate::CreateParams> getDefaultIsolateParams();

  // Makes a new isolate on `platform`, registered with `loop`, set up for
  // Node, whose array buffers come from `allocator` (the shared one when
  // null; it must outlive the isolate). The destructor unregisters it,
  // disposes it and runs `loop` until the platform has released its
  // per-isolate state.
  IsolateHolder(node::MultiIsolatePlatform* platform,
                uv_loop_s* loop,
                AccessMode access_mode = kSingleThread,
                node::ArrayBufferAllocator* allocator = nullptr);

  // Adopts an isolate from v8::Isolate::Allocate() that the caller has
  // registered with its platform: initializes it with `params` (the default
  // parameters when null). The caller unregisters it from the platform
  // before destroying the holder; the holder disposes it.
  IsolateHolder(v8::Isolate* isolate,
                AccessMode access_mode,
                std::unique_ptr<v8::Isolate::CreateParams> params = nullptr);

  IsolateHolder(const IsolateHolder&) = delete;
  IsolateHolder& operator=(const IsolateHolder&) = delete;
  ~IsolateHolder();

  v8::Isolate* isolate() const { return isolate_; }
  AccessMode access_mode() const { return access_mode_; }

 private:
  v8::Isolate* isolate_ = nullptr;
  AccessMode access_mode_;
  node::MultiIsolatePlatform* owned_registration_ = nullptr;
  uv_loop_s* loop_ = nullptr;
  std::unique_ptr<v8::Isolate::CreateParams> params_;
  std::unique_ptr<PerIsolateData> isolate_data_;
};

}  // namespace gin

#endif  // GIN_PUBLIC_ISOLATE_HOLDER_H_
