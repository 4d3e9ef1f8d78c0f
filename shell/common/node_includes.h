#ifndef SHELL_COMMON_NODE_INCLUDES_H_
#define SHELL_COMMON_NODE_INCLUDES_H_

// Node's public embedding API and the libuv it runs on, in one place: the
// framework uses only these headers of Node.
#include "node.h"
#include "node_version.h"
#include "uv.h"
#include "v8.h"

#endif  // SHELL_COMMON_NODE_INCLUDES_H_
