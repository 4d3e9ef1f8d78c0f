#ifndef BLINK_RENDERER_CORE_DOM_EXCEPTION_STATE_H_
#define BLINK_RENDERER_CORE_DOM_EXCEPTION_STATE_H_

#include <string>

namespace blink {

// The DOMException names the engine throws, with their legacy codes.
enum class DOMExceptionCode {
  kNone = 0,
  kIndexSizeError,
  kHierarchyRequestError,
  kWrongDocumentError,
  kInvalidCharacterError,
  kNoModificationAllowedError,
  kNotFoundError,
  kNotSupportedError,
  kInUseAttributeError,
  kInvalidStateError,
  kSyntaxError,
  kInvalidModificationError,
  kNamespaceError,
  kInvalidAccessError,
  kTypeMismatchError,
  kSecurityError,
  kNetworkError,
  kAbortError,
  kURLMismatchError,
  kQuotaExceededError,
  kTimeoutError,
  kInvalidNodeTypeError,
  kDataCloneError,
  kEncodingError,
  kNotReadableError,
  kUnknownError,
  kConstraintError,
  kDataError,
  kTransactionInactiveError,
  kReadOnlyError,
  kVersionError,
  kOperationError,
  kNotAllowedError,
};

const char* DOMExceptionName(DOMExceptionCode code);
// 0 for the names that have no legacy code.
int DOMExceptionLegacyCode(DOMExceptionCode code);

// Where a DOM operation reports its failure. The bindings turn it into the
// script exception after the operation returns; C++ callers inspect it.
class ExceptionState {
 public:
  enum class Kind { kNone, kDOMException, kTypeError, kRangeError, kRethrown };

  ExceptionState() = default;
  ExceptionState(const ExceptionState&) = delete;
  ExceptionState& operator=(const ExceptionState&) = delete;

  void ThrowDOMException(DOMExceptionCode code, std::string message);
  void ThrowTypeError(std::string message);
  void ThrowRangeError(std::string message);
  // A script exception is already pending (thrown by called script).
  void RethrowV8Exception();

  bool HadException() const { return kind_ != Kind::kNone; }
  Kind kind() const { return kind_; }
  DOMExceptionCode code() const { return code_; }
  const std::string& message() const { return message_; }
  void Clear();

 private:
  Kind kind_ = Kind::kNone;
  DOMExceptionCode code_ = DOMExceptionCode::kNone;
  std::string message_;
};

// For C++ callers that cannot fail or do not care.
class IgnoreException : public ExceptionState {};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_EXCEPTION_STATE_H_
