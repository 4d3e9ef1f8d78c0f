/*
 * Tests the converters between browser-side C++ types and JavaScript values: context menu data,
 * permissions, find actions, pages, frames, referrers, keyboard events and media requests. Most
 * tests convert a C++ value, store it as a global and let a short script print its fields, or run
 * a table of script expressions through a converter and check both its return value and its output
 * variable. The fixture supplies the isolate, the wrapper lookups, a test clipboard and an event
 * emitter prototype. Several tests destroy a page or frame midway to see what the script objects
 * do afterwards.
 */
#include "shell/common/gin_converters/content_converter.h"

#include <memory>
#include <string>

#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/test_render_frame_host.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/browser/api/wrapper_lookups.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/gin_helper/function_template.h"
#include "ui/base/clipboard/test_support/test_clipboard.h"

namespace kestrune {
namespace {

// Run and the converters return local handles, so each test opens a HandleScope before using them.
class ContentConverterTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    api::RegisterWrapperLookups();
    ui::TestClipboard::CreateForCurrentThread();
    // Frame objects are event emitters.
    v8::HandleScope handle_scope(isolate());
    // An empty object will do as the prototype for tests that ignore events; the WebContents test
    // puts in one that records them.
    gin_helper::internal::SetEventEmitterPrototype(
        isolate(), v8::Object::New(isolate()));
  }
  // The prototype is cleared while the isolate it belongs to still exists, since gin's own
  // TearDown ends the isolate. Setting a null clipboard removes the one SetUp made for this
  // thread, so the next test starts without it.
  void TearDown() override {
    gin_helper::internal::ClearEventEmitterPrototypeForTesting();
    ui::Clipboard::SetClipboardForCurrentThread(nullptr);
    gin::V8Test::TearDown();
  }

  // A frame with an id no other test has used.
  std::unique_ptr<content::RenderFrameHost> NewFrame() {
    // Static, so the count goes on across the tests of one process. A lookup by id left over from
    // an earlier test therefore cannot hit a later test's frame.
    static int next_routing_id = 100;
    return std::make_unique<content::TestRenderFrameHost>(7, next_routing_id++);
  }

  // Uses EXPECT because gtest's ASSERT macros need a function returning void. When the script
  // throws, the failure shows its source and the caller receives an empty handle.
  v8::Local<v8::Value> Run(std::string_view source) {
    v8::Local<v8::Value> value = RunScript(source);
    EXPECT_FALSE(value.IsEmpty()) << source;
    return value;
  }

  // Overwrites a global of the same name, which lets tests reuse "p" or "r" for one case after
  // another. Check() aborts if the property cannot be set.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), name), value)
        .Check();
  }
};

TEST_F(ContentConverterTest, ContextMenuParams) {
  v8::HandleScope scope(isolate());
  std::unique_ptr<content::RenderFrameHost> frame = NewFrame();
  content::ContextMenuParams params;
  params.x = 12;
  params.y = -3;
  params.link_url = GURL("HTTPS://Example.com/a b");
  params.link_text = u"link \u00e9";
  params.page_url = GURL("https://example.com/");
  params.frame_url = GURL("about:blank");
  // Without a scheme this is not a valid URL, and the expected JSON has an empty string for it.
  params.src_url = GURL("not a url");
  params.media_type = blink::mojom::ContextMenuDataMediaType::kImage;
  // One flag is set here and one in edit_flags, so exactly canSave and canCopy must come out true.
  // A flag mapped to the wrong name would show.
  params.media_flags = blink::kMediaCanSave;
  params.has_image_contents = true;
  params.is_editable = true;
  params.edit_flags = blink::kCanCopy;
  params.selection_text = u"sel";
  params.title_text = u"title";
  params.alt_text = u"alt";
  params.suggested_filename = u"a.png";
  params.misspelled_word = u"wrod";
  params.selection_rect = gfx::Rect(1, 2, 3, 4);
  params.dictionary_suggestions = {u"word", u"ward"};
  params.spellcheck_enabled = true;
  params.frame_charset = "UTF-8";
  params.referrer_policy = network::mojom::ReferrerPolicy::kStrictOrigin;
  params.form_control_type = blink::mojom::FormControlType::kInputEmail;
  params.source_type = ui::MENU_SOURCE_LONG_PRESS;
  SetGlobal("p", ConvertContextMenuParamsToJS(isolate(), params, frame.get()));

  // "frame" is there but not enumerable, so JSON and keys skip it.
  EXPECT_EQ(
      "{\"x\":12,\"y\":-3,\"linkURL\":\"https://example.com/a%20b\","
      "\"linkText\":\"link \xC3\xA9\",\"pageURL\":\"https://example.com/\","
      "\"frameURL\":\"about:blank\",\"srcURL\":\"\",\"mediaType\":\"image\","
      "\"mediaFlags\":{\"inError\":false,\"isPaused\":false,\"isMuted\":false,"
      "\"canSave\":true,\"hasAudio\":false,\"isLooping\":false,"
      "\"isControlsVisible\":false,\"canToggleControls\":false,"
      "\"canPrint\":false,\"canRotate\":false,"
      "\"canShowPictureInPicture\":false,"
      "\"isShowingPictureInPicture\":false,\"canLoop\":false},"
      "\"hasImageContents\":true,\"isEditable\":true,"
      "\"editFlags\":{\"canUndo\":false,\"canRedo\":false,\"canCut\":false,"
      "\"canCopy\":true,\"canPaste\":false,\"canDelete\":false,"
      "\"canSelectAll\":false,\"canEditRichly\":false},"
      "\"selectionText\":\"sel\",\"titleText\":\"title\",\"altText\":\"alt\","
      "\"suggestedFilename\":\"a.png\",\"misspelledWord\":\"wrod\","
      "\"selectionRect\":{\"x\":1,\"y\":2,\"width\":3,\"height\":4},"
      "\"dictionarySuggestions\":[\"word\",\"ward\"],"
      "\"spellcheckEnabled\":true,\"frameCharset\":\"UTF-8\","
      "\"referrerPolicy\":\"strict-origin\","
      "\"formControlType\":\"input-email\",\"inputFieldType\":\"other\","
      "\"menuSourceType\":\"longPress\"}",
      RunScriptToString("JSON.stringify(p)"));
  // JSON.stringify would also leave out a property that did not exist, so the `in` test is what
  // proves that "frame" is there.
  EXPECT_EQ("false true",
            RunScriptToString("`${Object.keys(p).includes('frame')} "
                              "${'frame' in p}`"));

  // The getter finds the frame at each read, until it is gone.
  v8::Local<v8::Value> read = Run("p.frame");
  content::RenderFrameHost* found = nullptr;
  ASSERT_TRUE(ConvertWebFrameMainFromJS(isolate(), read, &found));
  EXPECT_EQ(frame.get(), found);
  // Two reads give the identical object, so scripts may compare frames with ===.
  EXPECT_EQ("true", RunScriptToString("p.frame === p.frame"));
  // The params object outlives the frame. Its property stays in place and reads as undefined
  // instead of leading to a dead frame.
  frame.reset();
  EXPECT_EQ("true true",
            RunScriptToString("`${p.frame === undefined} ${'frame' in p}`"));
}

// Covers the fields that are computed instead of copied: inputFieldType from the form control
// type, hasImageContents from the media type as well as the flag, and menuSourceType from the
// source number.
TEST_F(ContentConverterTest, ContextMenuDerivedFields) {
  v8::HandleScope scope(isolate());
  using blink::mojom::FormControlType;
  auto input_field_type = [&](std::optional<FormControlType> type) {
    content::ContextMenuParams params;
    params.form_control_type = type;
    SetGlobal("p", ConvertContextMenuParamsToJS(isolate(), params, nullptr));
    return RunScriptToString("p.inputFieldType");
  };
  // Goes through the whole enum up to kMaxValue, so a control type added later is tested too and
  // counts as "none" unless it falls within the input range.
  for (int i = 0; i <= static_cast<int>(FormControlType::kMaxValue); ++i) {
    auto type = static_cast<FormControlType>(i);
    SCOPED_TRACE(i);
    const char* expected = "none";
    // Text and password are picked out before the range test, so that they keep names of their own
    // and do not become "other".
    if (type == FormControlType::kInputText)
      expected = "plainText";
    else if (type == FormControlType::kInputPassword)
      expected = "password";
    else if (type >= FormControlType::kInputButton &&
             type <= FormControlType::kInputWeek)
      expected = "other";
    EXPECT_EQ(expected, input_field_type(type));
  }
  // No form control at all gives the same answer as a control that is not an input.
  EXPECT_EQ("none", input_field_type(std::nullopt));
  EXPECT_EQ("none", input_field_type(FormControlType::kTextArea));
  EXPECT_EQ("other", input_field_type(FormControlType::kInputEmail));

  // The image flag counts only for images: the video and canvas rows set it and still expect
  // false. Source numbers 0 and 11 both come out as "none", while 4 and 10 have names.
  struct Case {
    blink::mojom::ContextMenuDataMediaType media_type;
    bool has_image_contents;
    int source;
    const char* expected;  // hasImageContents, menuSourceType, frame.
  } cases[] = {
      {blink::mojom::ContextMenuDataMediaType::kImage, true, 0,
       "true none null"},
      {blink::mojom::ContextMenuDataMediaType::kImage, false, 4,
       "false touchMenu null"},
      {blink::mojom::ContextMenuDataMediaType::kVideo, true, 10,
       "false adjustSelectionReset null"},
      {blink::mojom::ContextMenuDataMediaType::kCanvas, true, 11,
       "false none null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    content::ContextMenuParams params;
    params.media_type = c.media_type;
    params.has_image_contents = c.has_image_contents;
    params.source_type = static_cast<ui::MenuSourceType>(c.source);
    SetGlobal("p", ConvertContextMenuParamsToJS(isolate(), params, nullptr));
    // Without a frame the token is null and reads as no frame.
    EXPECT_EQ(c.expected, RunScriptToString(
                              "`${p.hasImageContents} ${p.menuSourceType} "
                              "${p.frame === undefined ? 'null' : p.frame}`"));
  }
}

TEST_F(ContentConverterTest, PermissionTypes) {
  v8::HandleScope scope(isolate());
  // The index is the numeric value of the permission type, so a row must not be moved or dropped:
  // kNames[10] is the name for type 10. Several types may share a name, as 8, 9 and 28 do with
  // "media".
  const char* kNames[] = {
      "unknown",  // 0
      "midiSysex",
      "unknown",
      "notifications",
      "geolocation",
      "mediaKeySystem",
      "midi",
      "persistent-storage",
      "media",
      "media",
      "background-sync",  // 10
      "unknown",
      "sensors",
      "accessibility-events",
      "unknown",
      "unknown",
      "payment-handler",
      "background-fetch",
      "idle-detection",
      "periodic-background-sync",
      "screen-wake-lock",  // 20
      "system-wake-lock",
      "nfc",
      "clipboard-read",
      "clipboard-sanitized-write",
      "vr",
      "ar",
      "storage-access",
      "media",
      "window-management",
      "local-fonts",  // 30
      "display-capture",
      "unknown",
      "top-level-storage-access",
      "unknown",
      "pointerLock",
      "fullscreen",
      "openExternal",
      "serial",
      "hid",
      "usb",  // 40
      "keyboardLock",
      "unknown",
      "unknown",
  };
  // The cast to int matters. Compared with the unsigned result of std::size, -1 would turn into a
  // huge number and the loop would not run at all. Starting at -1 tests a value below the table,
  // which must be "unknown".
  for (int i = -1; i < static_cast<int>(std::size(kNames)); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(
        i < 0 ? "unknown" : kNames[i],
        gin::V8ToString(isolate(),
                        ConvertPermissionTypeToJS(
                            isolate(), static_cast<blink::PermissionType>(i))));
  }

  using blink::mojom::PermissionStatus;
  // The value is judged by JavaScript truthiness and not by its meaning: the string 'no' grants,
  // while an empty string and NaN deny. No row fails to convert.
  struct Case {
    const char* source;
    PermissionStatus expected;
  } cases[] = {
      {"true", PermissionStatus::GRANTED},
      {"1", PermissionStatus::GRANTED},
      {"'no'", PermissionStatus::GRANTED},
      {"({})", PermissionStatus::GRANTED},
      {"false", PermissionStatus::DENIED},
      {"0", PermissionStatus::DENIED},
      {"''", PermissionStatus::DENIED},
      {"null", PermissionStatus::DENIED},
      {"undefined", PermissionStatus::DENIED},
      {"NaN", PermissionStatus::DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // ASK is expected by no row, so an output the converter left alone would be noticed.
    PermissionStatus status = PermissionStatus::ASK;
    EXPECT_TRUE(
        ConvertPermissionStatusFromJS(isolate(), Run(c.source), &status));
    EXPECT_EQ(c.expected, status);
  }
}

// Names are matched with their exact case, and a number is refused. The `expected` value of a
// refused row is not looked at.
TEST_F(ContentConverterTest, StopFindAction) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool ok;
    content::StopFindAction expected;
  } cases[] = {
      {"'clearSelection'", true, content::STOP_FIND_ACTION_CLEAR_SELECTION},
      {"'keepSelection'", true, content::STOP_FIND_ACTION_KEEP_SELECTION},
      {"'activateSelection'", true,
       content::STOP_FIND_ACTION_ACTIVATE_SELECTION},
      {"'ClearSelection'", false, {}},
      {"'keepselection'", false, {}},
      {"0", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Starts at a number that no row expects. After a refused value it must still be 9, which
    // shows that a failed conversion leaves the output untouched.
    auto action = static_cast<content::StopFindAction>(9);
    EXPECT_EQ(c.ok,
              ConvertStopFindActionFromJS(isolate(), Run(c.source), &action));
    EXPECT_EQ(c.ok ? c.expected : 9, action);
  }
}

// Follows one page through its life: a stable script object, rejection of values that are not
// pages, and then what the object and a bound method do once the page is destroyed.
TEST_F(ContentConverterTest, WebContents) {
  v8::HandleScope scope(isolate());
  // Page objects are event emitters; this one records what they emit.
  v8::Local<v8::Value> emitter = RunScript(
      "({ emit(name) { (this.events = this.events || []).push(name); } })");
  // Replaces the fixture's empty prototype before the first page object is made. emit() stores
  // names on `this`, so the events of the page end up in a.events.
  gin_helper::internal::SetEventEmitterPrototype(isolate(),
                                                 emitter.As<v8::Object>());
  EXPECT_TRUE(ConvertWebContentsToJS(isolate(), nullptr)->IsNull());

  std::unique_ptr<content::WebContents> contents =
      content::WebContents::Create();
  SetGlobal("a", ConvertWebContentsToJS(isolate(), contents.get()));
  // Converting the same page again must return the object already made for it and not a second
  // wrapper.
  SetGlobal("b", ConvertWebContentsToJS(isolate(), contents.get()));
  EXPECT_EQ("true", RunScriptToString("a === b"));

  // A frame object also wraps something native, so the "f" row checks that the converter looks at
  // the kind of object and not just at whether it wraps anything.
  std::unique_ptr<content::RenderFrameHost> frame = NewFrame();
  SetGlobal("f", ConvertRenderFrameHostToJS(isolate(), frame.get()));

  struct Case {
    const char* source;
    bool ok;
  } cases[] = {
      {"a", true}, {"({})", false}, {"f", false}, {"null", false}, {"1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    content::WebContents* out = nullptr;
    EXPECT_EQ(c.ok, ConvertWebContentsFromJS(isolate(), Run(c.source), &out));
    EXPECT_EQ(c.ok ? contents.get() : nullptr, out);
  }

  // A bound method refuses a destroyed page as its argument.
  v8::Local<v8::Function> take =
      gin_helper::CreateFunctionTemplate(
          isolate(), [](content::WebContents* web_contents) { return true; })
          ->GetFunction(context())
          .ToLocalChecked();
  // The bound function returns true for whatever reaches it, so a different outcome can come only
  // from the conversion of its argument.
  SetGlobal("take", take);
  EXPECT_EQ("true", RunScriptToString("take(a)"));
  // The script still holds `a` after this. The object survives the page, but no longer converts to
  // one.
  contents.reset();
  content::WebContents* out = nullptr;
  EXPECT_FALSE(ConvertWebContentsFromJS(isolate(), Run("a"), &out));
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 0, "
      "conversion failure from object>",
      RunScriptToString("take(a)"));
  // A page the framework did not make has no will-destroy of its own; its
  // renderer goes with it.
  EXPECT_EQ("render-view-deleted,current-render-view-deleted,destroyed",
            RunScriptToString("a.events.join()"));
  gin_helper::internal::ClearEventEmitterPrototypeForTesting();
}

// Two script values stand for a frame: a token and a frame object. The test shows that each
// converts back to the frame, that neither is accepted in place of the other, and that they differ
// once the frame is gone.
TEST_F(ContentConverterTest, FramesAndTokens) {
  v8::HandleScope scope(isolate());
  EXPECT_TRUE(ConvertRenderFrameHostToJS(isolate(), nullptr)->IsNull());
  EXPECT_TRUE(CreateFrameTokenObject(isolate(), nullptr)->IsNull());

  std::unique_ptr<content::RenderFrameHost> frame = NewFrame();
  v8::Local<v8::Value> token = CreateFrameTokenObject(isolate(), frame.get());
  v8::Local<v8::Value> main =
      ConvertRenderFrameHostToJS(isolate(), frame.get());
  EXPECT_TRUE(
      main->StrictEquals(ConvertRenderFrameHostToJS(isolate(), frame.get())));

  content::RenderFrameHost* out = nullptr;
  ASSERT_TRUE(FrameTokenObjectToFrameHost(isolate(), token, &out));
  EXPECT_EQ(frame.get(), out);
  out = nullptr;
  ASSERT_TRUE(ConvertWebFrameMainFromJS(isolate(), main, &out));
  EXPECT_EQ(frame.get(), out);

  // Objects that are no tokens.
  v8::Local<v8::ObjectTemplate> two_fields = v8::ObjectTemplate::New(isolate());
  two_fields->SetInternalFieldCount(2);
  v8::Local<v8::Object> strings =
      two_fields->NewInstance(context()).ToLocalChecked();
  // The same digits that NewFrame starts from, but as strings. An object with the right look and
  // the wrong kind of content must not pass for a token.
  strings->SetInternalField(0, gin::StringToV8(isolate(), "7"));
  strings->SetInternalField(1, gin::StringToV8(isolate(), "100"));
  v8::Local<v8::ObjectTemplate> three_fields =
      v8::ObjectTemplate::New(isolate());
  three_fields->SetInternalFieldCount(3);
  v8::Local<v8::Value> not_tokens[] = {
      strings, three_fields->NewInstance(context()).ToLocalChecked(),
      Run("({})"), main, v8::Null(isolate())};
  // Besides the two templates, the list holds a plain object, a real frame object and null. Each
  // must be refused without setting `out`.
  for (v8::Local<v8::Value> value : not_tokens) {
    out = nullptr;
    EXPECT_FALSE(FrameTokenObjectToFrameHost(isolate(), value, &out));
    EXPECT_EQ(nullptr, out);
  }
  EXPECT_FALSE(ConvertWebFrameMainFromJS(isolate(), token, &out));

  // Once the frame is gone the token names nothing, and the frame object
  // holds no frame.
  frame.reset();
  EXPECT_FALSE(FrameTokenObjectToFrameHost(isolate(), token, &out));
  // Any non-null address serves here, and it is not dereferenced. The null found afterwards must
  // then have been written by the converter.
  out = reinterpret_cast<content::RenderFrameHost*>(&out);
  // Unlike the token, the frame object still converts after its frame is gone. The call succeeds
  // and yields null, so callers have to check the pointer as well as the return value.
  ASSERT_TRUE(ConvertWebFrameMainFromJS(isolate(), main, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(ContentConverterTest, Referrers) {
  v8::HandleScope scope(isolate());
  using network::mojom::ReferrerPolicy;
  // The URL comes out in canonical form: the host in lower case and port 443 dropped, since it is
  // the default for https.
  EXPECT_EQ("https://a.test/x no-referrer-when-downgrade", [&] {
    SetGlobal("r",
              ConvertReferrerToJS(
                  isolate(),
                  content::Referrer(GURL("https://A.test:443/x"),
                                    ReferrerPolicy::kNoReferrerWhenDowngrade)));
    return RunScriptToString("`${r.url} ${r.policy}`");
  }());

  // 'ORIGIN' shows that policy names ignore case, and the Object.create row shows that inherited
  // properties are read. The other rows are refused: a missing policy or url, a policy name the
  // converter does not take, a url that is not a string, and a value that is not an object.
  struct Case {
    const char* source;
    bool ok;
    const char* url;
    ReferrerPolicy policy;
  } cases[] = {
      {"({url: 'https://a.test/x', policy: 'ORIGIN'})", true,
       "https://a.test/x", ReferrerPolicy::kOrigin},
      {"Object.create({url: 'http://b.test', policy: 'unsafe-url'})", true,
       "http://b.test/", ReferrerPolicy::kAlways},
      {"({url: 'https://a.test/x'})", false, "", ReferrerPolicy::kDefault},
      {"({url: 'https://a.test/x', policy: 'origin-when-cross-origin'})", false,
       "", ReferrerPolicy::kDefault},
      {"({policy: 'origin'})", false, "", ReferrerPolicy::kDefault},
      {"({url: 1, policy: 'origin'})", false, "", ReferrerPolicy::kDefault},
      {"'https://a.test/'", false, "", ReferrerPolicy::kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A refused value must leave the default referrer whole. In the row with a good url and no
    // policy, the url must not have been stored.
    content::Referrer referrer;
    EXPECT_EQ(c.ok, ConvertReferrerFromJS(isolate(), Run(c.source), &referrer));
    EXPECT_EQ(c.url, referrer.url.spec());
    EXPECT_EQ(c.policy, referrer.policy);
  }
}

// skipIfUnhandled is taken over only when it is a real boolean: false clears the flag, while 0 is
// ignored and the flag stays true.
TEST_F(ContentConverterTest, NativeKeyboardEvents) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool ok;
    bool skip_if_unhandled;  // Starts true.
  } cases[] = {
      {"({type: 'keyDown', keyCode: 'a', skipIfUnhandled: false})", true,
       false},
      {"({type: 'keyDown', keyCode: 'a', skipIfUnhandled: 0})", true, true},
      {"({type: 'keyDown', keyCode: 'a'})", true, true},
      {"({type: 'keyDown', skipIfUnhandled: false})", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    content::NativeWebKeyboardEvent event;
    // Set to true first, so that a cleared flag can only come from the script's value. The last
    // row asks for false but lacks a keyCode, and the failed conversion must not have changed the
    // flag.
    event.skip_if_unhandled = true;
    EXPECT_EQ(c.ok, ConvertNativeWebKeyboardEventFromJS(isolate(),
                                                        Run(c.source), &event));
    EXPECT_EQ(c.skip_if_unhandled, event.skip_if_unhandled);
  }

  // A round trip: the event built from a script object is turned back into one, and the key, the
  // code and the alt modifier must survive both conversions.
  content::NativeWebKeyboardEvent event;
  ASSERT_TRUE(ConvertNativeWebKeyboardEventFromJS(
      isolate(), Run("({type: 'keyUp', keyCode: 'Tab', modifiers: ['alt']})"),
      &event));
  SetGlobal("e", ConvertNativeWebKeyboardEventToJS(isolate(), event));
  EXPECT_EQ("keyUp Tab Tab true alt",
            RunScriptToString("`${e.type} ${e.key} ${e.code} ${e.alt} "
                              "${e.modifiers}`"));
}

TEST_F(ContentConverterTest, MediaStreamRequest) {
  v8::HandleScope scope(isolate());
  std::unique_ptr<content::RenderFrameHost> frame = NewFrame();
  content::MediaStreamRequest request;
  // The request names its frame by a pair of ids and not by a pointer, so the converter has to
  // look the frame up. The script comparison with `f` proves that it finds the same one.
  request.render_process_id = frame->GetGlobalId().child_id;
  request.render_frame_id = frame->GetRoutingID();
  request.security_origin = GURL("https://Media.test");
  request.user_gesture = true;
  request.audio_type = blink::mojom::MediaStreamType::DEVICE_AUDIO_CAPTURE;
  // No video type has been set so far, so videoRequested must be false while audioRequested is
  // true.
  SetGlobal("r", ConvertMediaStreamRequestToJS(isolate(), request));
  SetGlobal("f", ConvertRenderFrameHostToJS(isolate(), frame.get()));
  EXPECT_EQ(
      "frame,securityOrigin,userGesture,videoRequested,audioRequested "
      "true https://media.test/ true false true",
      RunScriptToString("`${Object.keys(r)} ${r.frame === f} "
                        "${r.securityOrigin} ${r.userGesture} "
                        "${r.videoRequested} ${r.audioRequested}`"));

  // The request still carries the ids of the destroyed frame. The lookup finds nothing and `frame`
  // becomes null, while the rest of the request is converted as before.
  frame.reset();
  // Capturing a display counts as a video request just as a camera would, and NO_SERVICE turns the
  // audio request off.
  request.video_type = blink::mojom::MediaStreamType::DISPLAY_VIDEO_CAPTURE;
  request.audio_type = blink::mojom::MediaStreamType::NO_SERVICE;
  SetGlobal("r", ConvertMediaStreamRequestToJS(isolate(), request));
  EXPECT_EQ("null true false",
            RunScriptToString(
                "`${r.frame} ${r.videoRequested} ${r.audioRequested}`"));
}

}  // namespace
}  // namespace kestrune
