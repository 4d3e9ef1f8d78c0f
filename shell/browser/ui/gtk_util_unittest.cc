/*
 * Tests the GTK helpers against the real libraries, together with the two run-time symbol loaders.
 * The fixture loads the gdk-pixbuf entry points before each test because PixbufFromBitmap calls
 * through them. The loader tests check that a library lacking the wanted symbols leaves nothing
 * half loaded.
 */
#include "shell/browser/ui/gtk_util.h"

#include <dlfcn.h>

#include "gtest/gtest.h"
#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "shell/browser/ui/libnotify_loader.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/linux_ui/gtk_libraries.h"

namespace gtk_util {
namespace {

class GtkUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    gtk_symbols::LoadGdkPixbufSymbols(ui::GetGdkPixbufLibraryHandle());
    // A fatal failure here keeps the test body from running, so no test calls through null
    // pointers.
    ASSERT_TRUE(gtk_symbols::IsGdkPixbufLoaded());
  }
};

void SetPixel(const gfx::ImageSkiaRep& rep, int x, int y, uint32_t argb) {
  // row_bytes() is in bytes, so the row is found on the byte pointer before the cast to whole
  // pixels.
  auto* row = reinterpret_cast<uint32_t*>(rep.pixels() + y * rep.row_bytes());
  row[x] = argb;
  // Cairo has to be told when a surface's pixels are written directly, or it may go on using
  // cached contents.
  cairo_surface_mark_dirty(rep.surface());
}

TEST_F(GtkUtilTest, PixbufFromBitmap) {
  const gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(3, 2, 1.0f);
  ASSERT_FALSE(rep.is_null());
  SetPixel(rep, 0, 0, 0xFF102030);  // Opaque: copied.
  SetPixel(rep, 1, 0, 0x00000000);  // Transparent: copied.
  SetPixel(rep, 2, 0, 0x80402010);  // Half: un-premultiplied.
  // The smallest non-zero alpha, where the scale factor is largest: 1 * 255 / 1 = 255 in each
  // channel.
  SetPixel(rep, 0, 1, 0x01010101);

  GdkPixbuf* pixbuf = PixbufFromBitmap(rep);
  ASSERT_TRUE(pixbuf);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 2);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // The pixbuf chooses its own row length, so the lambda steps by this and not by 3 * 4 bytes.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  auto rgba = [&](int x, int y) {
    const guchar* p = pixels + y * stride + 4 * x;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(rgba(0, 0), (std::vector<int>{0x10, 0x20, 0x30, 0xFF}));
  EXPECT_EQ(rgba(1, 0), (std::vector<int>{0, 0, 0, 0}));
  // 0x40 * 255 / 128 = 127.5, 0x20 -> 63.75, 0x10 -> 31.9, rounded.
  EXPECT_EQ(rgba(2, 0), (std::vector<int>{128, 64, 32, 0x80}));
  EXPECT_EQ(rgba(0, 1), (std::vector<int>{255, 255, 255, 1}));
  // The caller owns the pixbuf, so the test drops the reference.
  g_object_unref(pixbuf);

  EXPECT_EQ(PixbufFromBitmap(gfx::ImageSkiaRep()), nullptr);
}

TEST_F(GtkUtilTest, StockLabels) {
  // The tests run in English: GTK's labels as written, with mnemonics.
  EXPECT_STREQ(StockCancelLabel(), "_Cancel");
  EXPECT_STREQ(StockOpenLabel(), "_Open");
  EXPECT_STREQ(StockSaveLabel(), "_Save");
  EXPECT_STREQ(StockOkLabel(), "_Ok");
  EXPECT_STREQ(StockNoLabel(), "_No");
  EXPECT_STREQ(StockYesLabel(), "_Yes");
  // Computed once.
  EXPECT_EQ(StockCancelLabel(), StockCancelLabel());
}

TEST_F(GtkUtilTest, FileChooserSymbolsAreAllOrNothing) {
  // GTK 3 has the native chooser.
  gtk_symbols::LoadGtkFileChooserNativeSymbols(ui::GetGtkLibraryHandle());
  EXPECT_TRUE(gtk_symbols::IsGtkFileChooserNativeLoaded());
  // Clears the pointers of the successful load, so the check after the next load cannot pass or
  // fail on leftovers.
  gtk_symbols::UnloadGtkFileChooserNativeSymbols();
  EXPECT_FALSE(gtk_symbols::IsGtkFileChooserNativeLoaded());
  // A library with none of them (gdk-pixbuf), or only some: not loaded.
  gtk_symbols::LoadGtkFileChooserNativeSymbols(ui::GetGdkPixbufLibraryHandle());
  EXPECT_FALSE(gtk_symbols::IsGtkFileChooserNativeLoaded());
}

TEST_F(GtkUtilTest, LibnotifyLoaderTakesAllOrNothing) {
  LibnotifyLoader loader;
  // A library that cannot be opened is an ordinary false result, not a crash.
  EXPECT_FALSE(loader.Load("libkestrune-no-such-library.so"));
  EXPECT_FALSE(loader.loaded());
  // A library that opens but has no libnotify in it is closed again.
  EXPECT_FALSE(loader.Load("libgdk_pixbuf-2.0.so.0"));
  EXPECT_FALSE(loader.loaded());
  // The first and a later entry point are both null, so no pointer into the closed library
  // remains.
  EXPECT_EQ(loader.notify_init, nullptr);
  EXPECT_EQ(loader.notify_notification_close, nullptr);
}

}  // namespace
}  // namespace gtk_util
