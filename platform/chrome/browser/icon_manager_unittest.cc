/*
 * Checks how content types are read from real files in a temporary directory, and how the manager
 * loads and caches icons for them. The fixture turns the asynchronous load into a blocking call,
 * so a test can compare the cache before and after it.
 */
#include "chrome/browser/icon_manager.h"

#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "chrome/browser/icon_loader.h"
#include "gtest/gtest.h"
#include "ui/views/test_support/views_test_util.h"

namespace {

TEST(IconLoaderTest, ReadsTheTypeFromTheNameAndTheContents) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath text = dir.GetPath().Append("notes.txt");
  ASSERT_TRUE(base::WriteFile(text, "hello\n"));
  const base::FilePath script = dir.GetPath().Append("run-me");
  ASSERT_TRUE(base::WriteFile(script, "#!/bin/sh\necho hi\n"));

  EXPECT_EQ("text/plain", IconLoader::ReadContentType(text));
  // No name to go by: the first bytes decide.
  EXPECT_EQ("application/x-shellscript", IconLoader::ReadContentType(script));
  // A file that is not there is typed by its name.
  EXPECT_EQ("image/png",
            IconLoader::ReadContentType(dir.GetPath().Append("missing.png")));
}

class IconManagerTest : public testing::Test {
 protected:
  // A fatal failure in SetUp() makes gtest skip the test body, so no test runs without the toolkit
  // or the directory.
  void SetUp() override {
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
  }

  // Loads and waits for the answer.
  gfx::Image Load(const base::FilePath& path, IconLoader::IconSize size) {
    std::optional<gfx::Image> result;
    // The callback writes to these locals through raw pointers. That works because Run() blocks
    // until the quit closure, which the callback runs last, has been called.
    base::RunLoop run_loop;
    manager_.LoadIcon(path, size, 1.0f,
                      base::BindOnce(
                          [](std::optional<gfx::Image>* out,
                             base::OnceClosure done, gfx::Image image) {
                            *out = image;
                            std::move(done).Run();
                          },
                          &result, run_loop.QuitClosure()));
    run_loop.Run();
    return result.value_or(gfx::Image());
  }

  // Declared before the manager, so it is built first and destroyed last: the manager's tasks and
  // replies need it.
  base::test::TaskEnvironment task_environment_{
      base::test::TaskEnvironment::MainThreadType::UI};
  base::ScopedTempDir dir_;
  IconManager manager_;
};

TEST_F(IconManagerTest, LoadsThemedIconsAtTheirSizesAndKeepsThem) {
  const base::FilePath text = dir_.GetPath().Append("notes.txt");
  ASSERT_TRUE(base::WriteFile(text, "hello\n"));
  struct Case {
    IconLoader::IconSize size;
    int pixels;
  } cases[] = {{IconLoader::SMALL, 16},
               {IconLoader::NORMAL, 32},
               {IconLoader::LARGE, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    // Size is part of the key, so this misses even after earlier rounds: at 32 pixels the 16-pixel
    // icon of the same file is already cached.
    EXPECT_EQ(nullptr, manager_.LookupIconFromFilepath(text, c.size, 1.0f));
    gfx::Image icon = Load(text, c.size);
    // Fatal, because an empty image has no dimensions worth comparing.
    ASSERT_FALSE(icon.IsEmpty());
    EXPECT_EQ(c.pixels, icon.Width());
    EXPECT_EQ(c.pixels, icon.Height());
    // Kept: the next request needs no load.
    const gfx::Image* cached =
        manager_.LookupIconFromFilepath(text, c.size, 1.0f);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(c.pixels, cached->Width());
  }
  // Another path is another entry, even of the same type.
  EXPECT_EQ(nullptr,
            manager_.LookupIconFromFilepath(dir_.GetPath().Append("other.txt"),
                                            IconLoader::NORMAL, 1.0f));
}

// Asks the loader directly, without the manager. An empty image is the result that
// OnContentTypeRead() passes on without caching.
TEST_F(IconManagerTest, AnEmptyTypeHasNoIcon) {
  EXPECT_TRUE(IconLoader::LoadIconForContentType("", IconLoader::NORMAL, 1.0f)
                  .IsEmpty());
}

}  // namespace
