/*
 * Runs short script expressions through NativeImage::TryConvertNativeImage and checks the returned
 * flag, the image pointer and where the error text ends up. One table drives it: each row is tried
 * once throwing and once warning, and the same text must arrive as an exception or as a log
 * message. The image file and the script global must exist before the loop, because the
 * expressions refer to them.
 */
#include "shell/common/api/kestrune_api_native_image.h"

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_converters/test_support/image_files.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune::api {
namespace {

using NativeImageTest = gin::V8Test;

TEST_F(NativeImageTest, TryConvertNativeImage) {
  v8::HandleScope scope(isolate());
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath icon = dir.GetPath().Append("icon.png");
  ASSERT_TRUE(test::WritePng(icon, 3, 2));
  const std::string missing = dir.GetPath().Append("none.png").value();
  gin::Handle<NativeImage> existing = NativeImage::CreateEmpty(isolate());
  // Makes the wrapper reachable from script, so that the source text "existing" evaluates to this
  // very object.
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "existing"), existing.ToV8())
      .Check();

  const std::string kNotAnImage = "Argument must be a file path or a NativeImage";
  struct Case {
    std::string source;
    // Empty when the conversion succeeds.
    std::string error;
    // DIP width of the image given back, when there is one.
    int width;
  } cases[] = {
      {"'" + icon.value() + "'", "", 3},
      {"existing", "", 0},
      // Null is the empty path, which loads nothing.
      {"null", "Failed to load image from path ''", 0},
      {"'" + missing + "'", "Failed to load image from path '" + missing + "'",
       0},
      {"42", kNotAnImage, -1},
      {"undefined", kNotAnImage, -1},
      {"({})", kNotAnImage, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Log capture, TryCatch and pointer are made anew for each mode, so nothing left by the
    // throwing pass can satisfy the warning pass.
    for (NativeImage::OnConvertError mode :
         {NativeImage::OnConvertError::kThrow,
          NativeImage::OnConvertError::kWarn}) {
      const bool throwing = mode == NativeImage::OnConvertError::kThrow;
      vyrk::test::ScopedLogCapture log;
      v8::TryCatch try_catch(isolate());
      NativeImage* image = nullptr;
      const bool ok = NativeImage::TryConvertNativeImage(
          isolate(), RunScript(c.source), &image, mode);
      EXPECT_EQ(c.error.empty(), ok);
      // A width of 0 still demands an object, the empty image, even where the conversion fails; -1
      // demands a null pointer.
      if (c.width >= 0) {
        ASSERT_TRUE(image);
        EXPECT_EQ(c.width, image->image().Width());
      } else {
        EXPECT_FALSE(image);
      }
      if (c.source == "existing") {
        EXPECT_EQ(existing.get(), image);
      }
      std::vector<vyrk::test::ScopedLogCapture::Message> messages = log.Take();
      if (c.error.empty() || throwing) {
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(!c.error.empty(), try_catch.HasCaught());
        if (try_catch.HasCaught()) {
          v8::Local<v8::String> text;
          ASSERT_TRUE(
              try_catch.Exception()->ToString(context()).ToLocal(&text));
          // The prefix comes from stringifying the exception, so this also pins its class: a
          // TypeError would read "TypeError: ...".
          EXPECT_EQ("Error: " + c.error, gin::V8ToString(isolate(), text));
        }
      } else {
        EXPECT_FALSE(try_catch.HasCaught());
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(logging::LOGGING_WARNING, messages[0].severity);
        EXPECT_EQ(c.error, messages[0].text);
      }
    }
  }
}

}  // namespace
}  // namespace kestrune::api
