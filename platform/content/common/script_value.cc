/*
 * Converts script results between base::Value trees and the message structs that carry them, and
 * computes the encoded size ahead of sending. All three walks are recursive and count depth from 0
 * at the root, so they share one nesting limit. The writer drops containers that lie too deep, the
 * size walk leaves out the same ones, and the reader refuses the whole tree at the first bad node.
 */
#include "content/common/script_value.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/strings/string_util.h"

namespace content {

namespace {

std::optional<base::Value> FromScriptValueAt(const mojom::ScriptValue& value,
                                             int depth) {
  using Type = mojom::ScriptValueType;
  switch (value.type) {
    case Type::kNone:
      return base::Value();
    case Type::kBoolean:
      return base::Value(value.bool_value);
    case Type::kInteger:
      return base::Value(static_cast<int>(value.int_value));
    case Type::kDouble:
      if (!std::isfinite(value.double_value))
        return std::nullopt;
      return base::Value(value.double_value);
    case Type::kString:
      // Noncharacters (U+FFFF, U+FDD0...) are text scripts may hold.
      if (!value.string_value ||
          !base::IsStringUTF8AllowingNoncharacters(*value.string_value))
        return std::nullopt;
      return base::Value(*value.string_value);
    case Type::kBinary:
      if (!value.binary_value)
        return std::nullopt;
      return base::Value(base::Value::BlobStorage(value.binary_value->begin(),
                                                  value.binary_value->end()));
    case Type::kDictionary: {
      // `depth` counts the containers around this one. With a limit of 90, containers at depths 0
      // to 89 pass and one at 90 is refused, while a plain value may sit at 90.
      if (depth >= kMaxScriptValueDepth || !value.keys || !value.items ||
          value.keys->size() != value.items->size()) {
        return std::nullopt;
      }
      base::Value::Dict dict;
      for (size_t i = 0; i < value.keys->size(); ++i) {
        const std::string& key = (*value.keys)[i];
        const mojom::ScriptValuePtr& item = (*value.items)[i];
        // Set would silently overwrite a repeated key, so it is caught first.
        if (!item || !base::IsStringUTF8AllowingNoncharacters(key) ||
            dict.contains(key))
          return std::nullopt;
        std::optional<base::Value> converted =
            FromScriptValueAt(*item, depth + 1);
        if (!converted)
          return std::nullopt;
        dict.Set(key, std::move(*converted));
      }
      return base::Value(std::move(dict));
    }
    case Type::kList: {
      if (depth >= kMaxScriptValueDepth || !value.items)
        return std::nullopt;
      base::Value::List list;
      for (const mojom::ScriptValuePtr& item : *value.items) {
        // A null item counts as a bad one.
        std::optional<base::Value> converted =
            item ? FromScriptValueAt(*item, depth + 1) : std::nullopt;
        if (!converted)
          return std::nullopt;
        list.Append(std::move(*converted));
      }
      return base::Value(std::move(list));
    }
  }
  // Reached when the type's number is none of the enum's.
  return std::nullopt;
}

// Only containers can be too deep; a number or string at the limit still fits.
bool IsTooDeep(const base::Value& value, int depth) {
  return depth >= kMaxScriptValueDepth &&
         (value.is_dict() || value.is_list());
}

mojom::ScriptValuePtr ToScriptValueAt(const base::Value& value, int depth) {
  using Type = mojom::ScriptValueType;
  auto result = std::make_unique<mojom::ScriptValue>();
  switch (value.type()) {
    case base::Value::Type::NONE:
      result->type = Type::kNone;
      break;
    case base::Value::Type::BOOLEAN:
      result->type = Type::kBoolean;
      result->bool_value = value.GetBool();
      break;
    case base::Value::Type::INTEGER:
      result->type = Type::kInteger;
      result->int_value = value.GetInt();
      break;
    case base::Value::Type::DOUBLE:
      result->type = Type::kDouble;
      result->double_value = value.GetDouble();
      break;
    case base::Value::Type::STRING:
      result->type = Type::kString;
      result->string_value = value.GetString();
      break;
    case base::Value::Type::BINARY:
      result->type = Type::kBinary;
      result->binary_value = value.GetBlob();
      break;
    case base::Value::Type::DICT:
      result->type = Type::kDictionary;
      // Both arrays are made even for an empty dictionary, because the reader takes a missing one
      // as malformed.
      result->keys.emplace();
      result->items.emplace();
      for (const auto [key, item] : value.GetDict()) {
        // Key and item are skipped together, so the two arrays stay paired.
        if (IsTooDeep(item, depth + 1))
          continue;
        result->keys->push_back(key);
        result->items->push_back(ToScriptValueAt(item, depth + 1));
      }
      break;
    case base::Value::Type::LIST:
      result->type = Type::kList;
      result->items.emplace();
      for (const base::Value& item : value.GetList()) {
        // A none takes the dropped item's place, so that later items keep their index.
        result->items->push_back(IsTooDeep(item, depth + 1)
                                     ? ToScriptValueAt(base::Value(), 0)
                                     : ToScriptValueAt(item, depth + 1));
      }
      break;
  }
  return result;
}

// What the encoder lays out: each value's struct, and each string or byte
// array with its header, padded to 8 bytes; arrays of pointers likewise.
constexpr size_t kStructBytes = 64;
constexpr size_t kArrayHeaderBytes = 8;

// Rounds the contents up to a multiple of 8 and adds the header: 0 bytes take 8, 8 take 16, 13
// take 24.
size_t PaddedArrayBytes(size_t element_bytes) {
  return kArrayHeaderBytes + (element_bytes + 7) / 8 * 8;
}

// Must follow ToScriptValueAt case by case, including what it drops, or the size no longer matches
// the message. A list holding "leaf" takes 64 + 16 for itself and 64 + 16 for the string, 160 in
// all.
size_t EncodedSizeAt(const base::Value& value, int depth) {
  size_t total = kStructBytes;
  switch (value.type()) {
    case base::Value::Type::STRING:
      total += PaddedArrayBytes(value.GetString().size());
      break;
    case base::Value::Type::BINARY:
      total += PaddedArrayBytes(value.GetBlob().size());
      break;
    case base::Value::Type::DICT: {
      size_t count = 0;
      for (const auto [key, item] : value.GetDict()) {
        if (IsTooDeep(item, depth + 1))
          continue;
        ++count;
        total += PaddedArrayBytes(key.size()) + EncodedSizeAt(item, depth + 1);
      }
      // One array of pointers for keys and one for items, 8 bytes an entry, counting only the
      // entries kept.
      total += 2 * PaddedArrayBytes(8 * count);
      break;
    }
    case base::Value::Type::LIST:
      // All items count here, since a dropped one still leaves a none.
      total += PaddedArrayBytes(8 * value.GetList().size());
      for (const base::Value& item : value.GetList()) {
        total += IsTooDeep(item, depth + 1) ? kStructBytes
                                            : EncodedSizeAt(item, depth + 1);
      }
      break;
    // The remaining types keep their value inside the struct.
    default:
      break;
  }
  return total;
}

}  // namespace

size_t EncodedScriptValueSize(const base::Value& value) {
  return EncodedSizeAt(value, 0);
}

mojom::ScriptValuePtr ToScriptValue(const base::Value& value) {
  return ToScriptValueAt(value, 0);
}

std::optional<base::Value> FromScriptValue(const mojom::ScriptValue& value) {
  return FromScriptValueAt(value, 0);
}

}  // namespace content
