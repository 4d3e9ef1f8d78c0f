#include "shell/common/gin_helper/trackable_object.h"

#include "base/functional/bind.h"

namespace gin_helper {

TrackableObjectBase::TrackableObjectBase() = default;

TrackableObjectBase::~TrackableObjectBase() {
  // A posted destroy closure that runs later must find nothing to delete.
  weak_factory_.InvalidateWeakPtrs();
}

base::OnceClosure TrackableObjectBase::GetDestroyClosure() {
  return base::BindOnce(&TrackableObjectBase::Destroy,
                        weak_factory_.GetWeakPtr());
}

void TrackableObjectBase::Destroy() {
  delete this;
}

}  // namespace gin_helper
