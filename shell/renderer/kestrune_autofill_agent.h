/*
 * Declares the agent that sits between Blink's form events and the browser's popup. Blink calls in
 * through WebAutofillClient and the browser through the mojom agent interface, while requests go
 * out on driver_. The receiver is bound when the browser asks the frame for the interface, the
 * driver when a popup is first shown or hidden.
 */
#ifndef SHELL_RENDERER_KESTRUNE_AUTOFILL_AGENT_H_
#define SHELL_RENDERER_KESTRUNE_AUTOFILL_AGENT_H_

#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "blink/public/web/web_autofill_client.h"
#include "content/public/renderer/render_frame_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/common/api/api.mojom.h"

namespace kestrune {

// Offers the datalist of a frame's focused text field as the browser's
// suggestion popup, and fills in the suggestion chosen there. One per
// render frame.
class DataListAutofillAgent : public content::RenderFrameObserver,
                              public blink::WebAutofillClient,
                              public mojom::KestruneAutofillAgent {
 public:
  // Counts UTF-16 units and serves twice: entries are cut to it, while a field whose own value is
  // longer gets its popup closed.
  static constexpr size_t kMaxSuggestionTextLength = 1024;
  static constexpr size_t kMaxSuggestionCount = 512;

  explicit DataListAutofillAgent(content::RenderFrame* render_frame);
  DataListAutofillAgent(const DataListAutofillAgent&) = delete;
  DataListAutofillAgent& operator=(const DataListAutofillAgent&) = delete;
  // Deleted a task after its frame went (OnDestruct).
  ~DataListAutofillAgent() override;

  // blink::WebAutofillClient:
  void TextFieldDidEndEditing(const blink::WebFormControlElement& input) override;
  void TextFieldDidChange(const blink::WebFormControlElement& control) override;
  void TextFieldDidReceiveKeyDown(const blink::WebFormControlElement& input,
                                  int key_code) override;
  void OpenTextDataListChooser(const blink::WebFormControlElement& input) override;
  void DataListOptionsChanged(const blink::WebFormControlElement& input) override;
  void FocusedElementChanged() override;
  void DidCompleteFocusChangeInFrame() override;
  void DidReceiveLeftMouseDownOrGestureTapInNode(bool on_focused_node) override;
  void DidChangeScrollOffset() override;

  // content::RenderFrameObserver:
  void OnDestruct() override;
  // Returns true only when the registry knows the name and has taken the handle.
  bool OnAssociatedInterfaceRequestForFrame(
      const std::string& interface_name,
      mojo::ScopedInterfaceEndpointHandle* handle) override;

  // mojom::KestruneAutofillAgent:
  void AcceptDataListSuggestion(const std::u16string& value) override;

 private:
  // Typing and changed options use {false, true}, arrow keys {true, true}, and an explicit request
  // or second click {true, false}, which ignores the caret.
  struct SuggestionTrigger {
    bool allow_empty_value;
    bool require_caret_at_end;
  };

  void BindReceiver(
      mojo::PendingAssociatedReceiver<mojom::KestruneAutofillAgent> receiver);
  mojom::KestruneAutofillDriver* Driver();
  void ClosePopup();
  void EvaluateChangedField(blink::WebFormControlElement element);
  void UpdateSuggestions(const blink::WebFormControlElement& element,
                         SuggestionTrigger trigger);
  blink::WebFormControlElement FocusedControl() const;

  mojo::AssociatedRemote<mojom::KestruneAutofillDriver> driver_;
  // Set by a mouse down or tap, and used up when the focus change completes.
  bool last_click_was_on_focused_node_ = false;
  // True once a focus change has completed on a form control and focus has not moved since.
  bool had_focus_before_ = false;
  mojo::AssociatedReceiver<mojom::KestruneAutofillAgent> receiver_{this};
  blink::AssociatedInterfaceRegistry registry_;
  // Used for the posted field evaluation alone, so invalidating it cancels that and nothing else.
  // Kept last so that weak pointers die before the other members.
  base::WeakPtrFactory<DataListAutofillAgent> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_KESTRUNE_AUTOFILL_AGENT_H_
