/*
 * Looks up the name and legacy number of a DOMExceptionCode in a table, and records the failure of
 * a DOM operation in an ExceptionState. The first failure wins: the throwing methods do nothing
 * once one is recorded, until Clear() resets the state. They do not unwind the stack, so an
 * operation has to return by itself after reporting.
 */
#include "blink/renderer/core/dom/exception_state.h"

#include <utility>

namespace blink {

namespace {

struct ExceptionEntry {
  const char* name;
  int legacy_code;
};

// Indexed by the enum's value, so the rows must keep the order of DOMExceptionCode:
// kHierarchyRequestError is 2 and reads row 2, whose legacy code is 3.
constexpr ExceptionEntry kEntries[] = {
    {"", 0},
    {"IndexSizeError", 1},
    {"HierarchyRequestError", 3},
    {"WrongDocumentError", 4},
    {"InvalidCharacterError", 5},
    {"NoModificationAllowedError", 7},
    {"NotFoundError", 8},
    {"NotSupportedError", 9},
    {"InUseAttributeError", 10},
    {"InvalidStateError", 11},
    {"SyntaxError", 12},
    {"InvalidModificationError", 13},
    {"NamespaceError", 14},
    {"InvalidAccessError", 15},
    {"TypeMismatchError", 17},
    {"SecurityError", 18},
    {"NetworkError", 19},
    {"AbortError", 20},
    {"URLMismatchError", 21},
    {"QuotaExceededError", 22},
    {"TimeoutError", 23},
    {"InvalidNodeTypeError", 24},
    {"DataCloneError", 25},
    {"EncodingError", 0},
    {"NotReadableError", 0},
    {"UnknownError", 0},
    {"ConstraintError", 0},
    {"DataError", 0},
    {"TransactionInactiveError", 0},
    {"ReadOnlyError", 0},
    {"VersionError", 0},
    {"OperationError", 0},
    {"NotAllowedError", 0},
};

}  // namespace

const char* DOMExceptionName(DOMExceptionCode code) {
  return kEntries[static_cast<int>(code)].name;
}

int DOMExceptionLegacyCode(DOMExceptionCode code) {
  return kEntries[static_cast<int>(code)].legacy_code;
}

void ExceptionState::ThrowDOMException(DOMExceptionCode code,
                                       std::string message) {
  if (HadException())
    return;
  kind_ = Kind::kDOMException;
  code_ = code;
  message_ = std::move(message);
}

void ExceptionState::ThrowTypeError(std::string message) {
  if (HadException())
    return;
  kind_ = Kind::kTypeError;
  message_ = std::move(message);
}

void ExceptionState::ThrowRangeError(std::string message) {
  if (HadException())
    return;
  kind_ = Kind::kRangeError;
  message_ = std::move(message);
}

// Sets only the kind; code and message stay empty because the pending script exception carries the
// details.
void ExceptionState::RethrowV8Exception() {
  if (HadException())
    return;
  kind_ = Kind::kRethrown;
}

void ExceptionState::Clear() {
  kind_ = Kind::kNone;
  code_ = DOMExceptionCode::kNone;
  message_.clear();
}

}  // namespace blink
