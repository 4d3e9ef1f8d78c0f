/*
 * Holds a fixed table that maps each message name to a parameter signature and a handler, and runs
 * one message against it. Dispatch looks the name up, has ReadParam turn the list of values into a
 * vector of Param, one element per signature letter, and calls the handler, which picks its
 * arguments by position. The delegate is reached only after the whole list has passed, so a bad
 * message has no partial effect. Handlers either let the reply callback die unrun or move it on to
 * the delegate. The table is shared by all dispatchers; an instance holds just its delegate
 * pointer.
 */
#include "shell/browser/ui/devtools_embedder_message_dispatcher.h"

#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

using Delegate = DevToolsEmbedderMessageDispatcher::Delegate;
using DispatchCallback = DevToolsEmbedderMessageDispatcher::DispatchCallback;

// One parameter as a handler receives it.
struct Param {
  // ReadParam writes at most the one member that matches the parameter's kind, and the others keep
  // their defaults. A handler must therefore read the member its signature letter names: for "ssb"
  // that is p[0].s, p[1].s and p[2].b.
  std::string s;
  int i = 0;
  bool b = false;
  gfx::Rect r;
};

// Kinds of parameters: s string, i integer, b boolean, r rectangle (a
// dictionary of integer x, y, width and height), d dictionary.
bool ReadParam(char kind, const base::Value& value, Param* out) {
  // Kinds are not converted into each other: the string "3" fails for 'i' and the string "true"
  // fails for 'b'. On failure `out` is left as it was.
  switch (kind) {
    case 's':
      if (!value.is_string()) return false;
      out->s = value.GetString();
      return true;
    case 'i':
      if (!value.is_int()) return false;
      out->i = value.GetInt();
      return true;
    case 'b':
      if (!value.is_bool()) return false;
      out->b = value.GetBool();
      return true;
    case 'd':
      // Checked but not stored, as Param has no member for a dictionary. A handler that needed the
      // contents would first need one.
      return value.is_dict();
    case 'r': {
      if (!value.is_dict()) return false;
      const base::Value::Dict& dict = value.GetDict();
      // FindInt gives nullopt for a missing key and for a value that is not an integer, so a
      // rectangle without a height and one with an x of 1.5 are refused by the same check. Further
      // keys are not looked at.
      std::optional<int> x = dict.FindInt("x");
      std::optional<int> y = dict.FindInt("y");
      std::optional<int> width = dict.FindInt("width");
      std::optional<int> height = dict.FindInt("height");
      if (!x || !y || !width || !height) return false;
      // Negative sizes pass the check above; gfx::Rect itself turns a negative width or height
      // into 0.
      out->r = gfx::Rect(*x, *y, *width, *height);
      return true;
    }
  }
  // Reached only for a letter outside the known kinds, so a mistyped signature makes its message
  // fail each time.
  return false;
}

using Handler =
    std::function<void(Delegate*, DispatchCallback, const std::vector<Param>&)>;

// The length of `params` is also the number of parameters required: "" accepts only an empty list,
// "iss" exactly three. With nullptr nothing is read and the handler gets an empty vector, which it
// must not index.
struct Entry {
  // The parameter kinds in order; nullptr takes whatever the front end
  // sends (messages this embedder ignores).
  const char* params;
  // Indexes the vector without a bounds check, relying on `params`, so the two have to be changed
  // together.
  Handler handler;
};

// Handlers without a reply drop the callback: no acknowledgement goes out.
template <typename F>
Handler NoReply(F f) {
  // The callback is taken by value and left unnamed, so it is destroyed unrun once the call is
  // over.
  return [f](Delegate* d, DispatchCallback, const std::vector<Param>& p) {
    f(d, p);
  };
}

// Keeps a message known without acting on it. Its signature is still checked: registerPreference
// accepts ["a",{}] and refuses ["a","b"].
Handler Ignored() {
  return [](Delegate*, DispatchCallback, const std::vector<Param>&) {};
}

// Built on the first call and deliberately not deleted, so no destructor runs at exit. The map
// keeps one entry per name, so a name listed twice would silently lose one of its handlers.
const std::map<std::string, Entry, std::less<>>& Entries() {
  static const auto* entries = new std::map<std::string, Entry, std::less<>>{
      {"bringToFront",
       {"", NoReply([](Delegate* d, auto&) { d->ActivateWindow(); })}},
      {"closeWindow",
       {"", NoReply([](Delegate* d, auto&) { d->CloseWindow(); })}},
      {"loadCompleted",
       {"", NoReply([](Delegate* d, auto&) { d->LoadCompleted(); })}},
      {"setInspectedPageBounds",
       {"r", NoReply([](Delegate* d, auto& p) {
          d->SetInspectedPageBounds(p[0].r);
        })}},
      {"inspectElementCompleted",
       {"", NoReply([](Delegate* d, auto&) { d->InspectElementCompleted(); })}},
      {"inspectedURLChanged",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->InspectedURLChanged(p[0].s);
        })}},
      {"setIsDocked",
       {"b", [](Delegate* d, DispatchCallback cb, auto& p) {
          // Not wrapped in NoReply: the callback moves into the delegate, which from then on
          // decides when it runs.
          d->SetIsDocked(std::move(cb), p[0].b);
        }}},
      {"openInNewTab",
       {"s", NoReply([](Delegate* d, auto& p) { d->OpenInNewTab(p[0].s); })}},
      {"showItemInFolder",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->ShowItemInFolder(p[0].s);
        })}},
      {"save",
       {"ssb", NoReply([](Delegate* d, auto& p) {
          d->SaveToFile(p[0].s, p[1].s, p[2].b);
        })}},
      {"append",
       {"ss", NoReply([](Delegate* d, auto& p) {
          d->AppendToFile(p[0].s, p[1].s);
        })}},
      {"requestFileSystems",
       {"", NoReply([](Delegate* d, auto&) { d->RequestFileSystems(); })}},
      {"addFileSystem",
       {"s", NoReply([](Delegate* d, auto& p) { d->AddFileSystem(p[0].s); })}},
      {"removeFileSystem",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->RemoveFileSystem(p[0].s);
        })}},
      {"upgradeDraggedFileSystemPermissions",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->UpgradeDraggedFileSystemPermissions(p[0].s);
        })}},
      {"indexPath",
       {"iss", NoReply([](Delegate* d, auto& p) {
          // The excluded folders come as one string, such as "[]", and are handed on unparsed.
          d->IndexPath(p[0].i, p[1].s, p[2].s);
        })}},
      {"loadNetworkResource",
       {"ssi", [](Delegate* d, DispatchCallback cb, auto& p) {
          // The callback comes first in the delegate's method but has no letter in the signature,
          // so p[2] is still the stream id.
          d->LoadNetworkResource(std::move(cb), p[0].s, p[1].s, p[2].i);
        }}},
      {"stopIndexing",
       {"i", NoReply([](Delegate* d, auto& p) { d->StopIndexing(p[0].i); })}},
      {"searchInPath",
       {"iss", NoReply([](Delegate* d, auto& p) {
          d->SearchInPath(p[0].i, p[1].s, p[2].s);
        })}},
      {"setWhitelistedShortcuts",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->SetWhitelistedShortcuts(p[0].s);
        })}},
      {"setEyeDropperActive",
       {"b", NoReply([](Delegate* d, auto& p) {
          d->SetEyeDropperActive(p[0].b);
        })}},
      {"showCertificateViewer",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->ShowCertificateViewer(p[0].s);
        })}},
      {"zoomIn", {"", NoReply([](Delegate* d, auto&) { d->ZoomIn(); })}},
      {"zoomOut", {"", NoReply([](Delegate* d, auto&) { d->ZoomOut(); })}},
      {"resetZoom", {"", NoReply([](Delegate* d, auto&) { d->ResetZoom(); })}},
      {"setDevicesDiscoveryConfig", {nullptr, Ignored()}},
      {"setDevicesUpdatesEnabled", {"b", Ignored()}},
      {"performActionOnRemotePage", {"ss", Ignored()}},
      {"openRemotePage", {"ss", Ignored()}},
      {"openNodeFrontend", {"", Ignored()}},
      {"dispatchProtocolMessage",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->DispatchProtocolMessageFromDevToolsFrontend(p[0].s);
        })}},
      {"recordCountHistogram", {nullptr, Ignored()}},
      {"recordEnumeratedHistogram", {nullptr, Ignored()}},
      {"recordPerformanceHistogram", {nullptr, Ignored()}},
      {"recordUserMetricsAction", {"s", Ignored()}},
      {"sendJsonRequest",
       {"ss", [](Delegate* d, DispatchCallback cb, auto& p) {
          d->SendJsonRequest(std::move(cb), p[0].s, p[1].s);
        }}},
      {"registerPreference", {"sd", Ignored()}},
      {"getPreferences",
       {"", [](Delegate* d, DispatchCallback cb, auto&) {
          d->GetPreferences(std::move(cb));
        }}},
      {"getPreference",
       {"s", [](Delegate* d, DispatchCallback cb, auto& p) {
          d->GetPreference(std::move(cb), p[0].s);
        }}},
      {"setPreference",
       {"ss", NoReply([](Delegate* d, auto& p) {
          d->SetPreference(p[0].s, p[1].s);
        })}},
      {"removePreference",
       {"s", NoReply([](Delegate* d, auto& p) {
          d->RemovePreference(p[0].s);
        })}},
      {"clearPreferences",
       {"", NoReply([](Delegate* d, auto&) { d->ClearPreferences(); })}},
      {"getSyncInformation",
       {"", [](Delegate* d, DispatchCallback cb, auto&) {
          d->GetSyncInformation(std::move(cb));
        }}},
      {"reattach",
       {"", [](Delegate* d, DispatchCallback cb, auto&) {
          d->Reattach(std::move(cb));
        }}},
      {"readyForTest", {"", Ignored()}},
      {"connectionReady", {"", Ignored()}},
      {"setOpenNewWindowForPopups", {"b", Ignored()}},
      {"registerExtensionsAPI",
       {"ss", NoReply([](Delegate* d, auto& p) {
          d->RegisterExtensionsAPI(p[0].s, p[1].s);
        })}},
      // The front end's surveys are not offered: their callbacks are never
      // answered.
      {"showSurvey", {"s", Ignored()}},
      {"canShowSurvey", {"s", Ignored()}},
  };
  return *entries;
}

}  // namespace

// The delegate is not owned and must stay alive for as long as Dispatch may be called.
DevToolsEmbedderMessageDispatcher::DevToolsEmbedderMessageDispatcher(
    Delegate* delegate)
    : delegate_(delegate) {}

DevToolsEmbedderMessageDispatcher::~DevToolsEmbedderMessageDispatcher() =
    default;

bool DevToolsEmbedderMessageDispatcher::Dispatch(
    DispatchCallback callback,
    const std::string& method,
    const base::Value::List& params) {
  const auto& entries = Entries();
  auto it = entries.find(method);
  if (it == entries.end())
    return false;
  const Entry& entry = it->second;
  std::vector<Param> read;
  if (entry.params) {
    const std::string_view kinds(entry.params);
    // Needed before the loop, which indexes both lists with the same i. For "save" with ["u","c"],
    // 2 against 3 ends here.
    if (params.size() != kinds.size())
      return false;
    read.resize(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (!ReadParam(kinds[i], params[i], &read[i]))
        return false;
    }
  }
  // The delegate gets references into `read`, valid only during this call; what it keeps for later
  // it has to copy.
  entry.handler(delegate_, std::move(callback), read);
  // Says that the message was accepted, not that the operation succeeded, since handlers return
  // nothing.
  return true;
}

}  // namespace kestrune
