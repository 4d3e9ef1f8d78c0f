#ifndef BASE_VALUES_H_
#define BASE_VALUES_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace base {

namespace internal {
class JSONParser;
}  // namespace internal

// A structured value: null, bool, int, double, UTF-8 string, binary blob,
// dictionary or list. Values are move-only; copies are explicit through
// Clone() so that deep copies of large trees never happen by accident.
class Value {
 public:
  using BlobStorage = std::vector<uint8_t>;

  class Dict;
  class List;

  enum class Type : unsigned char {
    NONE = 0,
    BOOLEAN,
    INTEGER,
    DOUBLE,
    STRING,
    BINARY,
    DICT,
    LIST,
  };

  // Name of the type as used in messages ("null", "boolean", ...).
  static const char* GetTypeName(Type type);

  // ---------------------------------------------------------------------
  // Dictionary: string keys kept sorted byte-wise, so iteration order is
  // deterministic and independent of insertion order. Pointers returned by
  // Find() and Set() stay valid while other keys are added or removed, until
  // their own entry is removed; Set() on an existing key reuses its slot.
  // Iterators are invalidated by adding or removing keys.
  //
  // The entries live in one sorted array (lookups are binary searches over
  // contiguous memory, and keys added in ascending order are appended), the
  // values on the heap so that pointers to them survive insertions.
  class Dict {
   private:
    using Entry = std::pair<std::string, std::unique_ptr<Value>>;
    using Storage = std::vector<Entry>;

   public:
    template <bool kIsConst>
    class IteratorImpl {
     public:
      using ValueRef = std::conditional_t<kIsConst, const Value&, Value&>;
      using value_type = std::pair<const std::string&, ValueRef>;
      using reference = value_type;
      using difference_type = std::ptrdiff_t;
      using iterator_category = std::bidirectional_iterator_tag;
      struct pointer {
        value_type pair;
        const value_type* operator->() const { return &pair; }
      };
      using Underlying = std::
          conditional_t<kIsConst, Storage::const_iterator, Storage::iterator>;

      IteratorImpl() = default;
      explicit IteratorImpl(Underlying it) : it_(it) {}
      // A mutable iterator converts to a const one.
      template <bool kOther>
      requires(kIsConst && !kOther)
          IteratorImpl(const IteratorImpl<kOther>& other)  // NOLINT
          : it_(other.it_) {}

      reference operator*() const { return {it_->first, *it_->second}; }
      pointer operator->() const { return pointer{**this}; }

      IteratorImpl& operator++() {
        ++it_;
        return *this;
      }
      IteratorImpl operator++(int) {
        IteratorImpl copy = *this;
        ++it_;
        return copy;
      }
      IteratorImpl& operator--() {
        --it_;
        return *this;
      }
      IteratorImpl operator--(int) {
        IteratorImpl copy = *this;
        --it_;
        return copy;
      }

      friend bool operator==(const IteratorImpl& a, const IteratorImpl& b) {
        return a.it_ == b.it_;
      }

     private:
      friend class Dict;
      template <bool>
      friend class IteratorImpl;

      Underlying it_{};
    };

    using iterator = IteratorImpl<false>;
    using const_iterator = IteratorImpl<true>;

    Dict();
    Dict(Dict&& other) noexcept;
    Dict& operator=(Dict&& other) noexcept;
    Dict(const Dict&) = delete;
    Dict& operator=(const Dict&) = delete;
    ~Dict();

    Dict Clone() const;

    iterator begin() { return iterator(storage_.begin()); }
    iterator end() { return iterator(storage_.end()); }
    const_iterator begin() const { return const_iterator(storage_.begin()); }
    const_iterator end() const { return const_iterator(storage_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool empty() const { return storage_.empty(); }
    size_t size() const { return storage_.size(); }
    void clear() { storage_.clear(); }
    bool contains(std::string_view key) const;

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    // Removes the entry at `pos`; returns the iterator after it.
    iterator erase(iterator pos);
    iterator erase(const_iterator pos);

    // Deep-merges `dict` into this one: where both sides hold a dictionary
    // under the same key the two are merged recursively, otherwise the entry
    // from `dict` replaces the existing one.
    void Merge(Dict dict);

    // Lookup by key. Find() returns null when the key is absent; the typed
    // lookups also return null/nullopt when the value has another type.
    // FindDouble() also accepts an integer and converts it.
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    std::optional<bool> FindBool(std::string_view key) const;
    std::optional<int> FindInt(std::string_view key) const;
    std::optional<double> FindDouble(std::string_view key) const;
    const std::string* FindString(std::string_view key) const;
    std::string* FindString(std::string_view key);
    const BlobStorage* FindBlob(std::string_view key) const;
    const Dict* FindDict(std::string_view key) const;
    Dict* FindDict(std::string_view key);
    const List* FindList(std::string_view key) const;
    List* FindList(std::string_view key);

    // Stores `value` under `key`, replacing any earlier value, and returns
    // a pointer to the stored value. The rvalue forms return the dictionary
    // so that literals can be built in one expression.
    Value* Set(std::string_view key, Value&& value) &;
    Value* Set(std::string_view key, bool value) &;
    Value* Set(std::string_view key, int value) &;
    Value* Set(std::string_view key, double value) &;
    Value* Set(std::string_view key, std::string_view value) &;
    Value* Set(std::string_view key, const char* value) &;
    Value* Set(std::string_view key, std::string&& value) &;
    Value* Set(std::string_view key, BlobStorage&& value) &;
    Value* Set(std::string_view key, Dict&& value) &;
    Value* Set(std::string_view key, List&& value) &;
    // Keeps pointers from silently turning into booleans.
    Value* Set(std::string_view key, const void* value) & = delete;

    Dict&& Set(std::string_view key, Value&& value) &&;
    Dict&& Set(std::string_view key, bool value) &&;
    Dict&& Set(std::string_view key, int value) &&;
    Dict&& Set(std::string_view key, double value) &&;
    Dict&& Set(std::string_view key, std::string_view value) &&;
    Dict&& Set(std::string_view key, const char* value) &&;
    Dict&& Set(std::string_view key, std::string&& value) &&;
    Dict&& Set(std::string_view key, BlobStorage&& value) &&;
    Dict&& Set(std::string_view key, Dict&& value) &&;
    Dict&& Set(std::string_view key, List&& value) &&;
    Dict&& Set(std::string_view key, const void* value) && = delete;

    // Returns true when an entry was removed.
    bool Remove(std::string_view key);
    // Removes the entry and hands its value to the caller.
    std::optional<Value> Extract(std::string_view key);

    // Dotted paths walk nested dictionaries: "a.b.c" is key "c" of the
    // dictionary under "b" of the dictionary under "a". Keys that contain
    // dots cannot be reached this way.
    const Value* FindByDottedPath(std::string_view path) const;
    Value* FindByDottedPath(std::string_view path);
    std::optional<bool> FindBoolByDottedPath(std::string_view path) const;
    std::optional<int> FindIntByDottedPath(std::string_view path) const;
    std::optional<double> FindDoubleByDottedPath(std::string_view path) const;
    const std::string* FindStringByDottedPath(std::string_view path) const;
    std::string* FindStringByDottedPath(std::string_view path);
    const BlobStorage* FindBlobByDottedPath(std::string_view path) const;
    const Dict* FindDictByDottedPath(std::string_view path) const;
    Dict* FindDictByDottedPath(std::string_view path);
    const List* FindListByDottedPath(std::string_view path) const;
    List* FindListByDottedPath(std::string_view path);

    // Creates missing intermediate dictionaries. Returns null (and changes
    // nothing) when an intermediate component exists but is not a
    // dictionary, so existing data is never overwritten on the way.
    Value* SetByDottedPath(std::string_view path, Value&& value) &;
    Value* SetByDottedPath(std::string_view path, bool value) &;
    Value* SetByDottedPath(std::string_view path, int value) &;
    Value* SetByDottedPath(std::string_view path, double value) &;
    Value* SetByDottedPath(std::string_view path, std::string_view value) &;
    Value* SetByDottedPath(std::string_view path, const char* value) &;
    Value* SetByDottedPath(std::string_view path, std::string&& value) &;
    Value* SetByDottedPath(std::string_view path, Dict&& value) &;
    Value* SetByDottedPath(std::string_view path, List&& value) &;
    Value* SetByDottedPath(std::string_view path, const void* value) & = delete;

    // Removing by path also removes intermediate dictionaries that become
    // empty as a result.
    bool RemoveByDottedPath(std::string_view path);
    std::optional<Value> ExtractByDottedPath(std::string_view path);

    // Pretty-printed JSON-like text, for logs and test failures.
    std::string DebugString() const;

    friend bool operator==(const Dict& lhs, const Dict& rhs);
    friend bool operator<(const Dict& lhs, const Dict& rhs);
    friend bool operator>(const Dict& lhs, const Dict& rhs) {
      return rhs < lhs;
    }
    friend bool operator<=(const Dict& lhs, const Dict& rhs) {
      return !(rhs < lhs);
    }
    friend bool operator>=(const Dict& lhs, const Dict& rhs) {
      return !(lhs < rhs);
    }

   private:
    friend class internal::JSONParser;

    // Takes `entries` in any order; of entries with equal keys the last one
    // is kept, as if each had been Set() in turn.
    explicit Dict(Storage entries);

    // First entry whose key is not less than `key`.
    Storage::iterator LowerBound(std::string_view key);
    Storage::const_iterator LowerBound(std::string_view key) const;
    Storage::iterator FindEntry(std::string_view key);
    Storage::const_iterator FindEntry(std::string_view key) const;

    Storage storage_;
  };

  // ---------------------------------------------------------------------
  class List {
   private:
    using Storage = std::vector<Value>;

   public:
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;
    using reverse_iterator = Storage::reverse_iterator;
    using const_reverse_iterator = Storage::const_reverse_iterator;
    using value_type = Value;

    List();
    List(List&& other) noexcept;
    List& operator=(List&& other) noexcept;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List();

    List Clone() const;

    bool empty() const { return storage_.empty(); }
    size_t size() const { return storage_.size(); }
    void clear() { storage_.clear(); }
    void reserve(size_t capacity) { storage_.reserve(capacity); }

    iterator begin() { return storage_.begin(); }
    iterator end() { return storage_.end(); }
    const_iterator begin() const { return storage_.begin(); }
    const_iterator end() const { return storage_.end(); }
    const_iterator cbegin() const { return storage_.cbegin(); }
    const_iterator cend() const { return storage_.cend(); }
    reverse_iterator rbegin() { return storage_.rbegin(); }
    reverse_iterator rend() { return storage_.rend(); }
    const_reverse_iterator rbegin() const { return storage_.rbegin(); }
    const_reverse_iterator rend() const { return storage_.rend(); }

    // These CHECK that the list is not empty / the index is in range.
    const Value& front() const;
    Value& front();
    const Value& back() const;
    Value& back();
    const Value& operator[](size_t index) const;
    Value& operator[](size_t index);

    List& Append(Value&& value) &;
    List& Append(bool value) &;
    List& Append(int value) &;
    List& Append(double value) &;
    List& Append(std::string_view value) &;
    List& Append(const char* value) &;
    List& Append(std::string&& value) &;
    List& Append(BlobStorage&& value) &;
    List& Append(Dict&& value) &;
    List& Append(List&& value) &;
    List& Append(const void* value) & = delete;

    List&& Append(Value&& value) &&;
    List&& Append(bool value) &&;
    List&& Append(int value) &&;
    List&& Append(double value) &&;
    List&& Append(std::string_view value) &&;
    List&& Append(const char* value) &&;
    List&& Append(std::string&& value) &&;
    List&& Append(BlobStorage&& value) &&;
    List&& Append(Dict&& value) &&;
    List&& Append(List&& value) &&;
    List&& Append(const void* value) && = delete;

    // Inserts before `pos` and returns an iterator to the new element.
    iterator Insert(const_iterator pos, Value&& value);

    iterator erase(iterator pos);
    iterator erase(const_iterator pos);
    iterator erase(iterator first, iterator last);
    iterator erase(const_iterator first, const_iterator last);

    // Removes every element equal to `value`; returns how many went.
    size_t EraseValue(const Value& value);
    template <typename Predicate>
    size_t EraseIf(Predicate pred) {
      auto it = std::remove_if(storage_.begin(), storage_.end(), pred);
      size_t removed = static_cast<size_t>(storage_.end() - it);
      storage_.erase(it, storage_.end());
      return removed;
    }

    bool contains(const Value& value) const;
    bool contains(bool value) const;
    bool contains(int value) const;
    bool contains(double value) const;
    bool contains(std::string_view value) const;
    bool contains(const char* value) const;
    bool contains(const Dict& value) const;
    bool contains(const List& value) const;
    bool contains(const void* value) const = delete;

    std::string DebugString() const;

    friend bool operator==(const List& lhs, const List& rhs);
    friend bool operator<(const List& lhs, const List& rhs);
    friend bool operator>(const List& lhs, const List& rhs) {
      return rhs < lhs;
    }
    friend bool operator<=(const List& lhs, const List& rhs) {
      return !(rhs < lhs);
    }
    friend bool operator>=(const List& lhs, const List& rhs) {
      return !(lhs < rhs);
    }

   private:
    Storage storage_;
  };

  // ---------------------------------------------------------------------
  Value();
  explicit Value(Type type);
  explicit Value(bool value);
  explicit Value(int value);
  // Non-finite doubles can be held but not written as JSON.
  explicit Value(double value);
  explicit Value(const char* value);
  explicit Value(std::string_view value);
  explicit Value(std::string&& value) noexcept;
  explicit Value(const BlobStorage& value);
  explicit Value(BlobStorage&& value) noexcept;
  explicit Value(Dict&& value) noexcept;
  explicit Value(List&& value) noexcept;
  // Keeps pointers from silently turning into booleans.
  explicit Value(const void* value) = delete;

  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  Value Clone() const;

  Type type() const { return static_cast<Type>(data_.index()); }

  bool is_none() const { return type() == Type::NONE; }
  bool is_bool() const { return type() == Type::BOOLEAN; }
  bool is_int() const { return type() == Type::INTEGER; }
  bool is_double() const { return type() == Type::DOUBLE; }
  bool is_string() const { return type() == Type::STRING; }
  bool is_blob() const { return type() == Type::BINARY; }
  bool is_dict() const { return type() == Type::DICT; }
  bool is_list() const { return type() == Type::LIST; }

  // Null/nullopt when the value has another type. GetIfDouble() also
  // converts an integer.
  std::optional<bool> GetIfBool() const;
  std::optional<int> GetIfInt() const;
  std::optional<double> GetIfDouble() const;
  const std::string* GetIfString() const;
  std::string* GetIfString();
  const BlobStorage* GetIfBlob() const;
  const Dict* GetIfDict() const;
  Dict* GetIfDict();
  const List* GetIfList() const;
  List* GetIfList();

  // These CHECK the type. GetDouble() also accepts an integer.
  bool GetBool() const;
  int GetInt() const;
  double GetDouble() const;
  const std::string& GetString() const;
  std::string& GetString();
  const BlobStorage& GetBlob() const;
  const Dict& GetDict() const;
  Dict& GetDict();
  const List& GetList() const;
  List& GetList();

  // Move the payload out (CHECKing the type); the value is left holding an
  // empty payload of the same type.
  std::string TakeString() &&;
  BlobStorage TakeBlob() &&;
  Dict TakeDict() &&;
  List TakeList() &&;

  // Pretty-printed JSON-like text, for logs and test failures. Unlike the
  // JSON writer it never fails: blobs and non-finite doubles get a readable
  // placeholder.
  std::string DebugString() const;

  // Values of different types compare by type; int 1 and double 1.0 are
  // therefore different.
  friend bool operator==(const Value& lhs, const Value& rhs);
  friend bool operator<(const Value& lhs, const Value& rhs);
  friend bool operator>(const Value& lhs, const Value& rhs) {
    return rhs < lhs;
  }
  friend bool operator<=(const Value& lhs, const Value& rhs) {
    return !(rhs < lhs);
  }
  friend bool operator>=(const Value& lhs, const Value& rhs) {
    return !(lhs < rhs);
  }

 private:
  // The order of alternatives matches Type.
  using Data = std::variant<std::monostate,
                            bool,
                            int,
                            double,
                            std::string,
                            BlobStorage,
                            Dict,
                            List>;

  Data data_;
};

using DictValue = Value::Dict;
using ListValue = Value::List;

std::ostream& operator<<(std::ostream& out, const Value& value);
std::ostream& operator<<(std::ostream& out, const Value::Dict& dict);
std::ostream& operator<<(std::ostream& out, const Value::List& list);
std::ostream& operator<<(std::ostream& out, Value::Type type);

}  // namespace base

#endif  // BASE_VALUES_H_
