#ifndef CONTENT_COMMON_RESULT_CODES_H_
#define CONTENT_COMMON_RESULT_CODES_H_

namespace content {

// The exit status of a renderer that ended itself for lack of memory: its
// script heap was exhausted, or its engine needed memory beyond the
// renderer's limit. The browser reports such an end as out of memory.
inline constexpr int RESULT_CODE_RENDERER_OUT_OF_MEMORY = 111;

}  // namespace content

#endif  // CONTENT_COMMON_RESULT_CODES_H_
