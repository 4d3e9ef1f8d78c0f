#ifndef SHELL_BROWSER_EXTENSIONS_EXTENSION_TAB_EVENTS_H_
#define SHELL_BROWSER_EXTENSIONS_EXTENSION_TAB_EVENTS_H_

namespace content {
class WebContents;
}

namespace kestrune {

namespace api {
class WebContents;
}

// Tells the extensions of a tab's session what happens to it: the tabs
// API's onCreated, onUpdated (loading, its URL and title, complete),
// onRemoved and onActivated. Every JavaScript web contents is a tab except
// the pages extensions keep in the background.
void ObserveTabForExtensions(api::WebContents* tab);
// The tab's window came to the front.
void ExtensionTabActivated(content::WebContents* contents);

}  // namespace kestrune

#endif  // SHELL_BROWSER_EXTENSIONS_EXTENSION_TAB_EVENTS_H_
