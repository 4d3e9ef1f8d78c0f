#ifndef BASE_METRICS_FIELD_TRIAL_H_
#define BASE_METRICS_FIELD_TRIAL_H_

#include <stddef.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A named experiment ("trial") with the one group this process is in.
// Trials are created through FieldTrialList and live until the process
// exits, so FieldTrial pointers never dangle. A trial becomes "active" the
// first time its group is read (or on Activate()); active trials are marked
// in AllStatesToString so child processes see the same state.
class FieldTrial {
 public:
  struct ActiveGroup {
    std::string trial_name;
    std::string group_name;
  };

  FieldTrial(const FieldTrial&) = delete;
  FieldTrial& operator=(const FieldTrial&) = delete;
  ~FieldTrial();

  const std::string& trial_name() const { return trial_name_; }
  // Marks the trial active.
  const std::string& group_name();
  const std::string& GetGroupNameWithoutActivation() const {
    return group_name_;
  }

  void Activate();
  bool IsActive() const { return active_.load(std::memory_order_acquire); }

 private:
  friend class FieldTrialList;

  FieldTrial(std::string trial_name, std::string group_name);

  const std::string trial_name_;
  const std::string group_name_;
  std::atomic<bool> active_{false};
};

// The process-wide registry of trials. All functions are thread-safe.
class FieldTrialList {
 public:
  FieldTrialList() = delete;

  // Registers `trial_name` in `group_name`. Returns the existing trial if it
  // is already registered in that same group, and nullptr if it is in a
  // different group or either name is invalid (empty, containing '/', or a
  // trial name starting with '*').
  static FieldTrial* CreateFieldTrial(std::string_view trial_name,
                                      std::string_view group_name);

  // Parses "Trial1/Group1/Trial2/Group2/" (final '/' optional; a '*' before
  // a trial name marks it active) and creates the trials. Returns false,
  // creating none of them, for an odd number of names, an empty name, or a
  // trial that already exists in another group (also within the string).
  // An empty string is valid and creates nothing.
  static bool CreateTrialsFromString(std::string_view trials_string);

  static FieldTrial* Find(std::string_view trial_name);
  // The group of `trial_name`, activating the trial; empty if there is no
  // such trial.
  static std::string FindFullName(std::string_view trial_name);
  static bool TrialExists(std::string_view trial_name);
  static bool IsTrialActive(std::string_view trial_name);

  // Every trial as "Trial/Group/", active ones prefixed with '*', ordered by
  // trial name. Feeding the result to CreateTrialsFromString recreates the
  // same state.
  static std::string AllStatesToString();
  static void AllStatesToString(std::string* output);

  static void GetActiveFieldTrialGroups(
      std::vector<FieldTrial::ActiveGroup>* active_groups);
  static size_t GetFieldTrialCount();

  // Forgets all trials and their parameters. Trials handed out earlier stay
  // valid objects but are no longer found by name.
  static void ResetForTesting();
};

}  // namespace base

#endif  // BASE_METRICS_FIELD_TRIAL_H_
