#ifndef BASE_CHECK_H_
#define BASE_CHECK_H_

#include "base/logging.h"

#endif  // BASE_CHECK_H_
