/*
 * Stores API namespaces as parsed JSON and checks call arguments against them. GetFunction() and
 * GetType() find a schema by dotted name, ValidateArguments() pairs arguments with the declared
 * parameters by position, and ValidateValue() descends through value and schema together. The
 * namespace is passed along the way because short type names depend on it. The schema pointers
 * returned point into namespaces_, so adding a namespace of the same name again invalidates them.
 */
#include "extensions/common/api_schema.h"

#include <cmath>

#include "base/json/json_reader.h"

namespace extensions {

bool APISchemas::AddNamespace(const std::string& json) {
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(json);
  if (!dict) return false;
  const std::string* name = dict->FindString("namespace");
  if (!name) return false;
  // The name points into the dictionary being moved, but operator[] copies it as the key before
  // the move assignment takes place. An earlier namespace of that name is replaced.
  namespaces_[*name] = std::move(*dict);
  return true;
}

const base::Value::Dict* APISchemas::GetNamespace(const std::string& name) const {
  auto found = namespaces_.find(name);
  return found == namespaces_.end() ? nullptr : &found->second;
}

namespace {

// Returns the first dictionary in the list whose `key` member equals `name`, skipping entries of
// other kinds. A null list finds nothing, so callers can hand in the result of FindList()
// unchecked.
const base::Value::Dict* FindNamed(const base::Value::List* list,
                                   const std::string& key,
                                   const std::string& name) {
  if (!list) return nullptr;
  for (const base::Value& item : *list) {
    const base::Value::Dict* dict = item.GetIfDict();
    if (!dict) continue;
    const std::string* item_name = dict->FindString(key);
    if (item_name && *item_name == name) return dict;
  }
  return nullptr;
}

}  // namespace

// "tabs.create" is looked up in the functions of "tabs". "storage.local.get" splits into
// "storage", "local" and "get": the property "local" is found first, its "$ref" is followed if it
// has one, and "get" is sought in the functions of what that gives.
const base::Value::Dict* APISchemas::GetFunction(
    const std::string& full_name) const {
  const size_t dot = full_name.find('.');
  if (dot == std::string::npos) return nullptr;
  const base::Value::Dict* ns = GetNamespace(full_name.substr(0, dot));
  if (!ns) return nullptr;
  const std::string rest = full_name.substr(dot + 1);
  const size_t second_dot = rest.find('.');
  if (second_dot == std::string::npos)
    return FindNamed(ns->FindList("functions"), "name", rest);
  // A function of a property whose type declares functions.
  const base::Value::Dict* properties = ns->FindDict("properties");
  const base::Value::Dict* property =
      properties ? properties->FindDict(rest.substr(0, second_dot)) : nullptr;
  if (!property) return nullptr;
  const std::string* ref = property->FindString("$ref");
  const base::Value::Dict* type =
      ref ? GetType(*ref, full_name.substr(0, dot)) : property;
  if (!type) return nullptr;
  return FindNamed(type->FindList("functions"), "name",
                   rest.substr(second_dot + 1));
}

// From inside "windows", "Tab" means the type Tab of "windows", while "tabs.Tab" is looked up in
// "tabs" whatever `in_namespace` says.
const base::Value::Dict* APISchemas::GetType(
    const std::string& ref, const std::string& in_namespace) const {
  std::string ns_name = in_namespace;
  std::string id = ref;
  const size_t dot = ref.find('.');
  if (dot != std::string::npos) {
    ns_name = ref.substr(0, dot);
    id = ref.substr(dot + 1);
  }
  const base::Value::Dict* ns = GetNamespace(ns_name);
  if (!ns) return nullptr;
  return FindNamed(ns->FindList("types"), "id", id);
}

// Stops at the first parameter that does not fit; `error` is written only on failure. With two
// declared parameters, the second optional, one argument passes, none fails on the first, and
// three are too many.
bool APISchemas::ValidateArguments(const std::string& full_name,
                                   const base::Value::List& args,
                                   std::string* error) const {
  const base::Value::Dict* function = GetFunction(full_name);
  if (!function) {
    *error = "Unknown function " + full_name;
    return false;
  }
  const std::string ns = full_name.substr(0, full_name.find('.'));
  const base::Value::List* parameters = function->FindList("parameters");
  const size_t count = parameters ? parameters->size() : 0;
  if (args.size() > count) {
    *error = "Too many arguments.";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const base::Value::Dict& parameter = (*parameters)[i].GetDict();
    const bool optional = parameter.FindBool("optional").value_or(false);
    // A null in the middle of the list counts as missing, just like an argument left off the end.
    if (i >= args.size() || args[i].is_none()) {
      if (optional) continue;
      const std::string* name = parameter.FindString("name");
      *error = "Missing required argument '" + (name ? *name : "") + "'.";
      return false;
    }
    if (!ValidateValue(args[i], parameter, ns, error)) return false;
  }
  return true;
}

// Tries "$ref", then "choices", then "type", and the first one present decides alone: keys beside
// a "$ref", for example, are not looked at.
bool APISchemas::ValidateValue(const base::Value& value,
                               const base::Value::Dict& schema,
                               const std::string& in_namespace,
                               std::string* error,
                               int depth) const {
  // Every reference, choice, array item and property adds one level, and level 65 is refused. This
  // also ends schemas that refer to themselves without going deeper into the value.
  if (depth > 64) {
    *error = "Value is nested too deeply.";
    return false;
  }
  if (const std::string* ref = schema.FindString("$ref")) {
    const base::Value::Dict* type = GetType(*ref, in_namespace);
    if (!type) {
      *error = "Unknown type " + *ref;
      return false;
    }
    // Short names inside the type belong to the namespace that declares it. After following
    // "tabs.Tab" from "windows", a plain "$ref" in Tab is looked up in "tabs".
    const std::string ns =
        ref->find('.') == std::string::npos ? in_namespace
                                            : ref->substr(0, ref->find('.'));
    return ValidateValue(value, *type, ns, error, depth + 1);
  }
  if (const base::Value::List* choices = schema.FindList("choices")) {
    for (const base::Value& choice : *choices) {
      // One choice failing says nothing about the whole, so its message is dropped and the general
      // one below is used if none fits.
      std::string ignored;
      if (choice.is_dict() &&
          ValidateValue(value, choice.GetDict(), in_namespace, &ignored,
                        depth + 1))
        return true;
    }
    *error = "Value matches none of the choices.";
    return false;
  }
  const std::string* type = schema.FindString("type");
  // A schema without a type puts no limit on the value.
  if (!type || *type == "any") return true;
  if (*type == "string" || *type == "function") {
    // Functions cross as their source text.
    if (!value.is_string()) {
      *error = "Invalid type: expected " + *type + ".";
      return false;
    }
    if (const base::Value::List* values = schema.FindList("enum")) {
      for (const base::Value& allowed : *values) {
        // An entry is either the plain string or a dictionary with the string under "name"; other
        // entries match nothing.
        const base::Value::Dict* allowed_dict = allowed.GetIfDict();
        const std::string* text = allowed.is_string() ? &allowed.GetString()
                                  : allowed_dict ? allowed_dict->FindString("name")
                                                 : nullptr;
        if (text && *text == value.GetString()) return true;
      }
      *error = "Value must be one of the enumeration.";
      return false;
    }
    return true;
  }
  if (*type == "boolean") {
    if (!value.is_bool()) {
      *error = "Invalid type: expected boolean.";
      return false;
    }
    return true;
  }
  if (*type == "integer" || *type == "number") {
    if (!(value.is_int() || value.is_double())) {
      *error = "Invalid type: expected " + *type + ".";
      return false;
    }
    // Integers and doubles are compared as doubles, so 5.0 passes as an integer, while 5.5 fails
    // because its floor is 5.
    const double number = value.GetDouble();
    if (*type == "integer" && std::floor(number) != number) {
      *error = "Invalid type: expected integer.";
      return false;
    }
    // Both bounds are inclusive: with a minimum of 0, 0 passes and -1 does not.
    if (std::optional<double> minimum = schema.FindDouble("minimum")) {
      if (number < *minimum) {
        *error = "Value must be at least " + std::to_string(*minimum) + ".";
        return false;
      }
    }
    if (std::optional<double> maximum = schema.FindDouble("maximum")) {
      if (number > *maximum) {
        *error = "Value must not be more than " + std::to_string(*maximum) + ".";
        return false;
      }
    }
    return true;
  }
  if (*type == "array") {
    if (!value.is_list()) {
      *error = "Invalid type: expected array.";
      return false;
    }
    const base::Value::List& list = value.GetList();
    if (std::optional<int> min = schema.FindInt("minItems")) {
      if (static_cast<int>(list.size()) < *min) {
        *error = "Array must have at least " + std::to_string(*min) + " items.";
        return false;
      }
    }
    if (std::optional<int> max = schema.FindInt("maxItems")) {
      if (static_cast<int>(list.size()) > *max) {
        *error = "Array must not have more than " + std::to_string(*max) + " items.";
        return false;
      }
    }
    // Without "items" only the length limits apply and the elements may be anything.
    if (const base::Value::Dict* items = schema.FindDict("items")) {
      for (const base::Value& item : list) {
        if (!ValidateValue(item, *items, in_namespace, error, depth + 1))
          return false;
      }
    }
    return true;
  }
  if (*type == "object") {
    if (!value.is_dict()) {
      *error = "Invalid type: expected object.";
      return false;
    }
    const base::Value::Dict& dict = value.GetDict();
    if (const base::Value::Dict* properties = schema.FindDict("properties")) {
      // Walks the properties of the schema, not those of the value, so members the schema does not
      // declare are accepted without a message.
      for (auto [name, property] : *properties) {
        if (!property.is_dict()) continue;
        const base::Value* member = dict.Find(name);
        if (!member || member->is_none()) {
          if (property.GetDict().FindBool("optional").value_or(false)) continue;
          *error = "Property '" + name + "' is required.";
          return false;
        }
        // Each level puts its own name in front on the way out, so a fault in b inside a reads
        // "Error at property 'a': Error at property 'b': ...".
        if (!ValidateValue(*member, property.GetDict(), in_namespace, error,
                           depth + 1)) {
          *error = "Error at property '" + name + "': " + *error;
          return false;
        }
      }
    }
    return true;
  }
  *error = "Unknown schema type " + *type;
  // A type name not handled above refuses the value instead of letting it through.
  return false;
}

}  // namespace extensions
