/*
 * Keeps the JSON schemas of the extension namespaces as text and turns them into one shared
 * APISchemas object on the first request. Each array element is a whole namespace: its types,
 * functions, events and properties, as far as it has them. Types are referred to by bare name
 * inside their namespace and by dotted name from another, so action leans on browserAction, and
 * scripting and tabs on extensionTypes. GetKestruneAPISchemas adds the texts in array order, stops
 * the process if one is refused, and afterwards gives out the same read-only object.
 */
#include "shell/common/extensions/kestrune_api_schemas.h"

#include "base/check.h"

namespace kestrune {

namespace {

// Function parameters list what crosses from the renderer: callbacks are
// not among them (an answer goes back to the call), functions cross as
// their source text.
constexpr const char* kSchemas[] = {
R"({"namespace": "action",
  "types": [
    {"id": "TabDetails", "type": "object", "properties": {
      "tabId": {"type": "integer", "minimum": 0, "optional": true}}},
    {"id": "UserSettings", "type": "object", "properties": {
      "isOnToolbar": {"type": "boolean"}}},
    {"id": "OpenPopupOptions", "type": "object", "properties": {
      "windowId": {"type": "integer", "optional": true}}}],
  "functions": [
    {"name": "setTitle", "parameters": [{"name": "details", "type": "object", "properties": {"title": {"type": "string"}, "tabId": {"type": "integer", "optional": true}}}]},
    {"name": "getTitle", "parameters": [{"name": "details", "$ref": "TabDetails"}]},
    {"name": "setIcon", "parameters": [{"name": "details", "type": "object", "properties": {"imageData": {"type": "any", "optional": true}, "path": {"type": "any", "optional": true}, "tabId": {"type": "integer", "optional": true}}}]},
    {"name": "setPopup", "parameters": [{"name": "details", "type": "object", "properties": {"tabId": {"type": "integer", "optional": true}, "popup": {"type": "string"}}}]},
    {"name": "getPopup", "parameters": [{"name": "details", "$ref": "TabDetails"}]},
    {"name": "setBadgeText", "parameters": [{"name": "details", "type": "object", "properties": {"text": {"type": "string", "optional": true}, "tabId": {"type": "integer", "optional": true}}}]},
    {"name": "getBadgeText", "parameters": [{"name": "details", "$ref": "TabDetails"}]},
    {"name": "setBadgeBackgroundColor", "parameters": [{"name": "details", "type": "object", "properties": {"color": {"choices": [{"type": "string"}, {"$ref": "browserAction.ColorArray"}]}, "tabId": {"type": "integer", "optional": true}}}]},
    {"name": "getBadgeBackgroundColor", "parameters": [{"name": "details", "$ref": "TabDetails"}]},
    {"name": "setBadgeTextColor", "parameters": [{"name": "details", "type": "object", "properties": {"color": {"choices": [{"type": "string"}, {"$ref": "browserAction.ColorArray"}]}, "tabId": {"type": "integer", "optional": true}}}]},
    {"name": "getBadgeTextColor", "parameters": [{"name": "details", "$ref": "TabDetails"}]},
    {"name": "enable", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}]},
    {"name": "disable", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}]},
    {"name": "isEnabled", "parameters": [{"name": "tabId", "type": "integer", "optional": true}]},
    {"name": "getUserSettings", "parameters": []},
    {"name": "openPopup", "parameters": [{"name": "options", "$ref": "OpenPopupOptions", "optional": true}]}],
  "events": [{"name": "onClicked"}]})",
R"({"namespace": "browserAction",
  "types": [
    {"id": "ColorArray", "type": "array", "items": {"type": "integer", "minimum": 0, "maximum": 255}, "minItems": 4, "maxItems": 4},
    {"id": "ImageDataType", "type": "object"},
    {"id": "TabDetails", "type": "object", "properties": {"tabId": {"type": "integer", "optional": true}}}],
  "functions": [], "events": []})",
R"({"namespace": "extension",
  "functions": [
    {"name": "getBackgroundPage", "parameters": []},
    {"name": "getURL", "parameters": [{"name": "path", "type": "string"}]}]})",
R"({"namespace": "extensionTypes",
  "types": [
    {"id": "RunAt", "type": "string", "enum": ["document_start", "document_end", "document_idle"]},
    {"id": "CSSOrigin", "type": "string", "enum": ["author", "user"]},
    {"id": "InjectDetails", "type": "object", "properties": {
      "code": {"type": "string", "optional": true},
      "file": {"type": "string", "optional": true},
      "allFrames": {"type": "boolean", "optional": true},
      "frameId": {"type": "integer", "minimum": 0, "optional": true},
      "matchAboutBlank": {"type": "boolean", "optional": true},
      "runAt": {"$ref": "RunAt", "optional": true},
      "cssOrigin": {"$ref": "CSSOrigin", "optional": true}}}]})",
R"({"namespace": "management",
  "functions": [
    {"name": "getSelf", "parameters": []},
    {"name": "getAll", "parameters": []},
    {"name": "get", "parameters": [{"name": "id", "type": "string"}]},
    {"name": "setEnabled", "parameters": [{"name": "id", "type": "string"}, {"name": "enabled", "type": "boolean"}]}]})",
R"({"namespace": "pdfViewerPrivate",
  "functions": [
    {"name": "isAllowedLocalFileAccess", "parameters": [{"name": "url", "type": "string"}]},
    {"name": "isPdfOcrAlwaysActive", "parameters": []},
    {"name": "setPdfOcrPref", "parameters": [{"name": "value", "type": "boolean"}]}],
  "events": [{"name": "onPdfOcrPrefChanged"}]})",
R"({"namespace": "resourcesPrivate",
  "types": [{"id": "Component", "type": "string", "enum": ["identity", "pdf"]}],
  "functions": [{"name": "getStrings", "parameters": [{"name": "component", "$ref": "Component"}]}]})",
R"({"namespace": "runtime",
  "functions": [
    {"name": "getPlatformInfo", "parameters": []},
    {"name": "reload", "parameters": []},
    {"name": "restart", "parameters": []},
    {"name": "requestUpdateCheck", "parameters": []},
    {"name": "openOptionsPage", "parameters": []}]})",
R"({"namespace": "scripting",
  "types": [
    {"id": "StyleOrigin", "type": "string", "enum": ["AUTHOR", "USER"]},
    {"id": "ExecutionWorld", "type": "string", "enum": ["ISOLATED", "MAIN"]},
    {"id": "InjectionTarget", "type": "object", "properties": {
      "tabId": {"type": "integer"},
      "frameIds": {"type": "array", "items": {"type": "integer"}, "optional": true},
      "documentIds": {"type": "array", "items": {"type": "string"}, "optional": true},
      "allFrames": {"type": "boolean", "optional": true}}},
    {"id": "ScriptInjection", "type": "object", "properties": {
      "func": {"type": "function", "optional": true},
      "function": {"type": "function", "optional": true},
      "args": {"type": "array", "items": {"type": "any"}, "optional": true},
      "files": {"type": "array", "items": {"type": "string"}, "optional": true},
      "target": {"$ref": "InjectionTarget"},
      "world": {"$ref": "ExecutionWorld", "optional": true},
      "injectImmediately": {"type": "boolean", "optional": true}}},
    {"id": "CSSInjection", "type": "object", "properties": {
      "target": {"$ref": "InjectionTarget"},
      "css": {"type": "string", "optional": true},
      "files": {"type": "array", "items": {"type": "string"}, "optional": true},
      "origin": {"$ref": "StyleOrigin", "optional": true}}},
    {"id": "InjectionResult", "type": "object", "properties": {
      "result": {"type": "any", "optional": true},
      "frameId": {"type": "integer"}, "documentId": {"type": "string"}}},
    {"id": "RegisteredContentScript", "type": "object", "properties": {
      "id": {"type": "string"},
      "matches": {"type": "array", "items": {"type": "string"}, "optional": true},
      "excludeMatches": {"type": "array", "items": {"type": "string"}, "optional": true},
      "css": {"type": "array", "items": {"type": "string"}, "optional": true},
      "js": {"type": "array", "items": {"type": "string"}, "optional": true},
      "allFrames": {"type": "boolean", "optional": true},
      "matchOriginAsFallback": {"type": "boolean", "optional": true},
      "runAt": {"$ref": "extensionTypes.RunAt", "optional": true},
      "persistAcrossSessions": {"type": "boolean", "optional": true},
      "world": {"$ref": "ExecutionWorld", "optional": true}}},
    {"id": "ContentScriptFilter", "type": "object", "properties": {
      "ids": {"type": "array", "items": {"type": "string"}, "optional": true}}}],
  "functions": [
    {"name": "executeScript", "parameters": [{"name": "injection", "$ref": "ScriptInjection"}]},
    {"name": "insertCSS", "parameters": [{"name": "injection", "$ref": "CSSInjection"}]},
    {"name": "removeCSS", "parameters": [{"name": "injection", "$ref": "CSSInjection"}]},
    {"name": "registerContentScripts", "parameters": [{"name": "scripts", "type": "array", "items": {"$ref": "RegisteredContentScript"}}]},
    {"name": "getRegisteredContentScripts", "parameters": [{"name": "filter", "$ref": "ContentScriptFilter", "optional": true}]},
    {"name": "unregisterContentScripts", "parameters": [{"name": "filter", "$ref": "ContentScriptFilter", "optional": true}]},
    {"name": "updateContentScripts", "parameters": [{"name": "scripts", "type": "array", "items": {"$ref": "RegisteredContentScript"}}]}],
  "properties": {"globalParams": {"type": "integer"}}})",
R"({"namespace": "storage",
  "types": [{"id": "StorageArea", "type": "object", "functions": [
    {"name": "get", "parameters": [{"name": "keys", "type": "any", "optional": true}]},
    {"name": "set", "parameters": [{"name": "items", "type": "object"}]},
    {"name": "remove", "parameters": [{"name": "keys", "choices": [{"type": "string"}, {"type": "array", "items": {"type": "string"}}]}]},
    {"name": "clear", "parameters": []}]}],
  "properties": {"local": {"$ref": "StorageArea"}, "session": {"$ref": "StorageArea"}}})",
R"({"namespace": "tabs",
  "types": [
    {"id": "TabStatus", "type": "string", "enum": ["unloaded", "loading", "complete"]},
    {"id": "ZoomSettingsMode", "type": "string", "enum": ["automatic", "manual", "disabled"]},
    {"id": "ZoomSettingsScope", "type": "string", "enum": ["per-origin", "per-tab"]},
    {"id": "ZoomSettings", "type": "object", "properties": {
      "mode": {"$ref": "ZoomSettingsMode", "optional": true},
      "scope": {"$ref": "ZoomSettingsScope", "optional": true},
      "defaultZoomFactor": {"type": "number", "optional": true}}},
    {"id": "WindowType", "type": "string", "enum": ["normal", "popup", "panel", "app", "devtools"]}],
  "functions": [
    {"name": "reload", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}, {"name": "reloadProperties", "type": "object", "optional": true, "properties": {"bypassCache": {"type": "boolean", "optional": true}}}]},
    {"name": "get", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0}]},
    {"name": "executeScript", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}, {"name": "details", "$ref": "extensionTypes.InjectDetails"}]},
    {"name": "setZoom", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}, {"name": "zoomFactor", "type": "number"}]},
    {"name": "getZoom", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}]},
    {"name": "setZoomSettings", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}, {"name": "zoomSettings", "$ref": "ZoomSettings"}]},
    {"name": "getZoomSettings", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}]},
    {"name": "query", "parameters": [{"name": "queryInfo", "type": "object", "properties": {
      "active": {"type": "boolean", "optional": true}, "audible": {"type": "boolean", "optional": true},
      "muted": {"type": "boolean", "optional": true}, "title": {"type": "string", "optional": true},
      "url": {"choices": [{"type": "string"}, {"type": "array", "items": {"type": "string"}}], "optional": true},
      "status": {"$ref": "TabStatus", "optional": true}, "windowType": {"$ref": "WindowType", "optional": true}}}]},
    {"name": "update", "parameters": [{"name": "tabId", "type": "integer", "minimum": 0, "optional": true}, {"name": "updateProperties", "type": "object", "properties": {
      "url": {"type": "string", "optional": true}, "active": {"type": "boolean", "optional": true},
      "highlighted": {"type": "boolean", "optional": true}, "selected": {"type": "boolean", "optional": true},
      "pinned": {"type": "boolean", "optional": true}, "muted": {"type": "boolean", "optional": true},
      "openerTabId": {"type": "integer", "minimum": 0, "optional": true}, "autoDiscardable": {"type": "boolean", "optional": true}}}]}],
  "events": [{"name": "onCreated"}, {"name": "onUpdated"}, {"name": "onRemoved"}, {"name": "onActivated"}, {"name": "onZoomChange"}]})",
};

}  // namespace

// A new namespace needs just a new element in kSchemas; the loop takes its bounds from the array.
// The comma after each element matters: C++ joins neighbouring string literals, so without the one
// between runtime and scripting the array would have 10 elements instead of 11, one of them
// holding two JSON objects back to back. A text also can't contain a closing parenthesis directly
// followed by a double quote, which ends the raw string. Callers may keep the returned reference,
// since the object is not deleted.
const extensions::APISchemas& GetKestruneAPISchemas() {
  // The language runs this initializer once, even if several threads make the first call together:
  // the others wait until the lambda returns, and later calls only read the pointer. Nothing
  // reached from the lambda may call GetKestruneAPISchemas, because entering a static's
  // initialization again from within it is undefined behaviour. The static is a pointer and not an
  // object, so no destructor runs at exit and code that runs late in shutdown can still use the
  // schemas.
  static const extensions::APISchemas* schemas = [] {
    // Non-const only inside the lambda, while the namespaces are being added. Similar types in
    // different namespaces are separate entries and must not be merged: scripting's StyleOrigin
    // takes "AUTHOR" and "USER" while extensionTypes' CSSOrigin takes "author" and "user", and the
    // tabId of TabDetails has a minimum of 0 in action but none in browserAction.
    auto* made = new extensions::APISchemas();
    // CHECK evaluates its argument in release builds too, so the call can sit inside it; under
    // DCHECK the calls would drop out there and leave the collection empty. A refused text
    // therefore ends the process at the first use of the schemas, which may come well after
    // startup. The order matters to AddNamespace: action names browserAction.ColorArray one
    // element before browserAction is added, so a reference to a namespace that comes later has to
    // be accepted here. browserAction itself has no functions or events and is there for its
    // types.
    for (const char* text : kSchemas) CHECK(made->AddNamespace(text));
    // Reached only when every text was accepted, so no caller sees a partly filled collection. The
    // pointer becomes pointer-to-const as it is stored, which closes the set: a namespace can't be
    // added through what callers receive.
    return made;
  }();
  // Never null: a failed allocation or a refused text doesn't get this far. Each call yields the
  // same object, so pointers into it can be compared and kept across calls.
  return *schemas;
}

}  // namespace kestrune
