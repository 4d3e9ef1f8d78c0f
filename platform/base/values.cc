/*
 * Implements a JSON-like value tree: a Value holds one payload in a std::variant, a Dict owns
 * keyed child values and a List owns a sequence of them. Deep copies go through Clone, while
 * containers are otherwise handed over by move. A Dict keeps its entries sorted by unique key, so
 * lookups are binary searches, and the typed finders build on Find. The dotted-path functions
 * split a path at its dots and descend through nested dictionaries with the same lookups. The
 * GetIf accessors report a type mismatch as null or nullopt, whereas the plain Get accessors
 * CHECK.
 */
#include "base/values.h"

#include <ostream>

#include "base/check.h"
#include "base/json/json_writer.h"

// GCC 12 follows moves of a variant into every alternative, also the ones
// that are provably inactive, and reports their members as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace base {

namespace {

// Walks every component of `path` but the last, which goes to `last_key`.
// Returns the dictionary that should hold the last component, or null when
// a component on the way is missing or not a dictionary.
template <typename DictType>
DictType* WalkToParent(DictType* dict,
                       std::string_view path,
                       std::string_view* last_key) {
  // For "a.b.c" this looks up "a", then "b" inside it, and returns that second dictionary with
  // `last_key` set to "c". A path without a dot returns `dict` itself and the whole path as the
  // key. A key that contains a dot can therefore not be reached by path.
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) {
      *last_key = path.substr(start);
      return dict;
    }
    // When DictType is const this resolves to the const FindDict, which lets one template serve
    // both overloads of FindByDottedPath.
    auto* next = dict->FindDict(path.substr(start, dot - start));
    if (!next)
      return nullptr;
    dict = next;
    start = dot + 1;
  }
}

}  // namespace

// static
const char* Value::GetTypeName(Type type) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a type added later. The return after the switch covers a number outside the enumerators.
  switch (type) {
    case Type::NONE:
      return "null";
    case Type::BOOLEAN:
      return "boolean";
    case Type::INTEGER:
      return "integer";
    case Type::DOUBLE:
      return "double";
    case Type::STRING:
      return "string";
    case Type::BINARY:
      return "binary";
    case Type::DICT:
      return "dictionary";
    case Type::LIST:
      return "list";
  }
  return "unknown";
}

// ---------------------------------------------------------------------------
// Value

Value::Value() = default;

// Gives the zero or empty payload of the requested type. For NONE, `data_` simply stays as it was
// default-constructed.
Value::Value(Type type) {
  switch (type) {
    case Type::NONE:
      break;
    case Type::BOOLEAN:
      data_.emplace<bool>(false);
      break;
    case Type::INTEGER:
      data_.emplace<int>(0);
      break;
    case Type::DOUBLE:
      data_.emplace<double>(0.0);
      break;
    case Type::STRING:
      data_.emplace<std::string>();
      break;
    case Type::BINARY:
      data_.emplace<BlobStorage>();
      break;
    case Type::DICT:
      data_.emplace<Dict>();
      break;
    case Type::LIST:
      data_.emplace<List>();
      break;
  }
}

// Here and in the constructors below, in_place_type names the alternative outright, so no implicit
// conversion among bool, int, double and string can select another one.
Value::Value(bool value) : data_(std::in_place_type<bool>, value) {}
Value::Value(int value) : data_(std::in_place_type<int>, value) {}
Value::Value(double value) : data_(std::in_place_type<double>, value) {}
// The comma expression runs the CHECK before std::string sees the pointer, because constructing a
// std::string from null is undefined.
Value::Value(const char* value)
    : data_(std::in_place_type<std::string>, (CHECK(value), value)) {}
Value::Value(std::string_view value)
    : data_(std::in_place_type<std::string>, value) {}
Value::Value(std::string&& value) noexcept
    : data_(std::in_place_type<std::string>, std::move(value)) {}
Value::Value(const BlobStorage& value)
    : data_(std::in_place_type<BlobStorage>, value) {}
Value::Value(BlobStorage&& value) noexcept
    : data_(std::in_place_type<BlobStorage>, std::move(value)) {}
// Takes over the dictionary's entries without copying them. A caller that needs to keep its own
// dictionary passes Clone() instead.
Value::Value(Dict&& value) noexcept
    : data_(std::in_place_type<Dict>, std::move(value)) {}
Value::Value(List&& value) noexcept
    : data_(std::in_place_type<List>, std::move(value)) {}

// Moving a variant leaves the source on the same alternative with a moved-from payload; it is not
// reset to the empty state.
Value::Value(Value&& other) noexcept = default;

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this value (a child being hoisted up), so
    // take it out before the old payload is destroyed.
    Data taken = std::move(other.data_);
    data_ = std::move(taken);
  }
  return *this;
}

Value::~Value() = default;

// Copies the whole tree. DICT and LIST payloads go to their own Clone, which calls back here for
// each child, so the recursion is as deep as the nesting.
Value Value::Clone() const {
  switch (type()) {
    case Type::NONE:
      return Value();
    case Type::BOOLEAN:
      return Value(std::get<bool>(data_));
    case Type::INTEGER:
      return Value(std::get<int>(data_));
    case Type::DOUBLE:
      return Value(std::get<double>(data_));
    case Type::STRING:
      // The string_view constructor copies the characters, so the clone shares no storage with
      // this value.
      return Value(std::string_view(std::get<std::string>(data_)));
    case Type::BINARY:
      return Value(std::get<BlobStorage>(data_));
    case Type::DICT:
      return Value(std::get<Dict>(data_).Clone());
    case Type::LIST:
      return Value(std::get<List>(data_).Clone());
  }
  return Value();
}

std::optional<bool> Value::GetIfBool() const {
  if (const bool* b = std::get_if<bool>(&data_))
    return *b;
  return std::nullopt;
}

std::optional<int> Value::GetIfInt() const {
  if (const int* i = std::get_if<int>(&data_))
    return *i;
  return std::nullopt;
}

// An int is accepted and widened, so a stored 3 reads as 3.0. GetIfInt does not do the reverse and
// gives nullopt for a stored 3.0.
std::optional<double> Value::GetIfDouble() const {
  if (const double* d = std::get_if<double>(&data_))
    return *d;
  if (const int* i = std::get_if<int>(&data_))
    return static_cast<double>(*i);
  return std::nullopt;
}

const std::string* Value::GetIfString() const {
  return std::get_if<std::string>(&data_);
}
std::string* Value::GetIfString() {
  return std::get_if<std::string>(&data_);
}
const Value::BlobStorage* Value::GetIfBlob() const {
  return std::get_if<BlobStorage>(&data_);
}
const Value::Dict* Value::GetIfDict() const {
  return std::get_if<Dict>(&data_);
}
Value::Dict* Value::GetIfDict() {
  return std::get_if<Dict>(&data_);
}
const Value::List* Value::GetIfList() const {
  return std::get_if<List>(&data_);
}
Value::List* Value::GetIfList() {
  return std::get_if<List>(&data_);
}

// Names both the actual and the wanted type when the CHECK fails. The accessors below run it
// before std::get, which would otherwise throw on a mismatch.
#define KESTRUNE_CHECK_VALUE_TYPE(expected)                         \
  CHECK(type() == (expected)) << "Value is " << GetTypeName(type()) \
                              << ", not " << GetTypeName(expected) << " "

bool Value::GetBool() const {
  KESTRUNE_CHECK_VALUE_TYPE(Type::BOOLEAN);
  return std::get<bool>(data_);
}

int Value::GetInt() const {
  KESTRUNE_CHECK_VALUE_TYPE(Type::INTEGER);
  return std::get<int>(data_);
}

double Value::GetDouble() const {
  // This has to come before the type check, which would fail for an INTEGER value that GetDouble
  // is meant to accept.
  if (const int* i = std::get_if<int>(&data_))
    return static_cast<double>(*i);
  KESTRUNE_CHECK_VALUE_TYPE(Type::DOUBLE);
  return std::get<double>(data_);
}

const std::string& Value::GetString() const {
  KESTRUNE_CHECK_VALUE_TYPE(Type::STRING);
  return std::get<std::string>(data_);
}

std::string& Value::GetString() {
  KESTRUNE_CHECK_VALUE_TYPE(Type::STRING);
  return std::get<std::string>(data_);
}

const Value::BlobStorage& Value::GetBlob() const {
  KESTRUNE_CHECK_VALUE_TYPE(Type::BINARY);
  return std::get<BlobStorage>(data_);
}

const Value::Dict& Value::GetDict() const {
  KESTRUNE_CHECK_VALUE_TYPE(Type::DICT);
  return std::get<Dict>(data_);
}

Value::Dict& Value::GetDict() {
  KESTRUNE_CHECK_VALUE_TYPE(Type::DICT);
  return std::get<Dict>(data_);
}

const Value::List& Value::GetList() const {
  KESTRUNE_CHECK_VALUE_TYPE(Type::LIST);
  return std::get<List>(data_);
}

Value::List& Value::GetList() {
  KESTRUNE_CHECK_VALUE_TYPE(Type::LIST);
  return std::get<List>(data_);
}

// GetString does the type check, then its string is moved into the result. The value remains a
// string afterwards, with unspecified contents. TakeDict and TakeList work in the same way.
std::string Value::TakeString() && {
  return std::move(GetString());
}

Value::BlobStorage Value::TakeBlob() && {
  KESTRUNE_CHECK_VALUE_TYPE(Type::BINARY);
  // Reads the variant directly because GetBlob above returns a const reference, and std::move on
  // that would copy the bytes.
  return std::move(std::get<BlobStorage>(data_));
}

Value::Dict Value::TakeDict() && {
  return std::move(GetDict());
}

Value::List Value::TakeList() && {
  return std::move(GetList());
}

#undef KESTRUNE_CHECK_VALUE_TYPE

std::string Value::DebugString() const {
  return internal::DebugStringForValue(*this);
}

// The variant compares the active alternative first and the payload after it, so Value(1) and
// Value(1.0) differ although GetDouble returns the same number for both.
bool operator==(const Value& lhs, const Value& rhs) {
  return lhs.data_ == rhs.data_;
}

// Values of different types are ordered by the position of their alternative in the variant,
// without looking at the payload. Values of one type are ordered by payload.
bool operator<(const Value& lhs, const Value& rhs) {
  return lhs.data_ < rhs.data_;
}

// ---------------------------------------------------------------------------
// Value::Dict

Value::Dict::Dict() = default;
Value::Dict::Dict(Dict&& other) noexcept = default;

Value::Dict& Value::Dict::operator=(Dict&& other) noexcept {
  if (this != &other) {
    // `other` may be nested inside this dictionary.
    Storage taken = std::move(other.storage_);
    storage_ = std::move(taken);
  }
  return *this;
}

Value::Dict::~Dict() = default;

// Sets up what LowerBound and Set depend on: ascending keys without duplicates. For the entries
// b=1, a=2, b=3, sorting gives a=2, b=1, b=3, and the final pass drops b=1 to leave a=2, b=3.
Value::Dict::Dict(Storage entries) : storage_(std::move(entries)) {
  auto by_key = [](const Entry& a, const Entry& b) {
    return a.first < b.first;
  };
  // Keys in strictly ascending order, as sorting writers emit them, need
  // nothing more (this also covers 0 or 1 entries).
  if (std::adjacent_find(storage_.begin(), storage_.end(),
                         [](const Entry& a, const Entry& b) {
                           // This is also true of equal neighbours, so sorted input that holds a
                           // duplicate does not take the early return.
                           return !(a.first < b.first);
                         }) == storage_.end()) {
    return;
  }
  // Stable, so that among equal keys the last one given stays last; keep
  // that one of each run. Most dictionaries are small, and an insertion
  // sort needs no buffer.
  if (storage_.size() <= 16) {
    // At least two entries are present here, since shorter input has already returned, so stepping
    // past the first one is valid.
    for (auto it = std::next(storage_.begin()); it != storage_.end(); ++it) {
      // Everything before `it` is already sorted. upper_bound lands behind any equal key, which
      // keeps the order stable; the rotate then shifts the later entries up by one and puts *it in
      // the gap.
      auto pos = std::upper_bound(storage_.begin(), it, *it, by_key);
      std::rotate(pos, it, std::next(it));
    }
  } else {
    std::stable_sort(storage_.begin(), storage_.end(), by_key);
  }
  auto out = storage_.begin();
  // Compacts in place: `it` reads ahead while `out` marks where the next surviving entry goes. An
  // entry whose successor has the same key is skipped, so the last of each run survives.
  for (auto it = storage_.begin(); it != storage_.end(); ++it) {
    auto next = std::next(it);
    if (next != storage_.end() && next->first == it->first)
      continue;
    // Until a duplicate has been skipped both iterators name the same entry, and moving an entry
    // onto itself could lose its contents.
    if (out != it)
      *out = std::move(*it);
    ++out;
  }
  storage_.erase(out, storage_.end());
}

// Returns the first entry whose key is not less than `key`, which is also the place where a new
// entry must be inserted to keep the order. Comparing against the view avoids building a temporary
// string.
Value::Dict::Storage::iterator Value::Dict::LowerBound(std::string_view key) {
  return std::lower_bound(
      storage_.begin(), storage_.end(), key,
      [](const Entry& entry, std::string_view k) { return entry.first < k; });
}

Value::Dict::Storage::const_iterator Value::Dict::LowerBound(
    std::string_view key) const {
  return std::lower_bound(
      storage_.begin(), storage_.end(), key,
      [](const Entry& entry, std::string_view k) { return entry.first < k; });
}

Value::Dict::Storage::iterator Value::Dict::FindEntry(std::string_view key) {
  auto it = LowerBound(key);
  // A missing key makes LowerBound stop at the next greater one: with keys "a" and "c", looking
  // for "b" lands on "c". Hence the equality test, which must follow the end test because end
  // cannot be dereferenced.
  return it != storage_.end() && it->first == key ? it : storage_.end();
}

Value::Dict::Storage::const_iterator Value::Dict::FindEntry(
    std::string_view key) const {
  auto it = LowerBound(key);
  return it != storage_.end() && it->first == key ? it : storage_.end();
}

// Entries are appended in their existing order, so the copy is sorted and free of duplicates
// without any search.
Value::Dict Value::Dict::Clone() const {
  Dict copy;
  copy.storage_.reserve(storage_.size());
  for (const auto& [key, value] : storage_)
    copy.storage_.emplace_back(key, std::make_unique<Value>(value->Clone()));
  return copy;
}

bool Value::Dict::contains(std::string_view key) const {
  return FindEntry(key) != storage_.end();
}

Value::Dict::iterator Value::Dict::find(std::string_view key) {
  return iterator(FindEntry(key));
}

Value::Dict::const_iterator Value::Dict::find(std::string_view key) const {
  return const_iterator(FindEntry(key));
}

// Returns the entry after the erased one. Iterators at or behind the erased position become
// invalid, so a loop that erases must continue from this result.
Value::Dict::iterator Value::Dict::erase(iterator pos) {
  return iterator(storage_.erase(pos.it_));
}

Value::Dict::iterator Value::Dict::erase(const_iterator pos) {
  return iterator(storage_.erase(pos.it_));
}

// Merges nested dictionaries key by key; in any other case the incoming value replaces the present
// one. Merging {"a":{"y":2},"b":3} into {"a":{"x":1},"b":{"z":4}} gives {"a":{"x":1,"y":2},"b":3}.
// `dict` is taken by value, so its children can be moved out.
void Value::Dict::Merge(Dict dict) {
  for (auto& [key, value] : dict.storage_) {
    if (Dict* incoming = value->GetIfDict()) {
      if (Dict* existing = FindDict(key)) {
        existing->Merge(std::move(*incoming));
        continue;
      }
    }
    // Reached when the key is new or when either side is not a dictionary.
    Set(key, std::move(*value));
  }
}

// The pointer refers to a separately allocated Value that this dictionary owns. Inserting or
// removing other keys shifts the entries but not that Value; removing this key destroys it.
const Value* Value::Dict::Find(std::string_view key) const {
  auto it = FindEntry(key);
  return it == storage_.end() ? nullptr : it->second.get();
}

Value* Value::Dict::Find(std::string_view key) {
  auto it = FindEntry(key);
  return it == storage_.end() ? nullptr : it->second.get();
}

// A missing key and a value of another type both give nullopt. The other typed finders follow this
// pattern, those for strings, blobs and containers with null instead.
std::optional<bool> Value::Dict::FindBool(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfBool() : std::nullopt;
}

std::optional<int> Value::Dict::FindInt(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfInt() : std::nullopt;
}

// Inherits the widening of GetIfDouble, so an integer entry is found too.
std::optional<double> Value::Dict::FindDouble(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfDouble() : std::nullopt;
}

const std::string* Value::Dict::FindString(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfString() : nullptr;
}

std::string* Value::Dict::FindString(std::string_view key) {
  Value* v = Find(key);
  return v ? v->GetIfString() : nullptr;
}

const Value::BlobStorage* Value::Dict::FindBlob(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfBlob() : nullptr;
}

const Value::Dict* Value::Dict::FindDict(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfDict() : nullptr;
}

Value::Dict* Value::Dict::FindDict(std::string_view key) {
  Value* v = Find(key);
  return v ? v->GetIfDict() : nullptr;
}

const Value::List* Value::Dict::FindList(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfList() : nullptr;
}

Value::List* Value::Dict::FindList(std::string_view key) {
  Value* v = Find(key);
  return v ? v->GetIfList() : nullptr;
}

// Inserts or overwrites, and returns the stored Value so that the caller can go on filling it.
// `key` is copied when an entry is created, so the view need not outlive the call.
Value* Value::Dict::Set(std::string_view key, Value&& value) & {
  // Keys that arrive in ascending order are appended without a search.
  auto it = storage_.empty() || storage_.back().first < key ? storage_.end()
                                                            : LowerBound(key);
  // Overwriting assigns into the existing Value, so pointers to it from earlier finds stay valid,
  // while pointers to its old contents do not. The end test comes first because the append case
  // leaves no entry to compare with.
  if (it != storage_.end() && it->first == key) {
    *it->second = std::move(value);
    return it->second.get();
  }
  // The new Value is built before the entries shift, and inserting at the lower bound keeps the
  // keys sorted.
  it = storage_.emplace(it, std::string(key),
                        std::make_unique<Value>(std::move(value)));
  return it->second.get();
}

Value* Value::Dict::Set(std::string_view key, bool value) & {
  return Set(key, Value(value));
}
Value* Value::Dict::Set(std::string_view key, int value) & {
  return Set(key, Value(value));
}
Value* Value::Dict::Set(std::string_view key, double value) & {
  return Set(key, Value(value));
}
Value* Value::Dict::Set(std::string_view key, std::string_view value) & {
  return Set(key, Value(value));
}
// Without this overload a string literal would convert to bool, since that built-in conversion
// ranks above the one to std::string_view.
Value* Value::Dict::Set(std::string_view key, const char* value) & {
  return Set(key, Value(value));
}
Value* Value::Dict::Set(std::string_view key, std::string&& value) & {
  return Set(key, Value(std::move(value)));
}
Value* Value::Dict::Set(std::string_view key, BlobStorage&& value) & {
  return Set(key, Value(std::move(value)));
}
Value* Value::Dict::Set(std::string_view key, Dict&& value) & {
  return Set(key, Value(std::move(value)));
}
Value* Value::Dict::Set(std::string_view key, List&& value) & {
  return Set(key, Value(std::move(value)));
}

// The rvalue overloads allow chains such as Dict().Set("a", 1).Set("b", 2). Inside the body *this
// is an lvalue, so the call selects the & overload and does not recurse. The result refers to the
// same object, so a chain on a temporary must be moved into a Dict before the full expression
// ends.
Value::Dict&& Value::Dict::Set(std::string_view key, Value&& value) && {
  Set(key, std::move(value));
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, bool value) && {
  Set(key, value);
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, int value) && {
  Set(key, value);
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, double value) && {
  Set(key, value);
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key,
                               std::string_view value) && {
  Set(key, value);
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, const char* value) && {
  Set(key, value);
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, std::string&& value) && {
  Set(key, std::move(value));
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, BlobStorage&& value) && {
  Set(key, std::move(value));
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, Dict&& value) && {
  Set(key, std::move(value));
  return std::move(*this);
}
Value::Dict&& Value::Dict::Set(std::string_view key, List&& value) && {
  Set(key, std::move(value));
  return std::move(*this);
}

bool Value::Dict::Remove(std::string_view key) {
  auto it = FindEntry(key);
  if (it == storage_.end())
    return false;
  storage_.erase(it);
  return true;
}

std::optional<Value> Value::Dict::Extract(std::string_view key) {
  auto it = FindEntry(key);
  if (it == storage_.end())
    return std::nullopt;
  // Moved out first, because erasing the entry destroys the Value it owns.
  Value value = std::move(*it->second);
  storage_.erase(it);
  return value;
}

// Gives null both when a component on the way is missing or not a dictionary and when the last key
// is absent.
const Value* Value::Dict::FindByDottedPath(std::string_view path) const {
  std::string_view key;
  const Dict* parent = WalkToParent(this, path, &key);
  return parent ? parent->Find(key) : nullptr;
}

Value* Value::Dict::FindByDottedPath(std::string_view path) {
  std::string_view key;
  Dict* parent = WalkToParent(this, path, &key);
  return parent ? parent->Find(key) : nullptr;
}

std::optional<bool> Value::Dict::FindBoolByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfBool() : std::nullopt;
}

std::optional<int> Value::Dict::FindIntByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfInt() : std::nullopt;
}

std::optional<double> Value::Dict::FindDoubleByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfDouble() : std::nullopt;
}

const std::string* Value::Dict::FindStringByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfString() : nullptr;
}

std::string* Value::Dict::FindStringByDottedPath(std::string_view path) {
  Value* v = FindByDottedPath(path);
  return v ? v->GetIfString() : nullptr;
}

const Value::BlobStorage* Value::Dict::FindBlobByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfBlob() : nullptr;
}

const Value::Dict* Value::Dict::FindDictByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfDict() : nullptr;
}

Value::Dict* Value::Dict::FindDictByDottedPath(std::string_view path) {
  Value* v = FindByDottedPath(path);
  return v ? v->GetIfDict() : nullptr;
}

const Value::List* Value::Dict::FindListByDottedPath(
    std::string_view path) const {
  const Value* v = FindByDottedPath(path);
  return v ? v->GetIfList() : nullptr;
}

Value::List* Value::Dict::FindListByDottedPath(std::string_view path) {
  Value* v = FindByDottedPath(path);
  return v ? v->GetIfList() : nullptr;
}

// Returns null, with `value` not moved from, if an existing component before the last is not a
// dictionary: "a.b" fails on {"a":5}. On an empty dictionary "a.b.c" creates "a" and "b" and
// stores the value under "c". An existing last component is replaced whatever its type.
Value* Value::Dict::SetByDottedPath(std::string_view path, Value&& value) & {
  // Check the whole path first so that a failure leaves no half-created
  // intermediate dictionaries behind.
  const Dict* probe = this;
  size_t start = 0;
  size_t dot;
  while (probe && (dot = path.find('.', start)) != std::string_view::npos) {
    const Value* next = probe->Find(path.substr(start, dot - start));
    if (!next)
      break;  // Everything below is created fresh.
    // Becomes null if the component holds something other than a dictionary, the one case in which
    // the path cannot be completed.
    probe = next->GetIfDict();
    if (!probe)
      return nullptr;
    start = dot + 1;
  }

  Dict* dict = this;
  start = 0;
  // The second walk starts over from this dictionary and may now modify it, since no component can
  // block the way any more.
  while ((dot = path.find('.', start)) != std::string_view::npos) {
    std::string_view key = path.substr(start, dot - start);
    Dict* next = dict->FindDict(key);
    // Set returns the Value it just stored, so the walk continues inside the new, empty dictionary
    // without a second lookup.
    if (!next)
      next = &dict->Set(key, Dict())->GetDict();
    dict = next;
    start = dot + 1;
  }
  return dict->Set(path.substr(start), std::move(value));
}

Value* Value::Dict::SetByDottedPath(std::string_view path, bool value) & {
  return SetByDottedPath(path, Value(value));
}
Value* Value::Dict::SetByDottedPath(std::string_view path, int value) & {
  return SetByDottedPath(path, Value(value));
}
Value* Value::Dict::SetByDottedPath(std::string_view path, double value) & {
  return SetByDottedPath(path, Value(value));
}
Value* Value::Dict::SetByDottedPath(std::string_view path,
                                    std::string_view value) & {
  return SetByDottedPath(path, Value(value));
}
Value* Value::Dict::SetByDottedPath(std::string_view path,
                                    const char* value) & {
  return SetByDottedPath(path, Value(value));
}
Value* Value::Dict::SetByDottedPath(std::string_view path,
                                    std::string&& value) & {
  return SetByDottedPath(path, Value(std::move(value)));
}
Value* Value::Dict::SetByDottedPath(std::string_view path, Dict&& value) & {
  return SetByDottedPath(path, Value(std::move(value)));
}
Value* Value::Dict::SetByDottedPath(std::string_view path, List&& value) & {
  return SetByDottedPath(path, Value(std::move(value)));
}

// Also prunes dictionaries that the removal empties, as it goes through ExtractByDottedPath and
// discards the extracted value.
bool Value::Dict::RemoveByDottedPath(std::string_view path) {
  return ExtractByDottedPath(path).has_value();
}

// Recurses one component at a time so that emptied parents can be dropped on the way back.
// Extracting "a.b.c" from {"a":{"b":{"c":1},"d":2}} leaves {"a":{"d":2}}; without "d" nothing
// would be left.
std::optional<Value> Value::Dict::ExtractByDottedPath(std::string_view path) {
  size_t dot = path.find('.');
  if (dot == std::string_view::npos)
    return Extract(path);
  std::string_view key = path.substr(0, dot);
  auto it = FindEntry(key);
  if (it == storage_.end())
    return std::nullopt;
  Dict* child = it->second->GetIfDict();
  if (!child)
    return std::nullopt;
  std::optional<Value> extracted =
      child->ExtractByDottedPath(path.substr(dot + 1));
  // Pruning depends on a successful extraction, so a failed one leaves even an already empty child
  // in place. `it` is still valid here because the recursive call changed only the child's own
  // storage.
  if (extracted && child->empty())
    storage_.erase(it);
  return extracted;
}

std::string Value::Dict::DebugString() const {
  return internal::DebugStringForDict(*this);
}

// Compares the pointed-to values, since comparing the entries directly would compare addresses.
// The four-iterator form also makes dictionaries of different sizes unequal, and sorted storage
// makes insertion order irrelevant.
bool operator==(const Value::Dict& lhs, const Value::Dict& rhs) {
  return std::equal(lhs.storage_.begin(), lhs.storage_.end(),
                    rhs.storage_.begin(), rhs.storage_.end(),
                    [](const auto& a, const auto& b) {
                      return a.first == b.first && *a.second == *b.second;
                    });
}

// The first differing entry decides, by key and then by value: {"a":9} is less than {"b":1}, and
// {"a":1} is less than {"a":2}. A dictionary that is a prefix of the other is the lesser one.
bool operator<(const Value::Dict& lhs, const Value::Dict& rhs) {
  return std::lexicographical_compare(lhs.storage_.begin(), lhs.storage_.end(),
                                      rhs.storage_.begin(), rhs.storage_.end(),
                                      [](const auto& a, const auto& b) {
                                        if (a.first != b.first)
                                          return a.first < b.first;
                                        return *a.second < *b.second;
                                      });
}

// ---------------------------------------------------------------------------
// Value::List

Value::List::List() = default;
Value::List::List(List&& other) noexcept = default;

Value::List& Value::List::operator=(List&& other) noexcept {
  if (this != &other) {
    // `other` may be nested inside this list.
    Storage taken = std::move(other.storage_);
    storage_ = std::move(taken);
  }
  return *this;
}

Value::List::~List() = default;

// Elements are cloned one by one into space reserved up front, so the copy does not reallocate as
// it grows.
Value::List Value::List::Clone() const {
  List copy;
  copy.storage_.reserve(storage_.size());
  for (const Value& value : storage_)
    copy.storage_.push_back(value.Clone());
  return copy;
}

// An empty list fails the CHECK here and in the other front and back accessors, where the
// underlying container would have undefined behaviour.
const Value& Value::List::front() const {
  CHECK(!storage_.empty());
  return storage_.front();
}
Value& Value::List::front() {
  CHECK(!storage_.empty());
  return storage_.front();
}
const Value& Value::List::back() const {
  CHECK(!storage_.empty());
  return storage_.back();
}
Value& Value::List::back() {
  CHECK(!storage_.empty());
  return storage_.back();
}
// An index equal to the size fails as well. This does not grow the list; Append and Insert do
// that.
const Value& Value::List::operator[](size_t index) const {
  CHECK_LT(index, storage_.size());
  return storage_[index];
}
Value& Value::List::operator[](size_t index) {
  CHECK_LT(index, storage_.size());
  return storage_[index];
}

// Returns the list for chaining. Elements are stored by value, so growth can move them and
// invalidate earlier references and iterators, unlike the Values that a Dict holds.
Value::List& Value::List::Append(Value&& value) & {
  storage_.push_back(std::move(value));
  return *this;
}
Value::List& Value::List::Append(bool value) & {
  return Append(Value(value));
}
Value::List& Value::List::Append(int value) & {
  return Append(Value(value));
}
Value::List& Value::List::Append(double value) & {
  return Append(Value(value));
}
Value::List& Value::List::Append(std::string_view value) & {
  return Append(Value(value));
}
// Keeps string literals away from the bool overload; a null pointer fails the CHECK in the Value
// constructor.
Value::List& Value::List::Append(const char* value) & {
  return Append(Value(value));
}
Value::List& Value::List::Append(std::string&& value) & {
  return Append(Value(std::move(value)));
}
Value::List& Value::List::Append(BlobStorage&& value) & {
  return Append(Value(std::move(value)));
}
Value::List& Value::List::Append(Dict&& value) & {
  return Append(Value(std::move(value)));
}
Value::List& Value::List::Append(List&& value) & {
  return Append(Value(std::move(value)));
}

// As with the rvalue Set, the inner call picks the & overload because *this is an lvalue, and the
// returned reference is to this same list.
Value::List&& Value::List::Append(Value&& value) && {
  Append(std::move(value));
  return std::move(*this);
}
Value::List&& Value::List::Append(bool value) && {
  Append(value);
  return std::move(*this);
}
Value::List&& Value::List::Append(int value) && {
  Append(value);
  return std::move(*this);
}
Value::List&& Value::List::Append(double value) && {
  Append(value);
  return std::move(*this);
}
Value::List&& Value::List::Append(std::string_view value) && {
  Append(value);
  return std::move(*this);
}
Value::List&& Value::List::Append(const char* value) && {
  Append(value);
  return std::move(*this);
}
Value::List&& Value::List::Append(std::string&& value) && {
  Append(std::move(value));
  return std::move(*this);
}
Value::List&& Value::List::Append(BlobStorage&& value) && {
  Append(std::move(value));
  return std::move(*this);
}
Value::List&& Value::List::Append(Dict&& value) && {
  Append(std::move(value));
  return std::move(*this);
}
Value::List&& Value::List::Append(List&& value) && {
  Append(std::move(value));
  return std::move(*this);
}

// Inserts before `pos` and returns an iterator to the new element. Iterators held from before the
// call may be invalid, `pos` included.
Value::List::iterator Value::List::Insert(const_iterator pos, Value&& value) {
  // Move first: `value` may be an element of this list, which insertion
  // would shift or reallocate.
  Value taken = std::move(value);
  return storage_.insert(pos, std::move(taken));
}

Value::List::iterator Value::List::erase(iterator pos) {
  return storage_.erase(pos);
}
Value::List::iterator Value::List::erase(const_iterator pos) {
  return storage_.erase(pos);
}
// The range is half-open: `last` itself stays, and an empty range erases nothing.
Value::List::iterator Value::List::erase(iterator first, iterator last) {
  return storage_.erase(first, last);
}
Value::List::iterator Value::List::erase(const_iterator first,
                                         const_iterator last) {
  return storage_.erase(first, last);
}

size_t Value::List::EraseValue(const Value& value) {
  // `value` may itself be an element; compare against a copy.
  Value target = value.Clone();
  return EraseIf([&target](const Value& v) { return v == target; });
}

// Uses Value equality, so the type must match too: a list holding the integer 1 does not contain
// 1.0. Nested containers are compared in full, but only direct elements are searched.
bool Value::List::contains(const Value& value) const {
  return std::find(storage_.begin(), storage_.end(), value) != storage_.end();
}
bool Value::List::contains(bool value) const {
  return contains(Value(value));
}
bool Value::List::contains(int value) const {
  return contains(Value(value));
}
bool Value::List::contains(double value) const {
  return contains(Value(value));
}
// Looks at the stored strings directly, which avoids building a Value and copying the text for the
// search.
bool Value::List::contains(std::string_view value) const {
  return std::any_of(storage_.begin(), storage_.end(), [value](const Value& v) {
    const std::string* s = v.GetIfString();
    return s && *s == value;
  });
}
bool Value::List::contains(const char* value) const {
  return contains(std::string_view(value));
}
// Compares in place because wrapping `value` in a Value would need a Clone of the whole
// dictionary. The List overload does the same.
bool Value::List::contains(const Dict& value) const {
  return std::any_of(storage_.begin(), storage_.end(),
                     [&value](const Value& v) {
                       const Dict* d = v.GetIfDict();
                       return d && *d == value;
                     });
}
bool Value::List::contains(const List& value) const {
  return std::any_of(storage_.begin(), storage_.end(),
                     [&value](const Value& v) {
                       const List* l = v.GetIfList();
                       return l && *l == value;
                     });
}

std::string Value::List::DebugString() const {
  return internal::DebugStringForList(*this);
}

bool operator==(const Value::List& lhs, const Value::List& rhs) {
  return lhs.storage_ == rhs.storage_;
}

// Lexicographic: [1,2] is less than [1,3], and [1] is less than [1,0] because a prefix sorts
// first.
bool operator<(const Value::List& lhs, const Value::List& rhs) {
  return lhs.storage_ < rhs.storage_;
}

// ---------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const Value& value) {
  return out << value.DebugString();
}

std::ostream& operator<<(std::ostream& out, const Value::Dict& dict) {
  return out << dict.DebugString();
}

std::ostream& operator<<(std::ostream& out, const Value::List& list) {
  return out << list.DebugString();
}

std::ostream& operator<<(std::ostream& out, Value::Type type) {
  return out << Value::GetTypeName(type);
}

}  // namespace base
