/*
 * Runs the dictionary helpers against a live V8 isolate. Objects are mostly written as JavaScript
 * source, turned into native handles, then read or changed from C++ and checked from either side.
 * The tests go from plain reads and writes, through how long a persistent dictionary holds its
 * object, to option copies, where counted getter calls and caught exceptions show when the
 * caller's script runs. Objects that script must inspect are first set as globals.
 */
#include "shell/common/gin_helper/dictionary.h"

#include <string>
#include <vector>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/persistent_dictionary.h"

namespace gin_helper {
namespace {

class GinHelperDictionaryTest : public gin::V8Test {
 protected:
  // `source` must evaluate to an object, because the cast converts nothing. Object literals are
  // passed in parentheses, as a leading brace would otherwise be parsed as a block. The result
  // lives in the caller's handle scope.
  Dictionary FromScript(const char* source) {
    return Dictionary(isolate(), RunScript(source).As<v8::Object>());
  }
};

TEST_F(GinHelperDictionaryTest, GetReadsOnlyPresentConvertibleKeys) {
  v8::HandleScope scope(isolate());
  Dictionary dict = FromScript(
      "({ name: 'n', count: 3, fn() {}, notFn: 1, undef: undefined,"
      "   __proto__: { inherited: 'i' },"
      "   get bad() { throw new Error('x'); } })");

  // The starting value is a marker: a failed read that wrote to `text` would show as a change.
  std::string text = "unchanged";
  EXPECT_TRUE(dict.Get("name", &text));
  EXPECT_EQ("n", text);
  EXPECT_TRUE(dict.Get("inherited", &text));
  EXPECT_EQ("i", text);

  // Three ways to fail without an exception: no such key, a number where a string is wanted, and
  // undefined where a string is wanted.
  text = "unchanged";
  EXPECT_FALSE(dict.Get("missing", &text));
  EXPECT_FALSE(dict.Get("count", &text));
  EXPECT_FALSE(dict.Get("undef", &text));
  {
    // The getter behind "bad" throws. Catching that here keeps the exception from reaching the
    // calls further down.
    v8::TryCatch try_catch(isolate());
    EXPECT_FALSE(dict.Get("bad", &text));
  }
  EXPECT_EQ("unchanged", text);

  // A present key with an undefined value reads as a present value.
  v8::Local<v8::Value> value;
  EXPECT_TRUE(dict.Get("undef", &value));
  EXPECT_TRUE(value->IsUndefined());
  EXPECT_FALSE(dict.Get("missing", &value));

  v8::Local<v8::Function> fn;
  EXPECT_TRUE(dict.Get("fn", &fn));
  EXPECT_FALSE(dict.Get("notFn", &fn));

  // The first element converts and the second does not. Get() fills a local vector and moves it
  // out only on success, so `list` still holds 7 rather than a partial result.
  std::vector<int32_t> list = {7};
  EXPECT_FALSE(FromScript("({ list: [1, 'x'] })").Get("list", &list));
  EXPECT_EQ(std::vector<int32_t>{7}, list);
}

TEST_F(GinHelperDictionaryTest, SetHasDeleteAndHelpers) {
  v8::HandleScope scope(isolate());
  Dictionary dict = Dictionary::CreateEmpty(isolate());
  EXPECT_TRUE(dict.Set("a", 1));
  EXPECT_TRUE(dict.SetReadOnly("fixed", std::string("f")));
  EXPECT_TRUE(dict.SetMethod("twice", [](int32_t x) { return 2 * x; }));
  EXPECT_TRUE(dict.Has("a"));
  EXPECT_TRUE(dict.Has("toString"));  // inherited
  EXPECT_TRUE(dict.Delete("a"));
  EXPECT_FALSE(dict.Has("a"));

  // Made a global so that the scripts below can reach the natively built object as `d`.
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "d"), dict.GetHandle())
      .Check();
  EXPECT_EQ("8", RunScriptToString("d.twice(4)"));
  // In sloppy mode a refused assignment or delete is silent, so the script runs on to its last
  // expression. That gives "f" for the unchanged value and "false" for the key missing from
  // Object.keys().
  EXPECT_EQ("f false", RunScriptToString("d.fixed = 'g'; delete d.fixed;"
                                         "d.fixed + ' ' + "
                                         "Object.keys(d).includes('fixed')"));

  // A default-made dictionary has no object behind it, and its calls report failure rather than
  // crash.
  Dictionary empty;
  int32_t number = 0;
  EXPECT_FALSE(empty.Get("a", &number));
  EXPECT_FALSE(empty.Set("a", 1));
  EXPECT_FALSE(empty.Has("a"));
  EXPECT_FALSE(empty.SetMethod("f", [] {}));
}

TEST_F(GinHelperDictionaryTest, PersistentDictionaryKeepsItsObject) {
  // Both are declared outside the inner scope, so that its local handles are gone before the first
  // collection and only persistent handles can keep the object alive.
  PersistentDictionary kept;
  v8::Global<v8::Object> observer;
  {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Object> object = RunScript("({ v: 'x' })").As<v8::Object>();
    kept = PersistentDictionary(isolate(), object);
    observer.Reset(isolate(), object);
    // Once weak, the observer no longer holds the object and becomes empty when the object is
    // collected.
    observer.SetWeak();
  }
  PersistentDictionary copy(kept);
  kept = PersistentDictionary();
  CollectGarbage();
  EXPECT_FALSE(observer.IsEmpty()) << "the copy keeps the object alive";
  std::string value;
  EXPECT_TRUE(copy.Get("v", &value));
  EXPECT_EQ("x", value);
  EXPECT_FALSE(kept.Get("v", &value));

  {
    // A scope of its own releases these local handles before the last collection; left open, they
    // would keep the object alive and the final check would fail.
    v8::HandleScope scope(isolate());
    EXPECT_TRUE(copy.GetHandle()->StrictEquals(observer.Get(isolate())));
  }
  copy = PersistentDictionary();
  CollectGarbage();
  EXPECT_TRUE(observer.IsEmpty());
}

TEST_F(GinHelperDictionaryTest, CopyOptionsReadsEverythingOnce) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Context> context = isolate()->GetCurrentContext();
  // The prototype chain runs from the literal through the object with `inherited` and
  // Base.prototype to Object.prototype. Beside it are a getter that counts its reads, a
  // non-enumerable key, an index key, a symbol key and nesting deeper than the copy goes.
  v8::Local<v8::Object> original =
      RunScript(
          "globalThis.reads = 0;"
          "globalThis.image = new (class Image {})();"
          "class Base { get width() { return 5; } };"
          "globalThis.original = {"
          "  __proto__: { inherited: 'i', __proto__: Base.prototype },"
          "  get counted() { reads++; return 'c'; },"
          "  nested: { deep: { deeper: { deepest: {} } } },"
          "  proxy: new Proxy({ a: 1 }, {}),"
          "  image, list: [1], 0: 'index', [Symbol()]: 's' };"
          "Object.defineProperty(original, 'hidden', { value: 'h' });"
          "original")
          .As<v8::Object>();
  Dictionary copy;
  ASSERT_TRUE(CopyOptions(isolate(), original, &copy));
  EXPECT_EQ(1, RunScript("reads")->Int32Value(context).FromJust());

  // Read later, the copy runs nothing of the caller's.
  context->Global()
      ->Set(context, gin::StringToV8(isolate(), "copy"), copy.GetHandle())
      .Check();
  // In the first case the getter's "c" is joined to the counter. "c1" means the count is still 1
  // from the copying, so reading the copy did not call the getter again.
  const struct {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"copy.counted + reads", "c1"},
      {"copy.inherited", "i"},
      {"copy.width", "5"},
      {"copy.hidden", "h"},
      {"Object.getPrototypeOf(copy) === Object.prototype", "true"},
      // Plain objects and proxies are copied a few levels down; objects of
      // other kinds are the caller's own.
      {"copy.nested !== original.nested && copy.nested.deep !== "
       "original.nested.deep",
       "true"},
      {"copy.nested.deep.deeper === original.nested.deep.deeper", "true"},
      {"copy.proxy.a", "1"},
      {"copy.image === image && copy.list === original.list", "true"},
      // Index keys and symbols are left out; inherited keys come after the
      // own, and nothing of Object.prototype is taken.
      {"Reflect.ownKeys(copy).join()",
       "counted,nested,proxy,image,list,hidden,inherited,constructor,width"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, RunScriptToString(c.expression)) << c.expression;

  // A copy is taken as it is; what is set on it reaches the caller's
  // object too, nested ones included.
  Dictionary again;
  ASSERT_TRUE(CopyOptions(isolate(), copy.GetHandle(), &again));
  // Comparing handles tests identity, so an equal but separate second copy would fail here.
  EXPECT_TRUE(again.GetHandle() == copy.GetHandle());
  Dictionary nested;
  ASSERT_TRUE(copy.Get("nested", &nested));
  ASSERT_TRUE(SetOnOptions(isolate(), nested.GetHandle(), "frame",
                           v8::False(isolate())));
  EXPECT_EQ("false,false",
            RunScriptToString("[copy.nested.frame, original.nested.frame].join()"));
  // An empty options object was not copied from anything of the caller's, yet writing to it still
  // succeeds.
  Dictionary empty = CreateEmptyOptions(isolate());
  ASSERT_TRUE(CopyOptions(isolate(), empty.GetHandle(), &again));
  EXPECT_TRUE(again.GetHandle() == empty.GetHandle());
  EXPECT_TRUE(SetOnOptions(isolate(), empty.GetHandle(), "show",
                           v8::True(isolate())));
}

TEST_F(GinHelperDictionaryTest, CopyOptionsStopsAtWhatThrows) {
  v8::HandleScope scope(isolate());
  // The throw comes in turn from an own getter, a getter one level down, the listing of a proxy's
  // keys, and a nested proxy's read trap.
  const char* const sources[] = {
      "({ get show() { throw new Error('read'); } })",
      "({ webPreferences: { get preload() { throw new Error('read'); } } })",
      "new Proxy({}, { ownKeys() { throw new Error('read'); } })",
      "({ webPreferences: new Proxy({ a: 1 }, { get() { throw new "
      "Error('read'); } }) })",
  };
  for (const char* source : sources) {
    // A fresh TryCatch for each source, so an exception from one round cannot satisfy the check in
    // the next.
    v8::TryCatch try_catch(isolate());
    Dictionary copy;
    EXPECT_FALSE(
        CopyOptions(isolate(), RunScript(source).As<v8::Object>(), &copy))
        << source;
    // Fatal on failure, since without a caught exception there is no value to turn into a string
    // below.
    ASSERT_TRUE(try_catch.HasCaught()) << source;
    EXPECT_EQ("Error: read",
              gin::V8ToString(isolate(),
                              try_catch.Exception()
                                  ->ToString(isolate()->GetCurrentContext())
                                  .ToLocalChecked()))
        << source;
  }

  // A setter of the caller's that throws fails the write.
  Dictionary copy;
  // A property with only a setter reads as undefined without running script, so the copy succeeds
  // and the setter first runs on the write.
  ASSERT_TRUE(CopyOptions(
      isolate(),
      RunScript("({ set frame(v) { throw new Error('write'); } })")
          .As<v8::Object>(),
      &copy));
  v8::TryCatch try_catch(isolate());
  EXPECT_FALSE(SetOnOptions(isolate(), copy.GetHandle(), "frame",
                            v8::False(isolate())));
  EXPECT_TRUE(try_catch.HasCaught());
}

}  // namespace
}  // namespace gin_helper
