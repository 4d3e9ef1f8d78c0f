#ifndef BASE_SUPPORTS_USER_DATA_H_
#define BASE_SUPPORTS_USER_DATA_H_

#include <map>
#include <memory>

namespace base {

// Lets code that does not own an object attach its own records to it, each
// under a key of its choosing (the address of a constant). The object owns
// the records and deletes them with itself.
class SupportsUserData {
 public:
  // Base of the attached records.
  class Data {
   public:
    virtual ~Data() = default;
  };

  SupportsUserData();
  SupportsUserData(const SupportsUserData&) = delete;
  SupportsUserData& operator=(const SupportsUserData&) = delete;
  virtual ~SupportsUserData();

  // Null when nothing is stored under `key`.
  Data* GetUserData(const void* key) const;
  // Stores `data` under `key`, deleting an earlier record there; a null
  // `data` just removes it.
  void SetUserData(const void* key, std::unique_ptr<Data> data);

 private:
  std::map<const void*, std::unique_ptr<Data>> user_data_;
};

}  // namespace base

#endif  // BASE_SUPPORTS_USER_DATA_H_
