#ifndef SHELL_COMMON_EXTENSIONS_KESTRUNE_API_SCHEMAS_H_
#define SHELL_COMMON_EXTENSIONS_KESTRUNE_API_SCHEMAS_H_

#include "extensions/common/api_schema.h"

namespace kestrune {

// The schemas of every extension namespace this system implements (the
// framework's own and the core ones it answers: runtime, storage,
// extensionTypes). Made once.
const extensions::APISchemas& GetKestruneAPISchemas();

}  // namespace kestrune

#endif  // SHELL_COMMON_EXTENSIONS_KESTRUNE_API_SCHEMAS_H_
