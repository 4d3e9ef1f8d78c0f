#ifndef BASE_BASE64URL_H_
#define BASE_BASE64URL_H_

// The URL-safe variants live with the rest of the base64 code.
#include "base/base64.h"

#endif  // BASE_BASE64URL_H_
