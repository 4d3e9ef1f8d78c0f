/*
 * Checks the contract of Value and its nested Dict and List through their public interface. Each
 * test builds its own small trees, mostly with the chained rvalue Set() and Append() calls, then
 * reads them back through the typed accessors, so tests share no state and can run in any order.
 * Within a test the steps build on each other: later expectations depend on the entries earlier
 * lines added, replaced or erased. Much of the weight lies on ownership: deep clones, stable
 * pointers into a dictionary, and moves whose source lives inside the destination.
 */
#include "base/values.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// Compile-time guards: an accidental copy of a tree must fail to build, leaving Clone() as the way
// to duplicate one. The nothrow move matters because List keeps its elements in a
// std::vector<Value>, which moves them when it regrows; a move that could throw halfway would
// leave the list damaged.
static_assert(!std::is_copy_constructible_v<Value>);
static_assert(!std::is_copy_assignable_v<Value>);
static_assert(std::is_nothrow_move_constructible_v<Value>);
static_assert(!std::is_copy_constructible_v<Value::Dict>);
static_assert(!std::is_copy_constructible_v<Value::List>);

// Copies the keys in iteration order, so a test can compare the whole order with one vector
// comparison.
std::vector<std::string> Keys(const Value::Dict& dict) {
  std::vector<std::string> keys;
  // Dereferencing the iterator yields a temporary pair of references; binding it to a const
  // reference keeps that pair alive for the loop body.
  for (const auto& [key, value] : dict)
    keys.push_back(key);
  return keys;
}

// Runs one value of each type through all the type predicates and GetIf accessors, so an accessor
// that answers for a foreign type fails as surely as one that misses its own.
TEST(ValuesTest, TypeAndAccessorsAgreeForEveryType) {
  struct Case {
    Value value;
    Value::Type type;
  };
  // A plain array is used since its elements are initialised in place; a std::vector filled from a
  // braced list would have to copy the move-only values. The checks after the loop use fixed
  // indices, so new cases belong at the end.
  Case cases[] = {
      {Value(), Value::Type::NONE},
      {Value(true), Value::Type::BOOLEAN},
      {Value(-7), Value::Type::INTEGER},
      {Value(2.5), Value::Type::DOUBLE},
      {Value("text"), Value::Type::STRING},
      {Value(Value::BlobStorage{1, 2}), Value::Type::BINARY},
      {Value(Value::Dict()), Value::Type::DICT},
      {Value(Value::List()), Value::Type::LIST},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message, since the expectations below are the same for all
    // types.
    SCOPED_TRACE(Value::GetTypeName(c.type));
    const Value& v = c.value;
    EXPECT_EQ(c.type, v.type());
    EXPECT_EQ(v.is_none(), c.type == Value::Type::NONE);
    EXPECT_EQ(v.is_bool(), c.type == Value::Type::BOOLEAN);
    EXPECT_EQ(v.is_int(), c.type == Value::Type::INTEGER);
    EXPECT_EQ(v.is_double(), c.type == Value::Type::DOUBLE);
    EXPECT_EQ(v.is_string(), c.type == Value::Type::STRING);
    EXPECT_EQ(v.is_blob(), c.type == Value::Type::BINARY);
    EXPECT_EQ(v.is_dict(), c.type == Value::Type::DICT);
    EXPECT_EQ(v.is_list(), c.type == Value::Type::LIST);
    EXPECT_EQ(v.GetIfBool().has_value(), v.is_bool());
    EXPECT_EQ(v.GetIfInt().has_value(), v.is_int());
    // Integers also read as doubles.
    EXPECT_EQ(v.GetIfDouble().has_value(), v.is_double() || v.is_int());
    EXPECT_EQ(v.GetIfString() != nullptr, v.is_string());
    EXPECT_EQ(v.GetIfBlob() != nullptr, v.is_blob());
    EXPECT_EQ(v.GetIfDict() != nullptr, v.is_dict());
    EXPECT_EQ(v.GetIfList() != nullptr, v.is_list());
    // A default-constructed value of the type is its "empty" form.
    EXPECT_EQ(c.type, Value(c.type).type());
  }

  // The loop only proves that accessors answer; these lines prove they return the stored payload.
  // Index 2 is read twice to show that -7 also comes back as -7.0.
  EXPECT_TRUE(cases[1].value.GetBool());
  EXPECT_EQ(-7, cases[2].value.GetInt());
  EXPECT_EQ(-7.0, cases[2].value.GetDouble());
  EXPECT_EQ(2.5, cases[3].value.GetDouble());
  EXPECT_EQ("text", cases[4].value.GetString());
  EXPECT_EQ((Value::BlobStorage{1, 2}), cases[5].value.GetBlob());
}

// The explicit length of 3 keeps the embedded NUL in the string. Both length-aware constructors
// must preserve it, while the const char* form is tried with bytes above 0x7F instead, as a C
// string ends at its first NUL.
TEST(ValuesTest, StringConstructorsKeepBytes) {
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(with_nul, Value(std::string_view(with_nul)).GetString());
  EXPECT_EQ(with_nul, Value(std::string(with_nul)).GetString());
  EXPECT_EQ("\xC3\xA9", Value("\xC3\xA9").GetString());
}

TEST(ValuesDeathTest, WrongTypeAccessIsFatal) {
  // The threadsafe style re-executes the test binary for each death check instead of continuing in
  // a bare fork, which is slower but reliable when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern matches any output, so these checks demand a crash but not a particular
  // message.
  EXPECT_DEATH(Value("1").GetInt(), "");
  // Numeric conversion goes one way: GetDouble() accepts an integer, GetInt() must not accept a
  // double.
  EXPECT_DEATH(Value(1.5).GetInt(), "");
  EXPECT_DEATH(Value(1).GetBool(), "");
  EXPECT_DEATH(Value(Value::List()).GetDict(), "");
  EXPECT_DEATH(std::move(Value(1)).TakeString(), "");
  Value::List list;
  EXPECT_DEATH(list.front(), "");
  // The fatal calls run in a child process, so the list is still usable here. With one element,
  // index 1 is the first one out of range.
  list.Append(1);
  EXPECT_DEATH(list[1], "");
}

TEST(ValuesTest, CloneIsDeepAndEqual) {
  Value::Dict inner =
      Value::Dict().Set("x", 1).Set("blob", Value::BlobStorage{9});
  Value original(Value::Dict()
                     .Set("inner", std::move(inner))
                     .Set("list", Value::List().Append("a").Append(2.0)));
  Value copy = original.Clone();
  EXPECT_EQ(original, copy);

  // Changes the copy at two nested places, one in a dictionary and one in a list. If Clone()
  // shared either child, the original would show x as 2 or a list of three elements below.
  copy.GetDict().FindDict("inner")->Set("x", 2);
  copy.GetDict().FindList("list")->Append(true);
  EXPECT_NE(original, copy);
  EXPECT_EQ(1, original.GetDict().FindDict("inner")->FindInt("x"));
  EXPECT_EQ(2u, original.GetDict().FindList("list")->size());
}

TEST(ValuesTest, Comparisons) {
  // Different types never compare equal, and order by type.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value(0), Value(false));
  EXPECT_NE(Value(), Value(Value::Dict()));
  EXPECT_LT(Value(), Value(false));
  EXPECT_LT(Value(true), Value(0));
  // The type decides before the number does: INTEGER precedes DOUBLE in the enum, so 100 sorts
  // below -1.0.
  EXPECT_LT(Value(100), Value(-1.0));
  EXPECT_LT(Value(1e9), Value(""));

  EXPECT_LT(Value(1), Value(2));
  EXPECT_LT(Value("ab"), Value("b"));
  EXPECT_GT(Value("b"), Value("ab"));
  EXPECT_LE(Value(2), Value(2));
  EXPECT_GE(Value(2), Value(2));

  Value::Dict a = Value::Dict().Set("k", 1);
  Value::Dict b = Value::Dict().Set("k", 2);
  Value::Dict c = Value::Dict().Set("j", 5);
  EXPECT_LT(a, b);
  EXPECT_LT(c, a);  // Keys compare before values.
  EXPECT_NE(a, b);
  EXPECT_EQ(a, a.Clone());
  EXPECT_NE(a, Value::Dict().Set("k", 1).Set("l", 1));

  // A list that is a prefix of another sorts first, even though the extra element is 0.
  EXPECT_LT(Value::List().Append(1), Value::List().Append(1).Append(0));
  EXPECT_EQ(Value::List().Append("x"), Value::List().Append("x"));
}

// The Take methods are rvalue-qualified, so the caller has to write std::move to give up the
// payload.
TEST(ValuesTest, TakeMovesPayloadOut) {
  Value s("payload");
  EXPECT_EQ("payload", std::move(s).TakeString());
  Value d(Value::Dict().Set("a", 1));
  Value::Dict dict = std::move(d).TakeDict();
  EXPECT_EQ(1, dict.FindInt("a"));
  Value l(Value::List().Append(3));
  EXPECT_EQ(1u, std::move(l).TakeList().size());
  Value blob(Value::BlobStorage{1, 2, 3});
  EXPECT_EQ(3u, std::move(blob).TakeBlob().size());
}

TEST(ValuesTest, MovingChildOverParentKeepsChild) {
  // The child lives inside the value it replaces.
  Value root(Value::Dict().Set(
      "child", Value::Dict().Set("grandchild", Value::List().Append("x"))));
  // The assignment must secure the child before it destroys the old dictionary, because the source
  // is owned by that dictionary. Destroying first would move from freed memory.
  root = std::move(*root.GetDict().Find("child"));
  ASSERT_TRUE(root.is_dict());
  const Value::List* list = root.GetDict().FindList("grandchild");
  ASSERT_TRUE(list);
  EXPECT_EQ("x", (*list)[0].GetString());

  Value::Dict dict = Value::Dict().Set("a", Value::Dict().Set("b", "kept"));
  // The same hazard through Set(): the new value sits inside the very entry that is being
  // replaced.
  dict.Set("a", std::move(*dict.FindDict("a")->Find("b")));
  EXPECT_EQ("kept", *dict.FindString("a"));

  Value::Dict outer = Value::Dict().Set("in", Value::Dict().Set("v", 7));
  // Here the payload types are assigned directly, so the move assignments of Dict and, below, List
  // must cope with a nested source on their own.
  outer = std::move(*outer.FindDict("in"));
  EXPECT_EQ(7, outer.FindInt("v"));

  Value::List list2 = Value::List().Append(Value::List().Append(5));
  list2 = std::move(list2[0].GetList());
  ASSERT_EQ(1u, list2.size());
  EXPECT_EQ(5, list2[0].GetInt());
}

TEST(ValuesDictTest, IteratesSortedByKeyWhateverTheInsertionOrder) {
  // Listed in unsigned byte order: the empty key first, capitals before lower case, "a.b" before
  // "ab" because '.' is 0x2E and 'b' is 0x62, and non-ASCII keys last since their lead bytes are
  // above 0x7F.
  const std::vector<std::string> sorted = {
      "", "B", "Z", "a", "a.b", "ab", "b", "\xC3\xA9", "\xE2\x82\xAC"};
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8},
      {8, 7, 6, 5, 4, 3, 2, 1, 0},
      {5, 0, 8, 3, 7, 1, 4, 6, 2},
  };
  for (const auto& order : orders) {
    Value::Dict dict;
    // Each key gets its sorted position as its value, so a correct dictionary yields 0 to 8 in
    // sequence whatever order was used.
    for (int i : order)
      dict.Set(sorted[i], i);
    EXPECT_EQ(sorted, Keys(dict));
    // The values travel with their keys.
    int expected = 0;
    for (const auto& [key, value] : dict)
      EXPECT_EQ(expected++, value.GetInt()) << key;
  }
}

// Values stay where they are while other keys come and go, wherever the
// new keys sort.
TEST(ValuesDictTest, PointersSurviveOtherInsertionsAndRemovals) {
  Value::Dict dict;
  // Addresses handed out by Set(), compared with fresh lookups after the churn.
  std::vector<const Value*> kept;
  for (int i = 0; i < 10; ++i)
    kept.push_back(dict.Set("b" + std::to_string(i), i));
  const Value::Dict* nested =
      &dict.Set("m", Value::Dict().Set("a", 1))->GetDict();
  // Before, between and after the kept keys, many enough to regrow the
  // storage several times; then half of them go again.
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    dict.Set("a" + n, i);
    // Lands between two kept keys: for i = 13 the key is "b3-13", which sorts after "b3" and
    // before "b4".
    dict.Set("b" + std::to_string(i % 10) + "-" + n, i);
    dict.Set("z" + n, i);
  }
  // Only the even-numbered "a" and "b" keys go, so entries shift down in the array while many
  // neighbours remain.
  for (int i = 0; i < 300; i += 2) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(dict.Remove("a" + n));
    EXPECT_TRUE(dict.Remove("b" + std::to_string(i % 10) + "-" + n));
  }
  // Replacing a value keeps its slot.
  EXPECT_EQ(kept[3], dict.Set("b3", 33));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Checks identity first, then content through the old pointer, so a value that was moved or
    // swapped with another is caught.
    EXPECT_EQ(kept[i], dict.Find("b" + std::to_string(i)));
    EXPECT_EQ(i == 3 ? 33 : i, kept[i]->GetInt());
  }
  EXPECT_EQ(nested, dict.FindDict("m"));
  EXPECT_EQ(1, nested->FindInt("a"));
}

TEST(ValuesDictTest, SetFindRemoveExtract) {
  Value::Dict dict;
  EXPECT_TRUE(dict.empty());
  Value* stored = dict.Set("n", 1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(1, stored->GetInt());
  dict.Set("b", false);
  dict.Set("d", 0.5);
  dict.Set("s", "str");
  dict.Set("s2", std::string("moved"));
  dict.Set("blob", Value::BlobStorage{7});
  dict.Set("dict", Value::Dict().Set("x", 1));
  dict.Set("list", Value::List().Append(1));
  dict.Set("none", Value());
  EXPECT_EQ(9u, dict.size());

  EXPECT_EQ(1, dict.FindInt("n"));
  EXPECT_EQ(1.0, dict.FindDouble("n"));
  // Compares the contained value: a stored false is a present optional, so testing the optional
  // itself would report true.
  EXPECT_EQ(false, dict.FindBool("b"));
  EXPECT_EQ(0.5, dict.FindDouble("d"));
  ASSERT_TRUE(dict.FindString("s"));
  EXPECT_EQ("str", *dict.FindString("s"));
  EXPECT_EQ("moved", *dict.FindString("s2"));
  ASSERT_TRUE(dict.FindBlob("blob"));
  EXPECT_EQ(7, (*dict.FindBlob("blob"))[0]);
  ASSERT_TRUE(dict.FindDict("dict"));
  EXPECT_EQ(1, dict.FindDict("dict")->FindInt("x"));
  ASSERT_TRUE(dict.FindList("list"));
  ASSERT_TRUE(dict.Find("none"));
  EXPECT_TRUE(dict.Find("none")->is_none());

  // Absent keys and wrong types.
  EXPECT_FALSE(dict.Find("missing"));
  EXPECT_FALSE(dict.FindInt("d"));
  EXPECT_FALSE(dict.FindBool("n"));
  EXPECT_FALSE(dict.FindString("n"));
  EXPECT_FALSE(dict.FindDict("list"));
  EXPECT_FALSE(dict.FindList("dict"));
  EXPECT_FALSE(dict.FindDouble("s"));
  EXPECT_FALSE(dict.FindBlob("s"));

  // Replacing keeps one entry; other pointers stay valid.
  const Value* other = dict.Find("d");
  // The new value has a different type, yet the entry is reused and the count stays at 9.
  dict.Set("n", "now a string");
  EXPECT_EQ(9u, dict.size());
  EXPECT_EQ("now a string", *dict.FindString("n"));
  EXPECT_EQ(other, dict.Find("d"));

  EXPECT_TRUE(dict.contains("n"));
  EXPECT_TRUE(dict.Remove("n"));
  EXPECT_FALSE(dict.Remove("n"));
  EXPECT_FALSE(dict.contains("n"));

  std::optional<Value> extracted = dict.Extract("dict");
  ASSERT_TRUE(extracted);
  EXPECT_EQ(1, extracted->GetDict().FindInt("x"));
  EXPECT_FALSE(dict.Extract("dict"));

  auto it = dict.find("b");
  ASSERT_NE(it, dict.end());
  EXPECT_EQ("b", it->first);
  // Erasing returns the next entry in key order, which is "blob", the first remaining key after
  // "b".
  it = dict.erase(it);
  ASSERT_NE(it, dict.end());
  EXPECT_EQ("blob", it->first);
  EXPECT_EQ(dict.end(), dict.find("b"));

  // Mutation through iteration.
  for (auto [key, value] : dict) {
    // The binding holds a pair of references, so although it is taken by value, the append changes
    // the stored string.
    if (value.is_string())
      value.GetString() += "!";
  }
  EXPECT_EQ("str!", *dict.FindString("s"));

  dict.clear();
  EXPECT_TRUE(dict.empty());
  EXPECT_EQ(dict.begin(), dict.end());
}

TEST(ValuesDictTest, MergeIsDeep) {
  Value::Dict base = Value::Dict()
                         .Set("keep", 1)
                         .Set("replace", 1)
                         .Set("nested", Value::Dict().Set("a", 1).Set("b", 1))
                         .Set("dict_to_int", Value::Dict().Set("a", 1));
  base.Merge(Value::Dict()
                 .Set("replace", "two")
                 .Set("nested", Value::Dict().Set("b", 2).Set("c", 2))
                 .Set("dict_to_int", 5)
                 .Set("new", Value::List()));
  // Under "nested", a survives from the base, b is overwritten and c is added. "dict_to_int" is a
  // dictionary on one side only, so it is replaced outright.
  Value::Dict expected =
      Value::Dict()
          .Set("keep", 1)
          .Set("replace", "two")
          .Set("nested", Value::Dict().Set("a", 1).Set("b", 2).Set("c", 2))
          .Set("dict_to_int", 5)
          .Set("new", Value::List());
  EXPECT_EQ(expected, base);
}

TEST(ValuesDictTest, DottedPaths) {
  Value::Dict dict;
  ASSERT_TRUE(dict.SetByDottedPath("a.b.c", 1));
  ASSERT_TRUE(dict.SetByDottedPath("a.b.d", "x"));
  ASSERT_TRUE(dict.SetByDottedPath("a.e", true));
  ASSERT_TRUE(dict.SetByDottedPath("top", 2.5));
  EXPECT_EQ(1, dict.FindIntByDottedPath("a.b.c"));
  EXPECT_EQ("x", *dict.FindStringByDottedPath("a.b.d"));
  EXPECT_EQ(true, dict.FindBoolByDottedPath("a.e"));
  EXPECT_EQ(2.5, dict.FindDoubleByDottedPath("top"));
  EXPECT_EQ(1.0, dict.FindDoubleByDottedPath("a.b.c"));
  ASSERT_TRUE(dict.FindDictByDottedPath("a.b"));
  EXPECT_EQ(2u, dict.FindDictByDottedPath("a.b")->size());
  // The path walks real nesting.
  EXPECT_EQ(1, dict.FindDict("a")->FindDict("b")->FindInt("c"));

  EXPECT_FALSE(dict.FindByDottedPath("a.x.c"));
  EXPECT_FALSE(dict.FindByDottedPath("a.b.c.d"));   // Walks into an int.
  EXPECT_FALSE(dict.FindIntByDottedPath("a.b.d"));  // Wrong type.
  // The trailing dot asks for an empty key inside "a.b"; it must not be treated as "a.b" itself.
  EXPECT_FALSE(dict.FindByDottedPath("a.b."));
  EXPECT_FALSE(dict.FindListByDottedPath("a"));

  // A non-dictionary on the way is not overwritten.
  EXPECT_FALSE(dict.SetByDottedPath("a.b.c.deeper", 3));
  // "top" holds a double, so the walk stops at the first component; the reads that follow confirm
  // that the failed calls changed nothing.
  EXPECT_FALSE(dict.SetByDottedPath("top.x.y", 3));
  EXPECT_EQ(1, dict.FindIntByDottedPath("a.b.c"));
  EXPECT_EQ(2.5, dict.FindDoubleByDottedPath("top"));
  // The last component may replace anything.
  ASSERT_TRUE(dict.SetByDottedPath("a.b.c", Value::List()));
  EXPECT_TRUE(dict.FindListByDottedPath("a.b.c"));

  // Keys containing dots are reachable only directly.
  dict.Set("k.with.dots", 1);
  EXPECT_FALSE(dict.FindByDottedPath("k.with.dots"));
  EXPECT_EQ(1, dict.FindInt("k.with.dots"));

  // Removing prunes parents that become empty, and only those.
  EXPECT_TRUE(dict.RemoveByDottedPath("a.b.c"));
  // "a.b" still holds d, so it stays. Extracting d then empties and prunes "a.b", while "a"
  // survives because of e, until that goes too.
  EXPECT_TRUE(dict.FindDictByDottedPath("a.b"));
  std::optional<Value> d = dict.ExtractByDottedPath("a.b.d");
  ASSERT_TRUE(d);
  EXPECT_EQ("x", d->GetString());
  EXPECT_FALSE(dict.FindByDottedPath("a.b"));
  EXPECT_TRUE(dict.FindByDottedPath("a.e"));
  EXPECT_TRUE(dict.RemoveByDottedPath("a.e"));
  EXPECT_FALSE(dict.contains("a"));
  EXPECT_FALSE(dict.RemoveByDottedPath("a.e"));
  EXPECT_FALSE(dict.RemoveByDottedPath("top.x"));
  EXPECT_TRUE(dict.contains("top"));
}

TEST(ValuesListTest, Operations) {
  Value::List list;
  list.Append(1).Append(true).Append(2.5).Append("s").Append(std::string("t"));
  list.Append(Value::Dict().Set("k", 1));
  list.Append(Value::List().Append(1));
  list.Append(Value::BlobStorage{1});
  list.Append(Value());
  ASSERT_EQ(9u, list.size());
  EXPECT_EQ(1, list.front().GetInt());
  EXPECT_TRUE(list.back().is_none());
  EXPECT_EQ("s", list[3].GetString());

  EXPECT_TRUE(list.contains(1));
  // Matching follows operator==, so the integer 1 is not found as 1.0.
  EXPECT_FALSE(list.contains(1.0));
  EXPECT_TRUE(list.contains(true));
  EXPECT_TRUE(list.contains(2.5));
  EXPECT_TRUE(list.contains("t"));
  EXPECT_FALSE(list.contains("u"));
  EXPECT_TRUE(list.contains(Value::Dict().Set("k", 1)));
  EXPECT_FALSE(list.contains(Value::Dict().Set("k", 2)));
  EXPECT_TRUE(list.contains(Value::List().Append(1)));
  EXPECT_TRUE(list.contains(Value()));

  auto it = list.Insert(list.begin() + 1, Value("inserted"));
  EXPECT_EQ("inserted", it->GetString());
  EXPECT_EQ("inserted", list[1].GetString());
  EXPECT_EQ(true, list[2].GetBool());
  EXPECT_EQ(10u, list.size());

  // The iterator is reassigned from each call, because inserting into or erasing from the
  // underlying vector invalidates earlier ones.
  it = list.erase(list.begin());
  EXPECT_EQ("inserted", it->GetString());
  // Of the nine elements left, the first five are kept: "inserted", true, 2.5, "s" and "t".
  it = list.erase(list.begin() + 5, list.end());
  EXPECT_EQ(list.end(), it);
  ASSERT_EQ(5u, list.size());

  list.Append("s").Append("s");
  EXPECT_EQ(3u, list.EraseValue(Value("s")));
  EXPECT_EQ(0u, list.EraseValue(Value("s")));
  // Erasing an element by a reference to itself.
  list.Append(7).Append(7);
  // The argument refers to the last element of the list being compacted. Both sevens must still be
  // counted, even though erasing shifts and destroys elements, possibly including the one referred
  // to.
  EXPECT_EQ(2u, list.EraseValue(list.back()));
  EXPECT_EQ(1u, list.EraseIf([](const Value& v) { return v.is_bool(); }));

  std::vector<std::string> remaining;
  for (const Value& v : list)
    remaining.push_back(Value::GetTypeName(v.type()));
  EXPECT_EQ((std::vector<std::string>{"string", "double", "string"}),
            remaining);

  Value::List copy = list.Clone();
  EXPECT_EQ(list, copy);
  copy[0].GetString() = "changed";
  EXPECT_EQ("inserted", list[0].GetString());

  list.clear();
  EXPECT_TRUE(list.empty());
}

TEST(ValuesTest, DebugStringNeverFails) {
  Value::Dict dict =
      Value::Dict()
          .Set("blob", Value::BlobStorage{1, 2, 3})
          .Set("nan", std::numeric_limits<double>::quiet_NaN())
          .Set("list", Value::List().Append(1).Append(
                           -std::numeric_limits<double>::infinity()));
  // Keys print in sorted order, so "list" comes before "nan" although it was set later.
  EXPECT_EQ(
      "{\n"
      "   \"blob\": <binary: 3 bytes>,\n"
      "   \"list\": [ 1, -Infinity ],\n"
      "   \"nan\": NaN\n"
      "}\n",
      dict.DebugString());
  EXPECT_EQ("\"a\"\n", Value("a").DebugString());

  // Absurd nesting is summarised instead of recursing without bound.
  Value::List deep;
  // Each round wraps the previous list in a new one, giving 5000 levels around an empty list.
  for (int i = 0; i < 5000; ++i)
    deep = Value::List().Append(std::move(deep));
  std::string text = deep.DebugString();
  EXPECT_NE(std::string::npos, text.find("[...]"));
}

}  // namespace
}  // namespace base
