#ifndef MOJO_PUBLIC_CPP_BINDINGS_SCOPED_INTERFACE_ENDPOINT_HANDLE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_SCOPED_INTERFACE_ENDPOINT_HANDLE_H_

#include <stdint.h>

#include <string>

#include "base/memory/scoped_refptr.h"
#include "mojo/public/cpp/bindings/interface_id.h"

namespace mojo {

namespace internal {
class MultiplexRouter;
}

// One end of an associated interface: an interface id on the pipe of a
// router (see multiplex_router.h). It is what pending associated remotes
// and receivers hold, and what travels in a message to give the other side
// its end. Closing it (destruction, reset()) tells the other end, which
// then sees a disconnect once it has dispatched what came before.
//
// Move-only; used on the router's sequence.
class ScopedInterfaceEndpointHandle {
 public:
  ScopedInterfaceEndpointHandle();
  ScopedInterfaceEndpointHandle(ScopedInterfaceEndpointHandle&& other);
  ScopedInterfaceEndpointHandle& operator=(
      ScopedInterfaceEndpointHandle&& other);
  ScopedInterfaceEndpointHandle(const ScopedInterfaceEndpointHandle&) = delete;
  ScopedInterfaceEndpointHandle& operator=(
      const ScopedInterfaceEndpointHandle&) = delete;
  ~ScopedInterfaceEndpointHandle();

  // Two ends that need no channel: a fresh pipe whose two routers each
  // carry one of them as their primary interface (in-process use, tests).
  static void CreatePairOverNewPipe(ScopedInterfaceEndpointHandle* end0,
                                    ScopedInterfaceEndpointHandle* end1);

  bool is_valid() const { return !!router_; }
  explicit operator bool() const { return is_valid(); }
  InterfaceId id() const { return id_; }
  internal::MultiplexRouter* router() const { return router_.get(); }

  // Closes this end.
  void reset();
  // Closes this end; the other end's disconnect-with-reason handler gets
  // the values.
  void ResetWithReason(uint32_t custom_reason, const std::string& description);

 private:
  friend class internal::MultiplexRouter;

  ScopedInterfaceEndpointHandle(scoped_refptr<internal::MultiplexRouter> router,
                                InterfaceId id);
  // Lets go without closing: the router took the end over (it was sent, or
  // a client now holds it).
  void Release();

  scoped_refptr<internal::MultiplexRouter> router_;
  InterfaceId id_ = kInvalidInterfaceId;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_SCOPED_INTERFACE_ENDPOINT_HANDLE_H_
