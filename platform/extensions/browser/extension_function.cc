/*
 * Carries an extension API call from its name to its single answer. The registry maps the name to
 * a factory and makes a fresh object; the caller fills it in and starts it with
 * RunWithValidation(). Answers given at once and answers given later both go through Respond(),
 * which lets only the first one out.
 */
#include "extensions/browser/extension_function.h"

#include <utility>

#include "base/logging.h"

namespace extensions {

ExtensionFunction::ExtensionFunction() = default;
ExtensionFunction::~ExtensionFunction() = default;

void ExtensionFunction::RunWithValidation(ResponseCallback callback) {
  // Stored before Run(), which may itself lead to Respond().
  callback_ = std::move(callback);
  // Run() or the callback may drop the last other reference; this one keeps the object alive until
  // the method returns.
  scoped_refptr<ExtensionFunction> keep_alive(this);
  ResponseAction action = Run();
  if (action.response()) Respond(std::move(*action.response()));
}

// static
ExtensionFunction::Response ExtensionFunction::WithArguments(base::Value value) {
  Response response;
  response.values.Append(std::move(value));
  return response;
}

// static
ExtensionFunction::Response ExtensionFunction::ArgumentList(
    base::Value::List values) {
  Response response;
  response.values = std::move(values);
  return response;
}

// static
ExtensionFunction::Response ExtensionFunction::Error(std::string error) {
  Response response;
  response.success = false;
  response.error = std::move(error);
  return response;
}

// static
ExtensionFunction::Response ExtensionFunction::BadMessage() {
  Response response;
  response.success = false;
  response.bad_message = true;
  response.error = "Access to extension API denied.";
  return response;
}

void ExtensionFunction::Respond(Response response) {
  // A second answer would reach a caller that has moved on.
  if (did_respond_) {
    LOG(ERROR) << "Extension function " << name_ << " answered twice";
    return;
  }
  // Set before the callback runs, so an answer given from inside it is refused as well.
  did_respond_ = true;
  if (callback_) std::move(callback_).Run(std::move(response));
}

// static
ExtensionFunctionRegistry& ExtensionFunctionRegistry::GetInstance() {
  // Never deleted, so it stays usable while other static objects are destroyed at exit.
  static ExtensionFunctionRegistry* registry = new ExtensionFunctionRegistry();
  return *registry;
}

void ExtensionFunctionRegistry::Register(const Entry& entry) {
  entries_[entry.name] = entry;
}

bool ExtensionFunctionRegistry::Has(const std::string& name) const {
  return entries_.count(name) > 0;
}

scoped_refptr<ExtensionFunction> ExtensionFunctionRegistry::NewFunction(
    const std::string& name) const {
  auto found = entries_.find(name);
  // Unknown names give null, so callers must check before filling in the call.
  if (found == entries_.end()) return nullptr;
  scoped_refptr<ExtensionFunction> function = found->second.factory();
  function->set_name(name);
  return function;
}

}  // namespace extensions
