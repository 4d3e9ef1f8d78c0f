#ifndef CONTENT_COMMON_SCRIPT_VALUE_H_
#define CONTENT_COMMON_SCRIPT_VALUE_H_

#include <optional>

#include "base/values.h"
#include "content/common/frame.mojom.h"

namespace content {

// Dictionaries and lists nest at most this deep in a script result, so that
// its message stays within the nesting the channel accepts.
inline constexpr int kMaxScriptValueDepth = 90;

// A script result on its way from the renderer to the browser. Deeper
// dictionaries and lists have no value: they are left out of dictionaries
// and become none in lists, as the converter does with its own limit.
mojom::ScriptValuePtr ToScriptValue(const base::Value& value);

// The bytes ToScriptValue(value) takes in a message, so that a result too
// large for the channel is refused before it is sent instead of lost.
size_t EncodedScriptValueSize(const base::Value& value);

// Nullopt when `value` is no value a renderer could have sent: a type whose
// fields are missing, a dictionary whose keys and values do not pair up or
// repeat a key, a string that is not UTF-8, a number that is not finite,
// nesting deeper than kMaxScriptValueDepth.
std::optional<base::Value> FromScriptValue(const mojom::ScriptValue& value);

}  // namespace content

#endif  // CONTENT_COMMON_SCRIPT_VALUE_H_
