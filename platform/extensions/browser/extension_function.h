#ifndef EXTENSIONS_BROWSER_EXTENSION_FUNCTION_H_
#define EXTENSIONS_BROWSER_EXTENSION_FUNCTION_H_

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/values.h"
#include "extensions/common/extension.h"

namespace extensions {

// Where a call came from.
enum class ContextType {
  kPrivilegedExtension,  // the extension's own pages and background
  kContentScript,
  kWebPage,
};

// One call of an extension API function. Made fresh for every call by the
// registry's factory; answers exactly once, at once from Run() or later
// through Respond().
class ExtensionFunction : public base::RefCountedThreadSafe<ExtensionFunction> {
 public:
  struct Response {
    bool success = true;
    bool bad_message = false;
    base::Value::List values;
    std::string error;
  };
  using ResponseCallback = base::OnceCallback<void(Response)>;

  // What Run() returns: an answer now, or a promise to answer later.
  class ResponseAction {
   public:
    static ResponseAction Now(Response response) {
      ResponseAction action;
      action.response_ = std::move(response);
      return action;
    }
    static ResponseAction Later() { return ResponseAction(); }
    std::optional<Response>& response() { return response_; }

   private:
    std::optional<Response> response_;
  };

  ExtensionFunction();

  // Runs the call; `callback` gets its one answer.
  void RunWithValidation(ResponseCallback callback);

  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }
  void set_args(base::Value::List args) { args_ = std::move(args); }
  const base::Value::List& args() const { return args_; }
  void set_extension(scoped_refptr<const Extension> extension) {
    extension_ = std::move(extension);
  }
  const Extension* extension() const { return extension_.get(); }
  void set_browser_context(void* context) { browser_context_ = context; }
  void* browser_context() const { return browser_context_; }
  void set_user_gesture(bool gesture) { user_gesture_ = gesture; }
  bool user_gesture() const { return user_gesture_; }
  void set_has_callback(bool has_callback) { has_callback_ = has_callback; }
  bool has_callback() const { return has_callback_; }
  void set_context_type(ContextType type) { context_type_ = type; }
  ContextType context_type() const { return context_type_; }
  // The frame that called (render process id, frame routing id).
  void set_source(int process_id, int frame_id) {
    source_process_id_ = process_id;
    source_frame_id_ = frame_id;
  }
  int source_process_id() const { return source_process_id_; }
  int source_frame_id() const { return source_frame_id_; }
  bool did_respond() const { return did_respond_; }

 protected:
  friend class base::RefCountedThreadSafe<ExtensionFunction>;
  virtual ~ExtensionFunction();

  virtual ResponseAction Run() = 0;

  // The answers.
  static Response NoArguments() { return Response(); }
  static Response WithArguments(base::Value value);
  static Response ArgumentList(base::Value::List values);
  static Response Error(std::string error);
  // The arguments did not parse: the caller misbehaves.
  static Response BadMessage();
  ResponseAction RespondNow(Response response) {
    return ResponseAction::Now(std::move(response));
  }
  ResponseAction RespondLater() { return ResponseAction::Later(); }
  // Answers a call whose Run() returned RespondLater().
  void Respond(Response response);

 private:
  std::string name_;
  base::Value::List args_;
  scoped_refptr<const Extension> extension_;
  void* browser_context_ = nullptr;
  bool user_gesture_ = false;
  bool has_callback_ = true;
  ContextType context_type_ = ContextType::kPrivilegedExtension;
  int source_process_id_ = -1;
  int source_frame_id_ = -1;
  ResponseCallback callback_;
  bool did_respond_ = false;
};

// Name to factory. Registering a name again replaces the earlier entry.
class ExtensionFunctionRegistry {
 public:
  using Factory = scoped_refptr<ExtensionFunction> (*)();
  struct Entry {
    Factory factory;
    const char* name;
    int histogram_value;
  };

  static ExtensionFunctionRegistry& GetInstance();

  void Register(const Entry& entry);
  bool Has(const std::string& name) const;
  // A new function object for `name`, or null.
  scoped_refptr<ExtensionFunction> NewFunction(const std::string& name) const;

 private:
  std::map<std::string, Entry> entries_;
};

template <typename T>
scoped_refptr<ExtensionFunction> NewExtensionFunction() {
  return base::MakeRefCounted<T>();
}

}  // namespace extensions

#endif  // EXTENSIONS_BROWSER_EXTENSION_FUNCTION_H_
