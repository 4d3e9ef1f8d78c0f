/*
 * Runs a table of messages through a real dispatcher with a recording delegate, and compares three
 * results per row: what Dispatch returns, which delegate call was seen and what reply came back.
 * Parameters are written as JSON text and parsed for each row, and the reply is turned back into
 * JSON text for the comparison. The Recorder answers inside the delegate call, so the reply is
 * already there when Dispatch returns and no message loop has to run.
 */
#include "shell/browser/ui/devtools_embedder_message_dispatcher.h"

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// Records each call as its name and arguments, and answers what replies.
class Recorder : public DevToolsEmbedderMessageDispatcher::Delegate {
 public:
  using DispatchCallback = DevToolsEmbedderMessageDispatcher::DispatchCallback;
  // In call order. The test makes a new Recorder for each row, so it expects one element here or
  // none.
  std::vector<std::string> calls;

  void Add(std::string call) { calls.push_back(std::move(call)); }
  // Runs the callback at once, so `value` need only live for this call and callers can pass the
  // address of a local.
  void Answer(DispatchCallback cb, const base::Value* value) {
    std::move(cb).Run(value);
  }

  void ActivateWindow() override { Add("ActivateWindow"); }
  void CloseWindow() override { Add("CloseWindow"); }
  void LoadCompleted() override { Add("LoadCompleted"); }
  // Writes the rectangle as x,y and width x height, giving "1,2 30x40" for the row in the table;
  // members mixed up on the way would show in the text.
  void SetInspectedPageBounds(const gfx::Rect& r) override {
    Add("SetInspectedPageBounds " + std::to_string(r.x()) + "," +
        std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
        std::to_string(r.height()));
  }
  void InspectElementCompleted() override { Add("InspectElementCompleted"); }
  void InspectedURLChanged(const std::string& url) override {
    Add("InspectedURLChanged " + url);
  }
  void SetIsDocked(DispatchCallback cb, bool docked) override {
    Add(std::string("SetIsDocked ") + (docked ? "true" : "false"));
    // A null value still counts as an answer: the test notes it as "null", which keeps it apart
    // from a callback that never ran.
    Answer(std::move(cb), nullptr);
  }
  void OpenInNewTab(const std::string& url) override { Add("OpenInNewTab " + url); }
  void ShowItemInFolder(const std::string& p) override { Add("ShowItemInFolder " + p); }
  void SaveToFile(const std::string& url, const std::string& content,
                  bool save_as) override {
    Add("SaveToFile " + url + " " + content + (save_as ? " true" : " false"));
  }
  void AppendToFile(const std::string& url, const std::string& content) override {
    Add("AppendToFile " + url + " " + content);
  }
  void RequestFileSystems() override { Add("RequestFileSystems"); }
  void AddFileSystem(const std::string& type) override { Add("AddFileSystem " + type); }
  void RemoveFileSystem(const std::string& p) override { Add("RemoveFileSystem " + p); }
  // Records nothing, so a row for this message would have to expect no call although it is
  // dispatched.
  void UpgradeDraggedFileSystemPermissions(const std::string&) override {}
  void IndexPath(int id, const std::string& p, const std::string& ex) override {
    Add("IndexPath " + std::to_string(id) + " " + p + " " + ex);
  }
  void LoadNetworkResource(DispatchCallback cb, const std::string& url,
                           const std::string& headers, int stream) override {
    // The headers are left out of the record, so a row cannot check them.
    Add("LoadNetworkResource " + url + " " + std::to_string(stream));
    // Comes back as the text "7" in the row for this message, which shows that a value passes
    // through the callback unchanged.
    base::Value v(7);
    Answer(std::move(cb), &v);
  }
  void StopIndexing(int id) override { Add("StopIndexing " + std::to_string(id)); }
  void SearchInPath(int id, const std::string& p, const std::string& q) override {
    Add("SearchInPath " + std::to_string(id) + " " + p + " " + q);
  }
  void SetWhitelistedShortcuts(const std::string&) override {}
  void SetEyeDropperActive(bool a) override {
    Add(std::string("SetEyeDropperActive ") + (a ? "true" : "false"));
  }
  void ShowCertificateViewer(const std::string&) override {}
  void ZoomIn() override { Add("ZoomIn"); }
  void ZoomOut() override { Add("ZoomOut"); }
  void ResetZoom() override { Add("ResetZoom"); }
  void DispatchProtocolMessageFromDevToolsFrontend(const std::string& m) override {
    Add("DispatchProtocolMessage " + m);
  }
  void SendJsonRequest(DispatchCallback cb, const std::string&,
                       const std::string&) override {
    Add("SendJsonRequest");
    Answer(std::move(cb), nullptr);
  }
  void GetPreferences(DispatchCallback cb) override {
    Add("GetPreferences");
    // Serializes to "{}". The braces matter: with parentheses around base::Value::Dict() the line
    // would declare a function instead of a variable.
    base::Value v{base::Value::Dict()};
    Answer(std::move(cb), &v);
  }
  void GetPreference(DispatchCallback cb, const std::string& name) override {
    Add("GetPreference " + name);
    Answer(std::move(cb), nullptr);
  }
  void SetPreference(const std::string& n, const std::string& v) override {
    Add("SetPreference " + n + " " + v);
  }
  void RemovePreference(const std::string& n) override { Add("RemovePreference " + n); }
  void ClearPreferences() override { Add("ClearPreferences"); }
  void GetSyncInformation(DispatchCallback cb) override {
    Add("GetSyncInformation");
    Answer(std::move(cb), nullptr);
  }
  void Reattach(DispatchCallback cb) override {
    Add("Reattach");
    Answer(std::move(cb), nullptr);
  }
  void RegisterExtensionsAPI(const std::string& o, const std::string& s) override {
    Add("RegisterExtensionsAPI " + o + " " + s);
  }
};

// The expectations are separate because they vary independently: an ignored message is dispatched
// without a call, and "save" makes a call without an acknowledgement.
struct Case {
  const char* method;
  const char* params;  // JSON list
  bool dispatched;
  const char* call;    // what the delegate saw; nullptr for nothing
  // The text "null" means that the callback ran with a null value, nullptr that it did not run.
  const char* ack;     // the acknowledgement; nullptr for none
};

// Good forms stand beside bad ones: a wrong count ("save" with two parameters), a wrong type
// ("indexPath" with "3" for 3), and a rectangle with a missing or fractional member. The rows for
// ignored messages show which checks remain: recordEnumeratedHistogram takes a list of any shape,
// registerPreference insists on a dictionary in second place.
const Case kCases[] = {
    {"bringToFront", "[]", true, "ActivateWindow", nullptr},
    {"bringToFront", "[1]", false, nullptr, nullptr},
    {"setInspectedPageBounds", R"([{"x":1,"y":2,"width":30,"height":40}])",
     true, "SetInspectedPageBounds 1,2 30x40", nullptr},
    {"setInspectedPageBounds", R"([{"x":1,"y":2,"width":30}])", false, nullptr,
     nullptr},
    {"setInspectedPageBounds", R"([{"x":1.5,"y":2,"width":30,"height":4}])",
     false, nullptr, nullptr},
    {"setIsDocked", "[true]", true, "SetIsDocked true", "null"},
    {"setIsDocked", R"(["true"])", false, nullptr, nullptr},
    {"save", R"(["u","c",true])", true, "SaveToFile u c true", nullptr},
    {"save", R"(["u","c"])", false, nullptr, nullptr},
    {"indexPath", R"([3,"/p","[]"])", true, "IndexPath 3 /p []", nullptr},
    {"indexPath", R"(["3","/p","[]"])", false, nullptr, nullptr},
    {"loadNetworkResource", R"(["http://x/","",5])", true,
     "LoadNetworkResource http://x/ 5", "7"},
    {"getPreference", R"(["absent"])", true, "GetPreference absent", "null"},
    {"setPreference", R"(["a","b"])", true, "SetPreference a b", nullptr},
    {"setPreference", R"(["a",2])", false, nullptr, nullptr},
    {"getPreferences", "[]", true, "GetPreferences", "{}"},
    {"dispatchProtocolMessage", R"(["{}"])", true, "DispatchProtocolMessage {}",
     nullptr},
    {"registerExtensionsAPI", R"(["o","s"])", true, "RegisterExtensionsAPI o s",
     nullptr},
    {"recordEnumeratedHistogram", R"(["a",1,2])", true, nullptr, nullptr},
    {"registerPreference", R"(["a",{}])", true, nullptr, nullptr},
    {"registerPreference", R"(["a","b"])", false, nullptr, nullptr},
    {"showSurvey", R"(["t"])", true, nullptr, nullptr},
    {"noSuchMethod", "[]", false, nullptr, nullptr},
};

TEST(DevToolsEmbedderMessageDispatcherTest, ChecksParametersAndAnswersReplies) {
  for (const Case& c : kCases) {
    Recorder recorder;
    DevToolsEmbedderMessageDispatcher dispatcher(&recorder);
    std::optional<base::Value> params = base::JSONReader::Read(c.params);
    // Guards the table itself: text that is not a JSON list ends the whole test, not just its row.
    ASSERT_TRUE(params && params->is_list()) << c.params;
    // Stays empty unless the callback runs.
    std::optional<std::string> ack;
    // The callback holds the address of the local `ack`, so it must not outlive this turn of the
    // loop. With the Recorder it has been run or destroyed by the time Dispatch returns. A value
    // that could not be written as JSON would show as "?".
    const bool dispatched = dispatcher.Dispatch(
        base::BindOnce(
            [](std::optional<std::string>* out, const base::Value* value) {
              *out = value ? base::WriteJson(*value).value_or("?") : "null";
            },
            &ack),
        c.method, params->GetList());
    EXPECT_EQ(dispatched, c.dispatched) << c.method << " " << c.params;
    if (c.call) {
      // An ASSERT because the next line reads calls[0], which needs an element.
      ASSERT_EQ(recorder.calls.size(), 1u) << c.method << " " << c.params;
      EXPECT_EQ(recorder.calls[0], c.call);
    } else {
      EXPECT_TRUE(recorder.calls.empty()) << c.method << " " << c.params;
    }
    // Compares only whether there was a reply; the texts are compared below when both exist, as a
    // null c.ack cannot be compared with a string.
    EXPECT_EQ(ack.has_value(), c.ack != nullptr) << c.method << " " << c.params;
    if (ack && c.ack) {
      EXPECT_EQ(*ack, c.ack) << c.method;
    }
  }
}

}  // namespace
}  // namespace kestrune
