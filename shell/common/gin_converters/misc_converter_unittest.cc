/*
 * Checks three converter families against real V8 values: times to dates, strings to enum values,
 * and images in both directions. The tests are mostly tables of cases. An input is run as script
 * source, or a converted value is stored as a global for a script to inspect. Outputs start from a
 * recognisable value, so a case can show that a failed conversion wrote nothing as well as what it
 * returned.
 */
#include <limits>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_util.h"
#include "base/time/time.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_converters/test_support/image_files.h"
#include "shell/common/gin_converters/time_converter.h"

namespace kestrune {
namespace {

class MiscConverterTest : public gin::V8Test {
 protected:
  // Makes a value reachable by name from later scripts in the same context. Check() aborts the
  // test run if the property can't be set.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), name), value)
        .Check();
  }
};

TEST_F(MiscConverterTest, TimeToJs) {
  v8::HandleScope scope(isolate());
  // FromInternalValue takes microseconds, so -2500 is -2.5 ms and has to come out as -2; rounding
  // down would give -3.
  struct Case {
    base::Time time;
    const char* expected;  // String(date.getTime()).
  } cases[] = {
      {base::Time(), "0"},
      {base::Time::UnixEpoch() + base::Milliseconds(1500), "1500"},
      // Dates keep whole milliseconds (truncated towards zero).
      {base::Time::FromInternalValue(-2500), "-2"},
      {base::Time::FromSecondsSinceUnixEpoch(1e9), "1000000000000"},
      // Beyond the date range, and the infinities: invalid dates.
      {base::Time::Max(), "NaN"},
      {base::Time::Min(), "NaN"},
      {base::Time::FromInternalValue(std::numeric_limits<int64_t>::max() - 1),
       "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    v8::Local<v8::Value> date = ConvertTimeToJS(isolate(), c.time);
    ASSERT_TRUE(date->IsDate());
    SetGlobal("d", date);
    // The time is compared as text because NaN is unequal to itself, so a numeric comparison could
    // never match the invalid dates.
    EXPECT_EQ(c.expected, RunScriptToString("String(d.getTime())"));
  }
}

enum class Fruit { kApple, kBanana, kBananas, kCherry };

// "banana" is a prefix of "bananas", which catches a lookup that compares only part of a name. New
// entries must keep the sorted order or the assertion below stops the build.
constexpr EnumNameEntry<Fruit> kFruits[] = {
    {"apple", Fruit::kApple},
    {"banana", Fruit::kBanana},
    {"bananas", Fruit::kBananas},
    {"cherry", Fruit::kCherry},
};
static_assert(IsSortedEnumTable(kFruits));

// A plain function with one signature, so that its address can be passed as the lookup's
// transform; base::ToLowerASCII is overloaded.
std::string Lower(std::string_view s) {
  return base::ToLowerASCII(s);
}

TEST_F(MiscConverterTest, EnumFromStringWithLookup) {
  v8::HandleScope scope(isolate());
  // "Cherry" appears twice: it fails as written and matches once lowered. The last case has a
  // toString() that returns a listed name and must still fail, since only real strings count.
  struct Case {
    const char* source;
    bool lower_case;
    bool ok;
    Fruit expected;
  } cases[] = {
      {"'apple'", false, true, Fruit::kApple},
      {"'banana'", false, true, Fruit::kBanana},
      {"'bananas'", false, true, Fruit::kBananas},
      {"'cherry'", false, true, Fruit::kCherry},
      {"'Cherry'", false, false, {}},
      {"'Cherry'", true, true, Fruit::kCherry},
      {"'banan'", false, false, {}},
      {"'bananass'", false, false, {}},
      {"'zebra'", false, false, {}},
      {"''", false, false, {}},
      {"1", false, false, {}},
      {"({toString() { return 'apple'; }})", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // 99 is no enumerator, so finding it afterwards proves that a failed lookup left the output
    // alone.
    Fruit out = static_cast<Fruit>(99);
    bool ok =
        ConvertEnumFromStringWithLookup(isolate(), RunScript(c.source), kFruits,
                                        &out, c.lower_case ? &Lower : nullptr);
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.ok ? c.expected : static_cast<Fruit>(99), out);
  }
}

TEST_F(MiscConverterTest, ImageFromJs) {
  v8::HandleScope scope(isolate());
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  base::FilePath png = dir.GetPath().Append("icon.png");
  // The name ends in .png but the content is text, so this path has to fail on decoding, not on a
  // missing file.
  base::FilePath not_image = dir.GetPath().Append("notes.png");
  ASSERT_TRUE(test::WritePng(png, 3, 2));
  ASSERT_TRUE(base::WriteFile(not_image, "not an image"));

  // 4 pixels at scale 2 are 2 DIP, the width expected for "image" below.
  gin::Handle<api::NativeImage> native = api::NativeImage::Create(
      isolate(),
      gfx::Image(gfx::ImageSkia(gfx::ImageSkiaRep::CreateARGB32(4, 4, 2.0f))));
  SetGlobal("image", native.ToV8());
  SetGlobal("pngPath", gin::StringToV8(isolate(), png.value()));
  SetGlobal("badPath", gin::StringToV8(isolate(), not_image.value()));
  SetGlobal("missingPath",
            gin::StringToV8(isolate(), dir.GetPath().Append("none").value()));

  const gfx::Image kUntouched(
      gfx::ImageSkia(gfx::ImageSkiaRep::CreateARGB32(1, 1, 3.0f)));
  // null and undefined differ: null succeeds without touching the output, while undefined is a
  // failure.
  struct Case {
    const char* source;
    bool ok;
    // DIP width of the resulting image; -1 for the untouched image.
    int width;
  } cases[] = {
      {"null", true, -1},         {"image", true, 2},
      {"pngPath", true, 3},       {"badPath", false, -1},
      {"missingPath", false, -1}, {"''", false, -1},
      {"undefined", false, -1},   {"42", false, -1},
      {"({})", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The copy shares its backing with kUntouched, so the identity check below fails if the
    // converter assigns anything, even an equal-looking image.
    gfx::Image out = kUntouched;
    EXPECT_EQ(c.ok, ConvertImageFromJS(isolate(), RunScript(c.source), &out));
    if (c.width < 0) {
      EXPECT_TRUE(
          out.AsImageSkia().BackedBySameObjectAs(kUntouched.AsImageSkia()));
    } else {
      EXPECT_EQ(c.width, out.Width());
    }
  }

  // A fresh image stays empty for null.
  gfx::Image fresh;
  EXPECT_TRUE(ConvertImageFromJS(isolate(), v8::Null(isolate()), &fresh));
  EXPECT_TRUE(fresh.IsEmpty());

  // The multi-scale form shares the NativeImage's representations.
  gfx::ImageSkia skia;
  ASSERT_TRUE(ConvertImageSkiaFromJS(isolate(), RunScript("image"), &skia));
  EXPECT_TRUE(skia.BackedBySameObjectAs(native->image().AsImageSkia()));
  // Null keeps it there as well; a failure keeps it too.
  EXPECT_TRUE(ConvertImageSkiaFromJS(isolate(), v8::Null(isolate()), &skia));
  EXPECT_TRUE(skia.BackedBySameObjectAs(native->image().AsImageSkia()));
  // `skia` still holds the image from the first conversion, so this shows that a failure doesn't
  // clear an earlier result.
  EXPECT_FALSE(ConvertImageSkiaFromJS(isolate(), RunScript("badPath"), &skia));
  EXPECT_TRUE(skia.BackedBySameObjectAs(native->image().AsImageSkia()));

  // To JS: a new NativeImage over the same image.
  v8::Local<v8::Value> back = ConvertImageToJS(isolate(), native->image());
  api::NativeImage* unwrapped =
      gin::UnwrapNative<api::NativeImage>(isolate(), back);
  ASSERT_TRUE(unwrapped);
  // The wrapper must be a different object, while the check after it requires the pixels to be
  // shared rather than copied.
  EXPECT_NE(native.get(), unwrapped);
  EXPECT_TRUE(unwrapped->image().AsImageSkia().BackedBySameObjectAs(
      native->image().AsImageSkia()));
}

}  // namespace
}  // namespace kestrune
