#include "shell/common/gin_converters/file_dialog_converter.h"

#include <string>
#include <vector>

#include "base/strings/string_util.h"
#include "gtest/gtest.h"
#include "shell/browser/api/test_support/dialog_converter_test.h"
#include "shell/browser/test_support/native_window_test_util.h"

namespace kestrune {
namespace {

using file_dialog::DialogFilter;
using file_dialog::DialogSettings;
using file_dialog::Filters;

class FileDialogConverterTest : public DialogConverterTest {
 protected:
  // "name:ext,ext".
  static std::string FilterText(const DialogFilter& filter) {
    return filter.name + ":" + base::JoinString(filter.extensions, ",");
  }

  // Filters joined by "|".
  static std::string FiltersText(const Filters& filters) {
    std::vector<std::string> texts;
    for (const DialogFilter& filter : filters)
      texts.push_back(FilterText(filter));
    return base::JoinString(texts, "|");
  }

  // Every field of `settings`, one "key=value" per field.
  std::string SettingsText(const DialogSettings& settings) const {
    return "window=" + WindowName(settings.parent_window) +
           " title=" + settings.title + " message=" + settings.message +
           " button=" + settings.button_label +
           " nameField=" + settings.name_field_label +
           " path=" + settings.default_path.value() +
           " filters=" + FiltersText(settings.filters) +
           " properties=" + std::to_string(settings.properties) +
           " tag=" + (settings.shows_tag_field ? "1" : "0") +
           " bookmarks=" + (settings.security_scoped_bookmarks ? "1" : "0");
  }
};

TEST_F(FileDialogConverterTest, FilterFromJs) {
  struct Case {
    const char* source;
    bool ok;
    const char* expected;  // FilterText of the record afterwards.
  } cases[] = {
      {"({name: 'Images', extensions: ['png', 'jpg']})", true,
       "Images:png,jpg"},
      // Extensions are taken as given.
      {"({name: 'All', extensions: ['*', '.TXT', '']})", true, "All:*,.TXT,"},
      {"({name: '', extensions: []})", true, ":"},
      {"Object.create({name: 'Inherited', extensions: ['i']})", true,
       "Inherited:i"},
      // A failing "extensions" comes after the name was stored.
      {"({name: 'Images'})", false, "Images:old"},
      {"({name: 'Images', extensions: ['png', 3]})", false, "Images:old"},
      {"({name: 'Images', extensions: 'png'})", false, "Images:old"},
      // A sparse array of the largest length holds no strings: a plain
      // failure, not an attempt to make room for all of them.
      {"({name: 'Images', extensions: new Array(2**32 - 1)})", false,
       "Images:old"},
      {"({extensions: ['png']})", false, "Old:old"},
      {"({name: 7, extensions: ['png']})", false, "Old:old"},
      {"'Images'", false, "Old:old"},
      {"null", false, "Old:old"},
      {"undefined", false, "Old:old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    DialogFilter filter{"Old", {"old"}};
    EXPECT_EQ(c.ok,
              ConvertFileFilterFromJS(isolate(), RunScript(c.source), &filter));
    EXPECT_EQ(c.expected, FilterText(filter));
  }
}

TEST_F(FileDialogConverterTest, FilterListFromJs) {
  struct Case {
    const char* source;
    bool ok;
    const char* expected;  // FiltersText of the list afterwards.
  } cases[] = {
      {"[]", true, ""},
      {"[{name: 'A', extensions: ['a']}, {name: 'B', extensions: ['b', 'c']}]",
       true, "A:a|B:b,c"},
      // One bad entry fails the whole list, which stays as it was.
      {"[{name: 'A', extensions: ['a']}, {name: 'B'}]", false, "Old:old"},
      {"[{name: 'A', extensions: ['a']}, 'B']", false, "Old:old"},
      {"[{name: 'A', extensions: ['a']}, , {name: 'C', extensions: []}]", false,
       "Old:old"},
      {"({0: {name: 'A', extensions: ['a']}, length: 1})", false, "Old:old"},
      {"({name: 'A', extensions: ['a']})", false, "Old:old"},
      {"null", false, "Old:old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Filters filters = {{"Old", {"old"}}};
    EXPECT_EQ(c.ok, ConvertFileFilterListFromJS(isolate(), RunScript(c.source),
                                                &filters));
    EXPECT_EQ(c.expected, FiltersText(filters));
  }
}

TEST_F(FileDialogConverterTest, FiltersToJs) {
  const Filters filters = {{"Images", {"png", "jpg"}}, {"All", {}}};
  EXPECT_EQ(
      "[{\"name\":\"Images\",\"extensions\":[\"png\",\"jpg\"]},"
      "{\"name\":\"All\",\"extensions\":[]}]",
      Json(ConvertFileFilterListToJS(isolate(), filters)));
  EXPECT_EQ("[]", Json(ConvertFileFilterListToJS(isolate(), {})));
}

TEST_F(FileDialogConverterTest, SettingsFromJs) {
  DialogSettings previous;
  previous.parent_window = window_a();
  previous.title = "t0";
  previous.message = "m0";
  previous.button_label = "b0";
  previous.name_field_label = "n0";
  previous.default_path = base::FilePath("/p0");
  previous.filters = {{"Old", {"old"}}};
  previous.properties = 7;
  previous.shows_tag_field = true;
  previous.security_scoped_bookmarks = true;
  const std::string kUntouched = SettingsText(previous);
  // The previous record after a conversion that only writes the two flags
  // that are always written, as false.
  const std::string kFlagsCleared =
      "window=A title=t0 message=m0 button=b0 nameField=n0 path=/p0 "
      "filters=Old:old properties=7 tag=0 bookmarks=0";

  struct Case {
    const char* source;
    bool ok;
    std::string expected;  // SettingsText afterwards.
  } cases[] = {
      {"({})", true, kFlagsCleared},
      {"({window: winB, title: 'T', message: 'M', buttonLabel: 'B', "
       "nameFieldLabel: 'N', defaultPath: '/new/file.txt', "
       "filters: [{name: 'A', extensions: ['a', 'b']}], properties: 6, "
       "showsTagField: true, securityScopedBookmarks: true})",
       true,
       "window=B title=T message=M button=B nameField=N path=/new/file.txt "
       "filters=A:a,b properties=6 tag=1 bookmarks=1"},
      // Keys of the wrong kind keep the fields; the flags go by truthiness.
      {"({window: {}, title: 1, message: null, buttonLabel: {}, "
       "nameFieldLabel: ['n'], defaultPath: 5, filters: 'A', "
       "properties: '3', showsTagField: 'yes', securityScopedBookmarks: 1})",
       true,
       "window=A title=t0 message=m0 button=b0 nameField=n0 path=/p0 "
       "filters=Old:old properties=7 tag=1 bookmarks=1"},
      {"({defaultPath: null})", true, kFlagsCleared},
      {"({defaultPath: ''})", true,
       "window=A title=t0 message=m0 button=b0 nameField=n0 path= "
       "filters=Old:old properties=7 tag=0 bookmarks=0"},
      // A bad filter fails the list only.
      {"({filters: [{name: 'A', extensions: ['a']}, {name: 'B'}], "
       "title: 'read'})",
       true,
       "window=A title=read message=m0 button=b0 nameField=n0 path=/p0 "
       "filters=Old:old properties=7 tag=0 bookmarks=0"},
      {"({filters: []})", true,
       "window=A title=t0 message=m0 button=b0 nameField=n0 path=/p0 "
       "filters= properties=7 tag=0 bookmarks=0"},
      // Properties must be 32-bit integers.
      {"({properties: 1.5})", true, kFlagsCleared},
      {"({properties: 2 ** 31})", true, kFlagsCleared},
      {"({properties: NaN})", true, kFlagsCleared},
      {"({properties: -1})", true,
       "window=A title=t0 message=m0 button=b0 nameField=n0 path=/p0 "
       "filters=Old:old properties=-1 tag=0 bookmarks=0"},
      {"({showsTagField: 0, securityScopedBookmarks: ''})", true,
       kFlagsCleared},
      // The window: null clears it; anything but a window keeps it.
      {"({window: null})", true,
       "window=none title=t0 message=m0 button=b0 nameField=n0 path=/p0 "
       "filters=Old:old properties=7 tag=0 bookmarks=0"},
      {"({window: undefined})", true, kFlagsCleared},
      {"({window: Object.create(winB)})", true, kFlagsCleared},
      // Keys are read without a presence test, so inherited ones count.
      {"Object.create({title: 'inherited', showsTagField: true})", true,
       "window=A title=inherited message=m0 button=b0 nameField=n0 path=/p0 "
       "filters=Old:old properties=7 tag=1 bookmarks=0"},
      // Only a non-object fails, and then nothing is written.
      {"null", false, kUntouched},
      {"undefined", false, kUntouched},
      {"'title'", false, kUntouched},
      {"42", false, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    DialogSettings settings = previous;
    EXPECT_EQ(c.ok, ConvertDialogSettingsFromJS(isolate(), RunScript(c.source),
                                                &settings));
    EXPECT_EQ(c.expected, SettingsText(settings));
  }
}

TEST_F(FileDialogConverterTest, SettingsToJsAndBack) {
  DialogSettings settings;
  settings.parent_window = window_b();
  settings.title = "Open";
  settings.message = "Pick one";
  settings.button_label = "Choose";
  settings.name_field_label = "Name:";
  settings.default_path = base::FilePath("/home/user/a b.txt");
  settings.filters = {{"Text", {"txt", "md"}}, {"All", {"*"}}};
  settings.properties = 2 | 4;
  settings.shows_tag_field = false;
  settings.security_scoped_bookmarks = true;

  v8::Local<v8::Value> value = ConvertDialogSettingsToJS(isolate(), settings);
  SetGlobal("out", value);
  // The keys in their order; the properties are not given back.
  EXPECT_EQ(
      "window,title,message,buttonLabel,nameFieldLabel,defaultPath,filters,"
      "showsTagField,securityScopedBookmarks",
      RunScriptToString("Object.keys(out).join()"));
  EXPECT_EQ("true", RunScriptToString("out.window === winB"));
  EXPECT_EQ(
      "{\"title\":\"Open\",\"message\":\"Pick one\",\"buttonLabel\":\"Choose\","
      "\"nameFieldLabel\":\"Name:\",\"defaultPath\":\"/home/user/a b.txt\","
      "\"filters\":[{\"name\":\"Text\",\"extensions\":[\"txt\",\"md\"]},"
      "{\"name\":\"All\",\"extensions\":[\"*\"]}],\"showsTagField\":false,"
      "\"securityScopedBookmarks\":true}",
      RunScriptToString("JSON.stringify({...out, window: undefined})"));

  // Back into a fresh record: the same texts, filters, flags and window;
  // the properties are lost on the way.
  DialogSettings back;
  ASSERT_TRUE(ConvertDialogSettingsFromJS(isolate(), value, &back));
  DialogSettings expected = settings;
  expected.properties = 0;
  EXPECT_EQ(SettingsText(expected), SettingsText(back));

  // A window without a live JavaScript object, and no window, give null.
  std::unique_ptr<NativeWindow> unwrapped = test::CreateHiddenWindow();
  settings.parent_window = unwrapped.get();
  SetGlobal("out", ConvertDialogSettingsToJS(isolate(), settings));
  EXPECT_EQ("null", RunScriptToString("String(out.window)"));
  settings.parent_window = nullptr;
  SetGlobal("out", ConvertDialogSettingsToJS(isolate(), settings));
  EXPECT_EQ("null", RunScriptToString("String(out.window)"));

  // A title with a lone surrogate is read as UTF-8 (U+FFFD in its place)
  // and keeps that text through JavaScript and back.
  DialogSettings from_js;
  ASSERT_TRUE(ConvertDialogSettingsFromJS(
      isolate(), RunScript("({title: 'a\\ud800', defaultPath: '/t\\udc00'})"),
      &from_js));
  EXPECT_EQ("a\xEF\xBF\xBD", from_js.title);
  DialogSettings again;
  ASSERT_TRUE(ConvertDialogSettingsFromJS(
      isolate(), ConvertDialogSettingsToJS(isolate(), from_js), &again));
  EXPECT_EQ(SettingsText(from_js), SettingsText(again));
}

TEST_F(FileDialogConverterTest, NewSettings) {
  EXPECT_EQ(
      "window=none title= message= button= nameField= path= filters= "
      "properties=0 tag=1 bookmarks=0",
      SettingsText(DialogSettings()));
}

}  // namespace
}  // namespace kestrune
