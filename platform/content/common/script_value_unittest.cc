/*
 * Exercises the script value conversions from both ends. Trees built from base::Value go out and
 * back to show what survives, hand-made structs show what the reader refuses, and the computed
 * size is compared with the bytes the generated serializer writes. The nest helpers put a leaf
 * under a given number of containers, which is how cases land just on or past the depth limit.
 */
#include "content/common/script_value.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {
namespace {

using Type = mojom::ScriptValueType;

// Sets the type alone; the payload stays unset, which for strings, bytes, lists and dictionaries
// is already malformed.
mojom::ScriptValuePtr Make(Type type) {
  auto value = std::make_unique<mojom::ScriptValue>();
  value->type = type;
  return value;
}

// The argument is moved in, so nested calls build a tree from the inside out.
mojom::ScriptValuePtr ListOf(mojom::ScriptValuePtr item) {
  auto list = Make(Type::kList);
  list->items.emplace();
  list->items->push_back(std::move(item));
  return list;
}

TEST(ScriptValueTest, ValuesGoThereAndBackUnchanged) {
  // The tree mixes every type, empty containers, and noncharacters in both a key and a string.
  base::Value::Dict inner;
  inner.Set("flag", true);
  inner.Set("bytes", base::Value(base::Value::BlobStorage{0, 7, 255}));
  base::Value::List list;
  list.Append(1);
  list.Append(-2.5);
  list.Append("é");
  // Noncharacters are text like any other.
  list.Append("\xef\xbf\xbf \xef\xb7\x90");
  list.Append(base::Value());
  list.Append(std::move(inner));
  list.Append(base::Value::List());
  base::Value::Dict outer;
  outer.Set("list", std::move(list));
  outer.Set("empty", base::Value::Dict());
  outer.Set("\xef\xbf\xbe", 1);
  const base::Value value(std::move(outer));

  std::optional<base::Value> back = FromScriptValue(*ToScriptValue(value));
  ASSERT_TRUE(back);
  EXPECT_EQ(value, *back);
}

// Results nested deeper than a message may carry lose their deepest
// containers (left out of dictionaries, none in lists) instead of making a
// message the browser must refuse.
TEST(ScriptValueTest, CutsResultsNestedTooDeep) {
  // Wraps from the inside out: the leaf ends up at depth `levels`, with the root at 0.
  auto nest = [](int levels, bool dicts, base::Value leaf) {
    base::Value value = std::move(leaf);
    for (int i = 0; i < levels; ++i) {
      if (dicts) {
        base::Value::Dict dict;
        dict.Set("a", std::move(value));
        value = base::Value(std::move(dict));
      } else {
        base::Value::List list;
        list.Append(std::move(value));
        value = base::Value(std::move(list));
      }
    }
    return value;
  };
  // Lists 150 deep keep 90 levels, the container at depth 90 becoming none. Dictionaries lose that
  // entry instead, so the one at depth 89 arrives empty: 89 levels around an empty dictionary.
  const int kMax = kMaxScriptValueDepth;
  // [sent, received]
  const std::pair<base::Value, base::Value> cases[] = {
      {nest(kMax, false, base::Value(1)), nest(kMax, false, base::Value(1))},
      {nest(kMax + 60, false, base::Value(1)),
       nest(kMax, false, base::Value())},
      {nest(kMax + 60, true, base::Value(1)),
       nest(kMax - 1, true, base::Value(base::Value::Dict()))},
  };
  for (const auto& [sent, received] : cases) {
    std::optional<base::Value> back = FromScriptValue(*ToScriptValue(sent));
    ASSERT_TRUE(back);
    EXPECT_EQ(received, *back);
  }
}

// What a compromised renderer could send instead of a value: each is
// refused whole, wherever it sits in the tree.
TEST(ScriptValueTest, RefusesWhatNoScriptResultCanBe) {
  // Functions rather than values, since a ScriptValuePtr cannot be copied out of an initializer
  // list.
  const std::vector<std::pair<const char*, std::function<mojom::ScriptValuePtr()>>>
      cases = {
          {"a string without its text", [] { return Make(Type::kString); }},
          {"a string that is not UTF-8",
           [] {
             auto value = Make(Type::kString);
             value->string_value = std::string("\xff\xfe", 2);
             return value;
           }},
          {"bytes without their bytes", [] { return Make(Type::kBinary); }},
          {"a number that is not finite",
           [] {
             auto value = Make(Type::kDouble);
             value->double_value = NAN;
             return value;
           }},
          {"a list without its items", [] { return Make(Type::kList); }},
          {"a dictionary whose keys outnumber its values",
           [] {
             auto value = Make(Type::kDictionary);
             value->keys.emplace(1, "key");
             value->items.emplace();
             return value;
           }},
          {"a dictionary with a key twice",
           [] {
             auto value = Make(Type::kDictionary);
             // Two items go with the two keys, so the count check passes and the repeat itself is
             // what gets refused.
             value->keys.emplace(2, "key");
             value->items.emplace();
             value->items->push_back(Make(Type::kNone));
             value->items->push_back(Make(Type::kNone));
             return value;
           }},
          {"a dictionary without keys",
           [] {
             auto value = Make(Type::kDictionary);
             value->items.emplace();
             return value;
           }},
          {"a malformed value deep in a list",
           [] { return ListOf(ListOf(Make(Type::kString))); }},
          {"nesting deeper than results may go",
           [] {
             auto value = Make(Type::kNone);
             // The `<=` makes 91 lists, whose innermost sits at depth 90; with 90 lists the value
             // would pass.
             for (int i = 0; i <= kMaxScriptValueDepth; ++i)
               value = ListOf(std::move(value));
             return value;
           }},
      };
  for (const auto& [what, make] : cases)
    EXPECT_FALSE(FromScriptValue(*make())) << what;
}

// The size a reply is checked against is the size the encoder writes, so
// that a result just within the limit is never refused and one beyond it
// never reaches the channel.
TEST(ScriptValueTest, EncodedSizeIsWhatTheEncoderWrites) {
  auto nest = [](int levels) {
    base::Value value("leaf");
    for (int i = 0; i < levels; ++i) {
      base::Value::List list;
      list.Append(std::move(value));
      value = base::Value(std::move(list));
    }
    return value;
  };
  base::Value::Dict dict;
  // An empty key still costs its 8-byte array header.
  dict.Set("", 1);
  // 7 bytes of key pad to 8, and 10 of text to 16.
  dict.Set("seven77", "odd length");
  dict.Set("bytes", base::Value(base::Value::BlobStorage(13, 1)));
  // The dictionary sits at depth 1 and this value starts at depth 2, so 88 of the 95 lists are
  // kept before a none ends them.
  dict.Set("deep", nest(kMaxScriptValueDepth + 5));
  base::Value::List list;
  list.Append(base::Value());
  list.Append(2.5);
  list.Append(std::string(1000, 'x'));
  list.Append(std::move(dict));
  // Built by a lambda because base::Value is move-only and an initializer list would copy.
  const std::vector<base::Value> cases = [&] {
    std::vector<base::Value> values;
    values.emplace_back();
    values.emplace_back(true);
    values.emplace_back("");
    // Exactly 8 bytes, so no padding is added.
    values.emplace_back("12345678");
    values.emplace_back(base::Value::BlobStorage());
    values.emplace_back(std::move(list));
    values.push_back(nest(kMaxScriptValueDepth + 3));
    return values;
  }();
  for (const base::Value& value : cases) {
    mojo::Message message(0, 0);
    // Whatever the message holds already is subtracted, leaving the bytes of this value alone.
    const size_t before = message.payload_num_bytes();
    mojo::internal::Serializer serializer(&message);
    mojom::ScriptValuePtr encoded = ToScriptValue(value);
    mojom::internal::SerializeScriptValue(encoded.get(), &serializer);
    EXPECT_EQ(EncodedScriptValueSize(value), message.payload_num_bytes() - before)
        << value.DebugString();
  }
}

}  // namespace
}  // namespace content
