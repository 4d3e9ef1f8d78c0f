/*
 * Numbers three permission states; GRANTED is 0, so a value-initialized status reads as granted.
 */
#ifndef BLINK_PUBLIC_MOJOM_PERMISSIONS_PERMISSION_STATUS_H_
#define BLINK_PUBLIC_MOJOM_PERMISSIONS_PERMISSION_STATUS_H_

namespace blink::mojom {

enum class PermissionStatus {
  GRANTED = 0,
  DENIED = 1,
  ASK = 2,
};

}  // namespace blink::mojom

#endif  // BLINK_PUBLIC_MOJOM_PERMISSIONS_PERMISSION_STATUS_H_
