#ifndef BASE_OBSERVER_LIST_TYPES_H_
#define BASE_OBSERVER_LIST_TYPES_H_

namespace base {

// Base for observer interfaces kept in an ObserverList. It carries no state;
// the virtual destructor lets observers be deleted through the interface.
class CheckedObserver {
 public:
  CheckedObserver() = default;
  CheckedObserver(const CheckedObserver&) = default;
  CheckedObserver& operator=(const CheckedObserver&) = default;

 protected:
  virtual ~CheckedObserver() = default;
};

}  // namespace base

#endif  // BASE_OBSERVER_LIST_TYPES_H_
