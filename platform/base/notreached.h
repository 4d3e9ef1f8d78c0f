#ifndef BASE_NOTREACHED_H_
#define BASE_NOTREACHED_H_

#include "base/logging.h"

#endif  // BASE_NOTREACHED_H_
