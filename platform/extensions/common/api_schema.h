#ifndef EXTENSIONS_COMMON_API_SCHEMA_H_
#define EXTENSIONS_COMMON_API_SCHEMA_H_

#include <map>
#include <string>

#include "base/values.h"

namespace extensions {

// The schemas of the API namespaces: JSON in the extension API schema
// format ("namespace", "types", "functions", "events", "properties").
class APISchemas {
 public:
  // Adds a namespace from its JSON text; false when it does not parse.
  bool AddNamespace(const std::string& json);

  const base::Value::Dict* GetNamespace(const std::string& name) const;
  // The schema of "namespace.function" (or "namespace.sub.function" for
  // the functions of a property, such as storage.local.get).
  const base::Value::Dict* GetFunction(const std::string& full_name) const;
  // A type by its id, "Name" inside `in_namespace` or "ns.Name".
  const base::Value::Dict* GetType(const std::string& ref,
                                   const std::string& in_namespace) const;

  // Whether `args` (one value per declared parameter, null for an absent
  // optional one) fit the function's parameters. `error` says where not.
  bool ValidateArguments(const std::string& full_name,
                         const base::Value::List& args,
                         std::string* error) const;

  // Whether `value` fits `schema` (a parameter, property or type).
  bool ValidateValue(const base::Value& value,
                     const base::Value::Dict& schema,
                     const std::string& in_namespace,
                     std::string* error,
                     int depth = 0) const;

  const std::map<std::string, base::Value::Dict>& namespaces() const {
    return namespaces_;
  }

 private:
  std::map<std::string, base::Value::Dict> namespaces_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_API_SCHEMA_H_
