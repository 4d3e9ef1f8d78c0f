/*
 * Checks how a JavaScript object is read into a MessageBoxSettings record that already holds
 * values. Each case copies one filled record, converts a script's result over it and compares the
 * whole record as a line of text, so a field written by mistake shows as clearly as one missed. A
 * missing or mistyped key keeps the earlier value, apart from the type, which falls back to 0, and
 * a present flag, which follows truthiness. The scripts find their windows, image and paths as
 * globals, which must be set before the cases run.
 */
#include "shell/common/gin_converters/message_box_converter.h"

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_util.h"
#include "gtest/gtest.h"
#include "shell/browser/api/test_support/dialog_converter_test.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_converters/test_support/image_files.h"
#include "ui/gfx/image/image.h"

namespace kestrune {
namespace {

class MessageBoxConverterTest : public DialogConverterTest {
 protected:
  // Every field of `settings`, one "key=value" per field. The icon is
  // "prior" while it is `prior_icon_`, else "none" or its DIP width.
  std::string SettingsText(const MessageBoxSettings& settings) const {
    std::string icon = "prior";
    // Compares the shared storage and not the size: an untouched icon reads "prior", while a
    // different picture of the same 1 DIP width would read "1".
    if (!settings.icon.BackedBySameObjectAs(prior_icon_)) {
      icon = settings.icon.IsEmpty() ? "none"
                                     : std::to_string(settings.icon.width());
    }
    return "window=" + WindowName(settings.parent_window) +
           " type=" + std::to_string(settings.type) +
           " buttons=" + base::JoinString(settings.buttons, ",") +
           " id=" + (settings.id ? std::to_string(*settings.id) : "none") +
           " default=" + std::to_string(settings.default_id) +
           " cancel=" + std::to_string(settings.cancel_id) +
           " noLink=" + (settings.no_link ? "1" : "0") +
           " title=" + settings.title + " message=" + settings.message +
           " detail=" + settings.detail +
           " checkbox=" + settings.checkbox_label +
           " checked=" + (settings.checkbox_checked ? "1" : "0") +
           " icon=" + icon +
           " textWidth=" + std::to_string(settings.text_width);
  }

  // One pixel at scale 1. The previous record in SettingsFromJs shares it, and SettingsText
  // recognises an untouched icon by that sharing.
  const gfx::ImageSkia prior_icon_{gfx::ImageSkiaRep::CreateARGB32(1, 1, 1)};
};

TEST_F(MessageBoxConverterTest, SettingsFromJs) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  base::FilePath png = dir.GetPath().Append("icon.png");
  // The picture is 3 pixels wide and its name has no scale suffix, hence "icon=3" in the case that
  // loads this path.
  ASSERT_TRUE(test::WritePng(png, 3, 2));
  base::FilePath not_image = dir.GetPath().Append("notes.png");
  // Named .png as well, so it is the content and not the extension that makes loading fail.
  ASSERT_TRUE(base::WriteFile(not_image, "not an image"));
  SetGlobal("pngPath", gin::StringToV8(isolate(), png.value()));
  SetGlobal("badPath", gin::StringToV8(isolate(), not_image.value()));
  // 8 pixels at scale 2 are 4 DIP, which is the "icon=4" of the full case.
  SetGlobal("image",
            api::NativeImage::Create(
                isolate(), gfx::Image(gfx::ImageSkia(
                               gfx::ImageSkiaRep::CreateARGB32(8, 8, 2.0f))))
                .ToV8());

  MessageBoxSettings previous;
  // Every field but the id starts with something other than its default, so a conversion that
  // resets a field cannot pass for one that leaves it alone. The id stays absent because the cases
  // check when it becomes present.
  previous.parent_window = window_a();
  previous.type = 2;
  previous.buttons = {"Old"};
  previous.default_id = 1;
  previous.cancel_id = 2;
  previous.no_link = true;
  previous.title = "t0";
  previous.message = "m0";
  previous.detail = "d0";
  previous.checkbox_label = "c0";
  previous.checkbox_checked = true;
  previous.icon = prior_icon_;
  previous.text_width = 5;
  // Taken from the record itself, so it says type=2. The cases with bad buttons also pass type 2,
  // which is why they expect this text: the type is written with the same value and the button
  // list stays "Old".
  const std::string kUntouched = SettingsText(previous);
  // The previous record after a conversion that writes only the type, 0.
  const std::string kTypeCleared =
      "window=A type=0 buttons=Old id=none default=1 cancel=2 noLink=1 "
      "title=t0 message=m0 detail=d0 checkbox=c0 checked=1 icon=prior "
      "textWidth=5";

  // `ok` and `expected` are independent: fields of the wrong type still give true, and the record
  // is compared after failures too.
  struct Case {
    const char* source;
    bool ok;
    std::string expected;  // SettingsText afterwards.
  } cases[] = {
      {"({})", true, kTypeCleared},
      {"({window: winB, messageBoxType: 3, buttons: ['Yes', 'No'], id: 4, "
       "defaultId: 0, cancelId: 1, noLink: false, title: 'T', message: 'M', "
       "detail: 'D', checkboxLabel: 'C', checkboxChecked: false, "
       "icon: image, textWidth: 300})",
       true,
       "window=B type=3 buttons=Yes,No id=4 default=0 cancel=1 noLink=0 "
       "title=T message=M detail=D checkbox=C checked=0 icon=4 "
       "textWidth=300"},
      // The type is 0 unless it is a 32-bit integer.
      {"({messageBoxType: 4})", true,
       "window=A type=4 buttons=Old id=none default=1 cancel=2 noLink=1 "
       "title=t0 message=m0 detail=d0 checkbox=c0 checked=1 icon=prior "
       "textWidth=5"},
      {"({messageBoxType: 1.5})", true, kTypeCleared},
      {"({messageBoxType: '3'})", true, kTypeCleared},
      // Buttons must all be strings.
      {"({messageBoxType: 2, buttons: []})", true,
       "window=A type=2 buttons= id=none default=1 cancel=2 noLink=1 "
       "title=t0 message=m0 detail=d0 checkbox=c0 checked=1 icon=prior "
       "textWidth=5"},
      {"({messageBoxType: 2, buttons: ['Yes', 1]})", true, kUntouched},
      {"({messageBoxType: 2, buttons: 'Yes'})", true, kUntouched},
      // The id becomes present only for a 32-bit integer.
      {"({id: -3})", true,
       "window=A type=0 buttons=Old id=-3 default=1 cancel=2 noLink=1 "
       "title=t0 message=m0 detail=d0 checkbox=c0 checked=1 icon=prior "
       "textWidth=5"},
      {"({id: 1.5})", true, kTypeCleared},
      {"({id: 2 ** 31})", true, kTypeCleared},
      {"({id: undefined})", true, kTypeCleared},
      {"({id: '4'})", true, kTypeCleared},
      // Numbers and texts of the wrong kind keep their fields.
      {"({defaultId: 1.5, cancelId: '0', textWidth: NaN})", true, kTypeCleared},
      {"({defaultId: -1, cancelId: 2 ** 31 - 1, textWidth: -2})", true,
       "window=A type=0 buttons=Old id=none default=-1 cancel=2147483647 "
       "noLink=1 title=t0 message=m0 detail=d0 checkbox=c0 checked=1 "
       "icon=prior textWidth=-2"},
      {"({title: 5, message: null, detail: {}, checkboxLabel: ['c']})", true,
       kTypeCleared},
      // A present flag goes by truthiness, undefined included; a missing
      // one is left alone.
      {"({noLink: undefined, checkboxChecked: 0})", true,
       "window=A type=0 buttons=Old id=none default=1 cancel=2 noLink=0 "
       "title=t0 message=m0 detail=d0 checkbox=c0 checked=0 icon=prior "
       "textWidth=5"},
      // Icons: a path is loaded; null, undefined and a path that is no
      // image keep the icon.
      {"({icon: pngPath})", true,
       "window=A type=0 buttons=Old id=none default=1 cancel=2 noLink=1 "
       "title=t0 message=m0 detail=d0 checkbox=c0 checked=1 icon=3 "
       "textWidth=5"},
      {"({icon: null})", true, kTypeCleared},
      {"({icon: undefined})", true, kTypeCleared},
      {"({icon: badPath})", true, kTypeCleared},
      {"({icon: {}})", true, kTypeCleared},
      // The window: null clears it, anything but a window keeps it.
      {"({window: null})", true,
       "window=none type=0 buttons=Old id=none default=1 cancel=2 noLink=1 "
       "title=t0 message=m0 detail=d0 checkbox=c0 checked=1 icon=prior "
       "textWidth=5"},
      {"({window: undefined})", true, kTypeCleared},
      {"({window: {}})", true, kTypeCleared},
      // Inherited keys are present.
      {"Object.create({messageBoxType: 1, title: 'inherited'})", true,
       "window=A type=1 buttons=Old id=none default=1 cancel=2 noLink=1 "
       "title=inherited message=m0 detail=d0 checkbox=c0 checked=1 "
       "icon=prior textWidth=5"},
      // Only a non-object fails, and then nothing is written.
      {"null", false, kUntouched},
      {"undefined", false, kUntouched},
      {"'message'", false, kUntouched},
      {"[]", true, kTypeCleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A fresh copy per case; otherwise one case's writes would be the next one's starting point.
    MessageBoxSettings settings = previous;
    EXPECT_EQ(c.ok, ConvertMessageBoxSettingsFromJS(
                        isolate(), RunScript(c.source), &settings));
    EXPECT_EQ(c.expected, SettingsText(settings));
  }

  // A present id is replaced, never cleared, by later conversions.
  MessageBoxSettings with_id;
  // The shared record has no id, so the table cannot show that an earlier one survives. Here 9
  // outlives an empty object and is then replaced by 0, a valid id that must not be taken for
  // absent.
  with_id.id = 9;
  ASSERT_TRUE(
      ConvertMessageBoxSettingsFromJS(isolate(), RunScript("({})"), &with_id));
  // The fallback -1 differs from both ids used, so a lost id fails the comparison.
  EXPECT_EQ(9, with_id.id.value_or(-1));
  ASSERT_TRUE(ConvertMessageBoxSettingsFromJS(isolate(), RunScript("({id: 0})"),
                                              &with_id));
  EXPECT_EQ(0, with_id.id.value_or(-1));
}

// Pins the starting values of a default-constructed record, which are what remains for keys an
// object leaves out. The icon reads "none" and not "prior" because an empty image does not share
// storage with prior_icon_.
TEST_F(MessageBoxConverterTest, NewSettings) {
  EXPECT_EQ(
      "window=none type=0 buttons= id=none default=0 cancel=0 noLink=0 "
      "title= message= detail= checkbox= checked=0 icon=none textWidth=0",
      SettingsText(MessageBoxSettings()));
}

}  // namespace
}  // namespace kestrune
