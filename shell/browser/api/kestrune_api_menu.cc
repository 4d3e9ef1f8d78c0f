/*
 * Script builds a menu here by inserting items at an index into a native model, and the model's
 * questions about an item travel back to the script by command id. Methods that insert, change or
 * read an item check its index before using it. During a run of state queries, one snapshot taken
 * from the script answers for checked, enabled and visible until the outermost run ends. Submenus
 * are linked both ways: a menu holds the JavaScript objects of its submenus, and these keep weak
 * links upward, which the cycle and depth checks follow. A shown menu stays pinned until it
 * closes.
 */
#include "shell/browser/api/kestrune_api_menu.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "gin/object_template_builder.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "shell/browser/ui/display_required.h"
#include "shell/common/gin_converters/accelerator_converter.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"

namespace kestrune::api {

// gin recognises a wrapped object's type by the address of this structure, for example when
// Clear() turns a stored handle back into a Menu, so there must be exactly one definition.
gin::WrapperInfo Menu::kWrapperInfo = {gin::kEmbedderNativeGin};

namespace {

// The bits of an item's state in the answer of "_getItemStates".
constexpr int kStateVisible = 1 << 0;
// The script packs these same bits, so a changed value has to change there too. An answer of 11 (1
// + 2 + 8) is an item that is visible, enabled, unchecked and has an accelerator.
constexpr int kStateEnabled = 1 << 1;
constexpr int kStateChecked = 1 << 2;
constexpr int kStateHasAccelerator = 1 << 3;

// Throwing only marks the exception as pending in V8; the C++ caller carries on and must return by
// itself without touching the model.
void ThrowIndexError(v8::Isolate* isolate) {
  isolate->ThrowException(v8::Exception::RangeError(
      gin::StringToV8(isolate, "Menu item index out of range")));
}

// Deeper menus than this are refused: GTK builds and tears a menu down
// recursively, and a tree thousands of levels deep overflows the stack.
constexpr int kMaxMenuLevels = 1000;

// The most menus on one path down from `model`, itself included. Each
// model is counted once, so menus shared by many items cost no more.
int LevelsBelow(const KestruneMenuModel* model,
                std::unordered_map<const KestruneMenuModel*, int>* known) {
  // Storing each result keeps the walk proportional to the number of menus and items. Without it,
  // a chain in which every menu lists the next one twice would double the work at each level.
  auto it = known->find(model);
  if (it != known->end())
    return it->second;
  // A menu without submenus counts as 1. If its deepest submenu counts 2, it counts 3 itself,
  // however many shallower submenus stand beside that one. The recursion ends because
  // InsertSubMenuAt() refuses cycles.
  int below = 0;
  for (size_t i = 0; i < model->GetItemCount(); ++i) {
    if (model->GetTypeAt(i) != ui::MenuModel::TYPE_SUBMENU)
      continue;
    if (const KestruneMenuModel* submenu = model->GetSubmenuModelAt(i))
      below = std::max(below, LevelsBelow(submenu, known));
  }
  (*known)[model] = below + 1;
  return below + 1;
}

// Runs the wrapped closure; `self` keeps the menu's object alive until
// then, and goes with the closure whether or not it ran.
void RunHoldingSelf(base::OnceClosure callback,
                    std::shared_ptr<v8::Global<v8::Value>> self) {
  std::move(callback).Run();
}

}  // namespace

// The model gets this object twice: as the delegate that answers its questions, and as an observer
// told when the menu opens and closes. The destructor undoes the second link.
Menu::Menu(gin::Arguments* args)
    : isolate_(args->isolate()),
      model_(std::make_unique<KestruneMenuModel>(this)) {
  model_->AddObserver(this);
}

Menu::~Menu() {
  if (model_)
    model_->RemoveObserver(this);
}

const char* Menu::GetTypeName() {
  return GetClassName();
}

// static
void Menu::FillObjectTemplate(v8::Isolate* isolate,
                              v8::Local<v8::ObjectTemplate> prototype) {
  // PopupAt and ClosePopupAt are pure virtual in Menu, so calls through these member pointers land
  // in the platform's override. Names with a leading underscore are meant for the menu module's
  // own script.
  gin::ObjectTemplateBuilder(isolate, GetClassName(), prototype)
      .SetMethod("insertItem", &Menu::InsertItemAt)
      .SetMethod("insertCheckItem", &Menu::InsertCheckItemAt)
      .SetMethod("insertRadioItem", &Menu::InsertRadioItemAt)
      .SetMethod("insertSeparator", &Menu::InsertSeparatorAt)
      .SetMethod("insertSubMenu", &Menu::InsertSubMenuAt)
      .SetMethod("setIcon", &Menu::SetIcon)
      .SetMethod("setSublabel", &Menu::SetSublabel)
      .SetMethod("setToolTip", &Menu::SetToolTip)
      .SetMethod("setRole", &Menu::SetRole)
      .SetMethod("clear", &Menu::Clear)
      .SetMethod("getIndexOfCommandId", &Menu::GetIndexOfCommandId)
      .SetMethod("getItemCount", &Menu::GetItemCount)
      .SetMethod("getCommandIdAt", &Menu::GetCommandIdAt)
      .SetMethod("getLabelAt", &Menu::GetLabelAt)
      .SetMethod("getSublabelAt", &Menu::GetSublabelAt)
      .SetMethod("getToolTipAt", &Menu::GetToolTipAt)
      .SetMethod("isItemCheckedAt", &Menu::IsItemCheckedAt)
      .SetMethod("isEnabledAt", &Menu::IsEnabledAt)
      .SetMethod("worksWhenHiddenAt", &Menu::WorksWhenHiddenAt)
      .SetMethod("isVisibleAt", &Menu::IsVisibleAt)
      .SetMethod("popupAt", &Menu::PopupAt)
      .SetMethod("closePopupAt", &Menu::ClosePopupAt)
      .SetMethod("_getAcceleratorTextAt", &Menu::GetAcceleratorTextAt);
}

// Used for callbacks that must outlive the call that set them up, such as the one run when a
// pop-up closes. Callers can run the result either way, since a missing object yields an empty
// action and not a null closure.
base::OnceClosure Menu::BindSelfToClosure(base::OnceClosure callback) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> self;
  if (!GetWrapper(isolate_).ToLocal(&self))
    return base::DoNothing();
  // A strong global handle: the garbage collector cannot take the object while the closure still
  // holds it.
  auto handle = std::make_shared<v8::Global<v8::Value>>(isolate_, self);
  return base::BindOnce(&RunHoldingSelf, std::move(callback),
                        std::move(handle));
}

// The model may call in straight from native menu code, where no handle scope or context is
// active, so both are set up here before any script runs. Callers set their fallback answer before
// the call and let `fn` overwrite it, because `fn` may not run at all.
template <typename F>
bool Menu::InSelfContext(F fn) const {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> self;
  // GetWrapper() is not const, while the delegate's questions are; the cast only bridges that.
  if (!const_cast<Menu*>(this)->GetWrapper(isolate_).ToLocal(&self))
    return false;
  v8::Local<v8::Context> context;
  if (!self->GetCreationContext().ToLocal(&context))
    return false;
  v8::Context::Scope context_scope(context);
  fn(self);
  return true;
}

// Each call is a full trip into script, which is why the checked, enabled and visible questions
// try the snapshot first.
bool Menu::AskBool(const char* method, int command_id) const {
  bool answer = false;
  InSelfContext([&](v8::Local<v8::Object> self) {
    answer = gin_helper::CallMethod(isolate_, self, method, command_id)
                 ->BooleanValue(isolate_);
  });
  return answer;
}

// An empty result means "ask the script", which differs from a state of 0, an item known to be
// hidden, disabled and unchecked.
std::optional<int> Menu::SnapshotStateOf(int command_id) const {
  if (state_query_runs_ == 0)
    return std::nullopt;
  auto it = state_snapshot_.find(command_id);
  if (it == state_snapshot_.end())
    return std::nullopt;
  return it->second;
}

// Must be paired with DidQueryItemStates(). Only the outermost run takes a snapshot; a nested one
// shares it, so its answers are as old as the start of the outer run.
void Menu::WillQueryItemStates() {
  if (state_query_runs_++ > 0)
    return;
  state_snapshot_.clear();
  InSelfContext([&](v8::Local<v8::Object> self) {
    v8::Local<v8::Value> answer =
        gin_helper::CallMethod(isolate_, self, "_getItemStates");
    // Any other answer leaves the snapshot empty, and every question in this run then goes to the
    // script by itself.
    if (!answer->IsArray())
      return;
    // Pairs of command id and state bits; anything else is skipped, and
    // its item asked about one question at a time.
    v8::Local<v8::Array> states = answer.As<v8::Array>();
    v8::Local<v8::Context> context = isolate_->GetCurrentContext();
    const uint32_t length = states->Length();
    state_snapshot_.reserve(length / 2);
    // Pairs sit at 0 and 1, 2 and 3, and so on. With a length of 5 the loop reads the pairs at 0
    // and 2 and ignores the lone last element; with 0 it reads nothing. The test adds to `i`,
    // since subtracting from an unsigned length of 0 would wrap around.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
      v8::Local<v8::Value> id, bits;
      if (!states->Get(context, i).ToLocal(&id) ||
          !states->Get(context, i + 1).ToLocal(&bits)) {
        // Reading an element can run script and fail; the pairs gathered so far stay usable.
        break;
      }
      // emplace() keeps the first entry, so a command id listed twice has the state given first.
      if (id->IsInt32() && bits->IsInt32())
        state_snapshot_.emplace(id.As<v8::Int32>()->Value(),
                                bits.As<v8::Int32>()->Value());
    }
  });
}

void Menu::DidQueryItemStates() {
  // The count never drops below zero, so a call without a matching start changes nothing. Clearing
  // at zero keeps old states from answering questions asked after the run.
  if (state_query_runs_ > 0 && --state_query_runs_ == 0)
    state_snapshot_.clear();
}

bool Menu::IsCommandIdChecked(int command_id) const {
  // With a state of 5 (1 + 4) the item is visible and checked but not enabled: this returns true,
  // while IsCommandIdEnabled() returns false for the same snapshot.
  if (std::optional<int> state = SnapshotStateOf(command_id))
    return *state & kStateChecked;
  return AskBool("_isCommandIdChecked", command_id);
}

bool Menu::IsCommandIdEnabled(int command_id) const {
  if (std::optional<int> state = SnapshotStateOf(command_id))
    return *state & kStateEnabled;
  return AskBool("_isCommandIdEnabled", command_id);
}

bool Menu::IsCommandIdVisible(int command_id) const {
  if (std::optional<int> state = SnapshotStateOf(command_id))
    return *state & kStateVisible;
  return AskBool("_isCommandIdVisible", command_id);
}

bool Menu::ShouldCommandIdWorkWhenHidden(int command_id) const {
  // This state has no bit in the snapshot, so the script is asked even during a run of state
  // queries.
  return AskBool("_shouldCommandIdWorkWhenHidden", command_id);
}

bool Menu::ShouldRegisterAcceleratorForCommandId(int command_id) const {
  return AskBool("_shouldRegisterAcceleratorForCommandId", command_id);
}

bool Menu::GetAcceleratorForCommandIdWithParams(
    int command_id,
    bool use_default_accelerator,
    ui::Accelerator* accelerator) const {
  // Most items set none: the script is asked only about those that do.
  if (!use_default_accelerator) {
    // The bit is consulted only when defaults are not wanted. A caller that accepts a default
    // accelerator goes on to the script whatever the bit says.
    std::optional<int> state = SnapshotStateOf(command_id);
    if (state && !(*state & kStateHasAccelerator))
      return false;
  }
  bool found = false;
  InSelfContext([&](v8::Local<v8::Object> self) {
    v8::Local<v8::Value> value =
        gin_helper::CallMethod(isolate_, self, "_getAcceleratorForCommandId",
                               command_id, use_default_accelerator);
    // The conversion decides the answer: a value that cannot be read as an accelerator counts as
    // having none.
    found = ConvertAcceleratorFromJS(isolate_, value, accelerator);
  });
  return found;
}

void Menu::ExecuteCommand(int command_id, int event_flags) {
  InSelfContext([&](v8::Local<v8::Object> self) {
    // The event is created inside the object's context and comes before the command id in the
    // script's argument list. It carries the modifier flags of the click or key press.
    v8::Local<v8::Value> event = CreateEventFromFlags(isolate_, event_flags);
    gin_helper::CallMethod(isolate_, self, "_executeCommand", event,
                           command_id);
  });
}

// The delegate's notice, which calls a fixed method of the menu's script. The overload without an
// argument is the observer's notice, which pins the object and emits the public event.
void Menu::OnMenuWillShow(ui::SimpleMenuModel* source) {
  InSelfContext([&](v8::Local<v8::Object> self) {
    gin_helper::CallMethod(isolate_, self, "_menuWillShow");
  });
}

void Menu::OnMenuWillShow() {
  // From here until OnMenuWillClose() the JavaScript object cannot be collected, even if the
  // script dropped its last reference while the menu is on screen. Clear() also reads this pin as
  // the sign that the menu is shown.
  Pin(isolate_);
  InSelfContext([&](v8::Local<v8::Object> self) { Emit("menu-will-show"); });
}

void Menu::OnMenuWillClose() {
  // Released first: the object may go once nothing else holds it.
  Unpin();
  if (release_submenus_when_closed_) {
    release_submenus_when_closed_ = false;
    submenus_.clear();
  }
  InSelfContext([&](v8::Local<v8::Object> self) { Emit("menu-will-close"); });
}

// Defaults are accepted here, so the text can show an accelerator that the item did not set
// itself.
std::u16string Menu::GetAcceleratorTextAt(int index) const {
  if (!ValidIndex(index))
    return std::u16string();
  ui::Accelerator accelerator;
  model_->GetAcceleratorAtWithParams(static_cast<size_t>(index), true,
                                     &accelerator);
  return accelerator.GetShortcutText();
}

// For an item that already exists: with 3 items, 0 to 2 pass. On failure a RangeError is pending,
// so the placeholder that a getter returns does not reach the script as a result.
bool Menu::ValidIndex(int index) const {
  if (index >= 0 && static_cast<size_t>(index) < model_->GetItemCount())
    return true;
  ThrowIndexError(isolate_);
  return false;
}

// Inserting also allows the position just past the end: with 3 items, 0 to 3 pass, and 3 appends.
// In an empty menu 0 is the one valid index.
bool Menu::ValidInsertIndex(int index) const {
  if (index >= 0 && static_cast<size_t>(index) <= model_->GetItemCount())
    return true;
  ThrowIndexError(isolate_);
  return false;
}

void Menu::InsertItemAt(int index,
                        int command_id,
                        const std::u16string& label) {
  if (ValidInsertIndex(index))
    model_->InsertItemAt(static_cast<size_t>(index), command_id, label);
}

void Menu::InsertCheckItemAt(int index,
                             int command_id,
                             const std::u16string& label) {
  if (ValidInsertIndex(index))
    model_->InsertCheckItemAt(static_cast<size_t>(index), command_id, label);
}

void Menu::InsertRadioItemAt(int index,
                             int command_id,
                             const std::u16string& label,
                             int group_id) {
  if (ValidInsertIndex(index)) {
    model_->InsertRadioItemAt(static_cast<size_t>(index), command_id, label,
                              group_id);
  }
}

void Menu::InsertSeparatorAt(int index) {
  if (ValidInsertIndex(index))
    model_->InsertSeparatorAt(static_cast<size_t>(index));
}

// The cycle, depth and index checks all come before the first change, so a refused call leaves
// both menus as they were.
void Menu::InsertSubMenuAt(int index,
                           int command_id,
                           const std::u16string& label,
                           Menu* menu) {
  bool cycle = false;
  // Walking up from this menu finds `menu` if it is this menu itself or any menu above it, and
  // either would close a loop.
  const int above = LevelsAbove(menu, &cycle);
  // A menu inside itself would be shown, and walked, without end.
  if (cycle) {
    isolate_->ThrowException(v8::Exception::TypeError(
        gin::StringToV8(isolate_, "A menu cannot contain itself")));
    return;
  }
  std::unordered_map<const KestruneMenuModel*, int> known;
  // The longest path through the new link is the levels down to this menu plus the levels from
  // `menu` down. At level 998 a submenu with 2 levels still fits, 998 + 2 = 1000, while one with 3
  // is refused.
  if (above + LevelsBelow(menu->model(), &known) > kMaxMenuLevels) {
    isolate_->ThrowException(v8::Exception::RangeError(gin::StringToV8(
        isolate_, "Menus cannot be nested more than " +
                      std::to_string(kMaxMenuLevels) + " levels deep")));
    return;
  }
  if (!ValidInsertIndex(index))
    return;
  // The model keeps a plain pointer to the submenu's model: the submenu
  // stays alive for as long as this menu does.
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> submenu;
  if (!menu->GetWrapper(isolate_).ToLocal(&submenu))
    return;
  // The handle is stored before the model gets the pointer, so the model does not point at a
  // submenu that nothing keeps alive. A submenu inserted twice has two handles here.
  submenus_.emplace_back(isolate_, submenu);
  // A menu gone since may have left its address to this one.
  menu->parents_[this] = menu_weak_factory_.GetWeakPtr();
  model_->InsertSubMenuAt(static_cast<size_t>(index), command_id, label,
                          menu->model());
}

// A menu with no parents counts as 1. If this menu hangs under a top menu and also under a menu at
// level 3, the longer path wins and the result is 4.
int Menu::LevelsAbove(const Menu* submenu, bool* found_submenu) const {
  // Longest paths up, each menu's found once: menus above may be shared.
  std::unordered_map<const Menu*, int> known;
  // The lambda takes itself as a parameter because a lambda held in an `auto` variable cannot name
  // itself in its own body.
  auto walk = [&](auto& self, const Menu* menu) -> int {
    if (menu == submenu)
      *found_submenu = true;
    auto it = known.find(menu);
    if (it != known.end())
      return it->second;
    int above = 0;
    for (const auto& [address, parent] : menu->parents_) {
      // The link is weak: a parent that has been destroyed reads as null and adds no level.
      if (parent)
        above = std::max(above, self(self, parent.get()));
    }
    known[menu] = above + 1;
    return above + 1;
  };
  return walk(walk, this);
}

void Menu::SetIcon(int index, const gfx::Image& image) {
  if (ValidIndex(index))
    model_->SetIcon(static_cast<size_t>(index), image);
}

void Menu::SetSublabel(int index, const std::u16string& sublabel) {
  if (ValidIndex(index))
    model_->SetSublabel(static_cast<size_t>(index), sublabel);
}

void Menu::SetToolTip(int index, const std::u16string& tool_tip) {
  if (ValidIndex(index))
    model_->SetToolTip(static_cast<size_t>(index), tool_tip);
}

void Menu::SetRole(int index, const std::u16string& role) {
  if (ValidIndex(index))
    model_->SetRole(static_cast<size_t>(index), role);
}

void Menu::Clear() {
  // The model lets go of its submenu pointers before the handles that keep those submenus alive
  // can be released below.
  model_->Clear();
  // No longer above the menus it held.
  for (const v8::Global<v8::Object>& handle : submenus_) {
    Menu* submenu = nullptr;
    if (gin::ConvertFromV8(isolate_, handle.Get(isolate_).As<v8::Value>(),
                           &submenu) &&
        submenu) {
      // A submenu that was inserted twice comes up twice in the loop; the second erase finds
      // nothing and does no harm.
      submenu->parents_.erase(this);
    }
  }
  // A shown menu still points into its submenus: they go once it closed.
  if (IsPinned())
    release_submenus_when_closed_ = true;
  else
    submenus_.clear();
}

// Script gets -1 when no item has the id. An unknown id is an ordinary answer here and does not
// throw, unlike a bad index.
int Menu::GetIndexOfCommandId(int command_id) const {
  std::optional<size_t> index = model_->GetIndexOfCommandId(command_id);
  return index ? static_cast<int>(*index) : -1;
}

int Menu::GetItemCount() const {
  return static_cast<int>(model_->GetItemCount());
}

int Menu::GetCommandIdAt(int index) const {
  return ValidIndex(index) ? model_->GetCommandIdAt(static_cast<size_t>(index))
                           : 0;
}

std::u16string Menu::GetLabelAt(int index) const {
  return ValidIndex(index) ? model_->GetLabelAt(static_cast<size_t>(index))
                           : std::u16string();
}

std::u16string Menu::GetSublabelAt(int index) const {
  return ValidIndex(index) ? model_->GetSublabelAt(static_cast<size_t>(index))
                           : std::u16string();
}

std::u16string Menu::GetToolTipAt(int index) const {
  return ValidIndex(index) ? model_->GetToolTipAt(static_cast<size_t>(index))
                           : std::u16string();
}

// The index test comes first, so the model is not read with an index out of range. The same holds
// for the three methods below.
bool Menu::IsItemCheckedAt(int index) const {
  return ValidIndex(index) &&
         model_->IsItemCheckedAt(static_cast<size_t>(index));
}

bool Menu::IsEnabledAt(int index) const {
  return ValidIndex(index) && model_->IsEnabledAt(static_cast<size_t>(index));
}

bool Menu::WorksWhenHiddenAt(int index) const {
  return ValidIndex(index) &&
         model_->WorksWhenHiddenAt(static_cast<size_t>(index));
}

bool Menu::IsVisibleAt(int index) const {
  return ValidIndex(index) && model_->IsVisibleAt(static_cast<size_t>(index));
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // Without a usable event emitter prototype the module exports nothing, since Menu objects depend
  // on it to emit their events.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate, "menu"))
    return;
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("Menu",
           kestrune::api::Menu::GetConstructor(isolate, context));
  // Asked by a pop-up before it looks for a window: without a display no
  // window exists, and the display is what the user has to mend.
  dict.SetMethod("ensureDisplay", [](v8::Isolate* isolate) {
    kestrune::EnsureDisplay(isolate, "Cannot open Menu");
  });
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_menu, Initialize)
