/*
 * Exercises PrefService with real stores: in-memory ones for lookup, layering and notification,
 * and a JSON file in a temporary directory for loading and writing. The fixture builds services
 * through PrefServiceFactory with a fresh registry each time, and collects their read errors in
 * read_errors_. Stores from MakeJsonStore() share one path, which is how a test plays a restart.
 * Their file work is given to a thread pool sequence, so a test has to run env_ before it looks at
 * written data or at the result of an asynchronous load.
 */
#include "components/prefs/pref_service.h"

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/task/thread_pool.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "components/prefs/in_memory_pref_store.h"
#include "components/prefs/json_pref_store.h"
#include "components/prefs/pref_change_registrar.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service_factory.h"
#include "components/prefs/scoped_user_pref_update.h"
#include "components/prefs/value_map_pref_store.h"
#include "gtest/gtest.h"

namespace {

// The dots are path separators once values are written out: these names all land in one "test"
// dictionary, which is why the JSON literals below have the shape {"test": {...}}.
constexpr char kBool[] = "test.bool";
constexpr char kInt[] = "test.int";
constexpr char kDouble[] = "test.double";
constexpr char kString[] = "test.string";
constexpr char kPath[] = "test.path";
constexpr char kDict[] = "test.dict";
constexpr char kList[] = "test.list";
constexpr char kInt64[] = "test.int64";
constexpr char kTime[] = "test.time";
constexpr char kLossy[] = "test.lossy";

// Several defaults differ from the empty answer of their getter, so a fallback to the default can
// be told from a failed lookup: kInt gives 7 when registered, while an unknown name gives 0.
scoped_refptr<PrefRegistrySimple> MakeRegistry() {
  auto registry = base::MakeRefCounted<PrefRegistrySimple>();
  registry->RegisterBooleanPref(kBool, true);
  registry->RegisterIntegerPref(kInt, 7);
  registry->RegisterDoublePref(kDouble, 0.5);
  registry->RegisterStringPref(kString, "default");
  registry->RegisterFilePathPref(kPath, base::FilePath("/default/dir"));
  registry->RegisterDictionaryPref(kDict,
                                   base::Value::Dict().Set("mode", "system"));
  registry->RegisterListPref(kList);
  // 2^40 does not fit in 32 bits, so a narrowing anywhere on the way would show up in the default
  // already.
  registry->RegisterInt64Pref(kInt64, int64_t{1} << 40);
  registry->RegisterTimePref(kTime, base::Time());
  // The one preference registered as lossy. ValuesSurviveARestart checks that its value still
  // reaches the file when the store is released.
  registry->RegisterIntegerPref(kLossy, 0, PrefRegistry::LOSSY_PREF);
  return registry;
}

class PrefServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    // Only the path is set here. Unless a test writes the file itself, the first JSON store finds
    // none and reports PREF_READ_ERROR_NO_FILE.
    path_ = temp_dir_.GetPath().Append("Local State");
  }

  // Each call makes a new store with its own task sequence on the same file. Nothing orders two
  // such stores against each other, so the writes of one must be finished before the next one
  // reads.
  scoped_refptr<JsonPrefStore> MakeJsonStore() {
    return base::MakeRefCounted<JsonPrefStore>(
        path_, nullptr,
        base::ThreadPool::CreateSequencedTaskRunner(
            {base::MayBlock(), base::TaskShutdownBehavior::BLOCK_SHUTDOWN}));
  }

  std::unique_ptr<PrefService> MakeService(
      scoped_refptr<PersistentPrefStore> user_prefs,
      scoped_refptr<PrefStore> command_line_prefs = nullptr,
      bool async = false) {
    PrefServiceFactory factory;
    factory.set_user_prefs(std::move(user_prefs));
    if (command_line_prefs)
      factory.set_command_line_prefs(std::move(command_line_prefs));
    factory.set_async(async);
    // Binds a plain pointer into the fixture, so a service must not outlive it. Services held in
    // locals of the test body meet this. Errors are appended, so a test with two services sees
    // both results in order.
    factory.set_read_error_callback(base::BindRepeating(
        [](std::vector<PersistentPrefStore::PrefReadError>* errors,
           PersistentPrefStore::PrefReadError error) {
          errors->push_back(error);
        },
        &read_errors_));
    return factory.Create(MakeRegistry());
  }

  std::unique_ptr<PrefService> MakeMemoryService() {
    return MakeService(base::MakeRefCounted<InMemoryPrefStore>());
  }

  // Returns once the store has reported its pending write as done. The quit closure must be taken
  // before RunUntilQuit(), which waits for exactly that closure to run.
  void CommitAndWait(PrefService* service) {
    service->CommitPendingWrite(env_.QuitClosure());
    env_.RunUntilQuit();
  }

  // Gives nullopt both for a file that cannot be read and for text that is not JSON, so callers
  // must check before using the value.
  std::optional<base::Value> FileValue() {
    std::string contents;
    if (!base::ReadFileToString(path_, &contents))
      return std::nullopt;
    return base::JSONReader::Read(contents);
  }

  // Declared first and so destroyed last: the task environment is still there while the temporary
  // directory is being removed.
  base::test::TaskEnvironment env_;
  base::ScopedTempDir temp_dir_;
  base::FilePath path_;
  std::vector<PersistentPrefStore::PrefReadError> read_errors_;
};

TEST_F(PrefServiceTest, DefaultsUntilUserValuesAreSet) {
  auto prefs = MakeMemoryService();
  EXPECT_TRUE(prefs->GetBoolean(kBool));
  EXPECT_EQ(prefs->GetInteger(kInt), 7);
  EXPECT_EQ(prefs->GetDouble(kDouble), 0.5);
  EXPECT_EQ(prefs->GetString(kString), "default");
  EXPECT_EQ(prefs->GetFilePath(kPath), base::FilePath("/default/dir"));
  EXPECT_EQ(prefs->GetDict(kDict), base::Value::Dict().Set("mode", "system"));
  EXPECT_TRUE(prefs->GetList(kList).empty());
  EXPECT_EQ(prefs->GetInt64(kInt64), int64_t{1} << 40);
  EXPECT_TRUE(prefs->GetTime(kTime).is_null());

  // The same pointer is used again after the set and after the clear below. It describes the
  // current state of the preference and is no snapshot of this moment.
  const PrefService::Preference* pref = prefs->FindPreference(kInt);
  ASSERT_TRUE(pref);
  EXPECT_EQ(pref->GetType(), base::Value::Type::INTEGER);
  EXPECT_TRUE(pref->IsDefaultValue());
  EXPECT_FALSE(pref->IsUserControlled());
  // HasPrefPath() asks for a user value. A registered preference that only has its default answers
  // false.
  EXPECT_FALSE(prefs->HasPrefPath(kInt));

  prefs->SetBoolean(kBool, false);
  prefs->SetInteger(kInt, 8);
  prefs->SetDouble(kDouble, 2.25);
  prefs->SetString(kString, "user");
  prefs->SetFilePath(kPath, base::FilePath("/user/dir"));
  prefs->SetDict(kDict, base::Value::Dict().Set("mode", "direct"));
  prefs->SetList(kList, base::Value::List().Append("a"));
  // The value is negative and far outside 32 bits, which covers the sign and the width of the
  // stored text.
  prefs->SetInt64(kInt64, -(int64_t{1} << 60));
  const base::Time time = base::Time::UnixEpoch() + base::Seconds(1);
  prefs->SetTime(kTime, time);

  EXPECT_FALSE(prefs->GetBoolean(kBool));
  EXPECT_EQ(prefs->GetInteger(kInt), 8);
  EXPECT_EQ(prefs->GetDouble(kDouble), 2.25);
  EXPECT_EQ(prefs->GetString(kString), "user");
  EXPECT_EQ(prefs->GetFilePath(kPath), base::FilePath("/user/dir"));
  EXPECT_EQ(*prefs->GetDict(kDict).FindString("mode"), "direct");
  EXPECT_EQ(prefs->GetList(kList), base::Value::List().Append("a"));
  EXPECT_EQ(prefs->GetInt64(kInt64), -(int64_t{1} << 60));
  EXPECT_EQ(prefs->GetTime(kTime), time);
  // Wide integers and times are kept as exact decimal text; times count
  // microseconds from 1601.
  EXPECT_EQ(*prefs->GetUserPrefValue(kInt64),
            base::Value("-1152921504606846976"));
  // 1601 to 1970 is 11644473600 seconds. One more second makes 11644473601, and times 1000000 that
  // is the expected number of microseconds.
  EXPECT_EQ(*prefs->GetUserPrefValue(kTime), base::Value("11644473601000000"));

  EXPECT_FALSE(pref->IsDefaultValue());
  EXPECT_TRUE(pref->IsUserControlled());
  EXPECT_TRUE(prefs->HasPrefPath(kInt));

  // Setting the default's value explicitly still counts as a user value.
  prefs->SetString(kString, "default");
  EXPECT_TRUE(prefs->HasPrefPath(kString));

  // Removes the stored 8, so the lookup falls through to the registered 7 again.
  prefs->ClearPref(kInt);
  EXPECT_EQ(prefs->GetInteger(kInt), 7);
  EXPECT_TRUE(pref->IsDefaultValue());
  EXPECT_FALSE(prefs->HasPrefPath(kInt));
}

TEST_F(PrefServiceTest, UnregisteredAndMistypedAccessIsHarmless) {
  auto prefs = MakeMemoryService();
  EXPECT_EQ(prefs->FindPreference("nope"), nullptr);
  EXPECT_FALSE(prefs->GetBoolean("nope"));
  EXPECT_EQ(prefs->GetInteger("nope"), 0);
  EXPECT_EQ(prefs->GetString("nope"), "");
  EXPECT_TRUE(prefs->GetDict("nope").empty());
  EXPECT_TRUE(prefs->GetList("nope").empty());
  EXPECT_TRUE(prefs->GetValue("nope").is_none());
  EXPECT_FALSE(prefs->HasPrefPath("nope"));

  // Writes to an unregistered name are dropped, not stored for later, so the set of user values
  // stays empty.
  prefs->SetBoolean("nope", true);
  prefs->ClearPref("nope");
  EXPECT_FALSE(prefs->HasPrefPath("nope"));
  EXPECT_TRUE(
      prefs->GetPreferenceValues(PrefService::EXCLUDE_DEFAULTS).empty());

  // A value of another type than registered is refused.
  prefs->SetString(kInt, "8");
  // Zero is an integer and is not converted to false, so the boolean keeps its default of true.
  prefs->SetValue(kBool, base::Value(0));
  EXPECT_EQ(prefs->GetInteger(kInt), 7);
  EXPECT_TRUE(prefs->GetBoolean(kBool));
  EXPECT_FALSE(prefs->HasPrefPath(kInt));
  // Reading with the wrong getter gives an empty answer, not a crash.
  EXPECT_EQ(prefs->GetString(kInt), "");
  EXPECT_TRUE(prefs->GetDict(kList).empty());
}

TEST_F(PrefServiceTest, MistypedValuesInTheFileFallBackToDefaults) {
  // The file must exist before MakeService(), since the store is read synchronously while the
  // service is created. Apart from "string", the entries test one type rule each.
  ASSERT_TRUE(base::WriteFile(path_, R"({"test": {
      "bool": "yes", "int": 1.5, "double": 3, "int64": "12x",
      "string": "from file"}})"));
  auto prefs = MakeService(MakeJsonStore());
  // The text "yes" is not a boolean. The user layer is then treated as having no value here, and
  // the default of true shows, which is also why IsDefaultValue() holds.
  EXPECT_TRUE(prefs->GetBoolean(kBool));
  EXPECT_TRUE(prefs->FindPreference(kBool)->IsDefaultValue());
  EXPECT_EQ(prefs->GetInteger(kInt), 7);
  // A whole number is a fine double.
  EXPECT_EQ(prefs->GetDouble(kDouble), 3.0);
  // Text is the right stored type for a 64-bit integer, but "12x" is not a number as a whole. It
  // is rejected instead of being read as 12.
  EXPECT_EQ(prefs->GetInt64(kInt64), int64_t{1} << 40);
  EXPECT_EQ(prefs->GetString(kString), "from file");
}

TEST_F(PrefServiceTest, CommandLineLayerOverridesUserValues) {
  // The test keeps its own reference so that it can take the override away later, while the
  // service is running.
  auto command_line = base::MakeRefCounted<ValueMapPrefStore>();
  command_line->SetValue(kDict,
                         base::Value(base::Value::Dict().Set("mode", "direct")),
                         WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  auto prefs =
      MakeService(base::MakeRefCounted<InMemoryPrefStore>(), command_line);

  int changes = 0;
  PrefChangeRegistrar registrar;
  registrar.Init(prefs.get());
  registrar.Add(kDict, base::BindRepeating([](int* n) { ++*n; }, &changes));

  EXPECT_EQ(*prefs->GetDict(kDict).FindString("mode"), "direct");
  const PrefService::Preference* pref = prefs->FindPreference(kDict);
  // With a value in the command line layer, a user value could not take effect, and the preference
  // says so.
  EXPECT_FALSE(pref->IsUserModifiable());

  // The user value is stored but hidden, and changes nothing visible.
  prefs->SetDict(kDict, base::Value::Dict().Set("mode", "fixed_servers"));
  EXPECT_EQ(*prefs->GetDict(kDict).FindString("mode"), "direct");
  // HasUserSetting() asks whether a user value is stored, IsUserControlled() whether it is the one
  // in effect. Here the first is true and the second false.
  EXPECT_TRUE(pref->HasUserSetting());
  EXPECT_FALSE(pref->IsUserControlled());
  EXPECT_EQ(changes, 0);

  // Once the override goes the user value shows.
  command_line->RemoveValue(kDict,
                            WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  EXPECT_EQ(*prefs->GetDict(kDict).FindString("mode"), "fixed_servers");
  // The visible mode went from "direct" to "fixed_servers" in one step. The earlier hidden write
  // adds nothing to the count.
  EXPECT_EQ(changes, 1);
}

TEST_F(PrefServiceTest, RegistrarFiresOncePerRealChange) {
  auto prefs = MakeMemoryService();
  // Collects names and not just a count, so an event for the wrong preference would show as well.
  std::vector<std::string> fired;
  PrefChangeRegistrar registrar;
  registrar.Init(prefs.get());
  registrar.Add(kInt, base::BindRepeating(
                          [](std::vector<std::string>* out,
                             const std::string& name) { out->push_back(name); },
                          &fired));
  EXPECT_TRUE(registrar.IsObserved(kInt));

  prefs->SetInteger(kInt, 1);
  prefs->SetInteger(kInt, 1);  // Same value: no event.
  prefs->SetInteger(kInt, 2);
  prefs->SetInteger(kBool, 3);  // Refused (wrong type): no event.
  prefs->SetString(kString, "other pref");
  prefs->ClearPref(kInt);
  prefs->ClearPref(kInt);  // Already clear.
  // The three events are 7 to 1, 1 to 2, and the clear that goes from 2 back to the default of 7.
  EXPECT_EQ(fired, (std::vector<std::string>{kInt, kInt, kInt}));

  registrar.Remove(kInt);
  EXPECT_TRUE(registrar.IsEmpty());
  prefs->SetInteger(kInt, 4);
  // The value did change to 4, but with the observer removed the list stays at three entries.
  EXPECT_EQ(fired.size(), 3u);
}

TEST_F(PrefServiceTest, RegistrarCallbackMayRemoveItself) {
  auto prefs = MakeMemoryService();
  PrefChangeRegistrar registrar;
  registrar.Init(prefs.get());
  int runs = 0;
  registrar.Add(kInt, base::BindRepeating(
                          [](PrefChangeRegistrar* registrar, int* runs) {
                            ++*runs;
                            // Drops the callback that is running right now, so notification has to
                            // cope with its list changing underneath it. The lambda touches
                            // nothing after this call.
                            registrar->RemoveAll();
                          },
                          &registrar, &runs));
  prefs->SetInteger(kInt, 1);
  prefs->SetInteger(kInt, 2);
  // The second write would raise this to 2 if the removal had not taken effect.
  EXPECT_EQ(runs, 1);
  // A registrar that outlives its callbacks, and then goes away, is fine.
}

TEST_F(PrefServiceTest, ScopedUpdatesNotifyOnceAndPersist) {
  auto prefs = MakeService(MakeJsonStore());
  int dict_changes = 0, list_changes = 0;
  PrefChangeRegistrar registrar;
  registrar.Init(prefs.get());
  registrar.Add(kDict,
                base::BindRepeating([](int* n) { ++*n; }, &dict_changes));
  registrar.Add(kList,
                base::BindRepeating([](int* n) { ++*n; }, &list_changes));

  {
    // The inner braces matter: the change is announced when the update object is destroyed, so the
    // counter can be checked before and after that point.
    ScopedDictPrefUpdate update(prefs.get(), kDict);
    // Starts from the default.
    EXPECT_EQ(*update->FindString("mode"), "system");
    update->Set("mode", "pac_script");
    // Set and removed again within the same scope, so this key is absent from the value read back
    // below and from the file.
    update->Set("pac_url", "http://wpad/wpad.dat");
    update.Get().Remove("pac_url");
    EXPECT_EQ(dict_changes, 0) << "nothing is announced mid-update";
  }
  // Three edits through one update object make one notification.
  EXPECT_EQ(dict_changes, 1);
  {
    ScopedListPrefUpdate update(prefs.get(), kList);
    update->Append(1);
    update->Append(2);
  }
  EXPECT_EQ(list_changes, 1);
  EXPECT_EQ(prefs->GetDict(kDict),
            base::Value::Dict().Set("mode", "pac_script"));
  EXPECT_EQ(prefs->GetList(kList), base::Value::List().Append(1).Append(2));

  // An update that never touches the value announces nothing.
  { ScopedDictPrefUpdate untouched(prefs.get(), kDict); }
  EXPECT_EQ(dict_changes, 1);

  // Updating what cannot be updated goes nowhere, quietly.
  {
    // Neither name offers a dictionary: the first is not registered and the second is a list. Both
    // updates must still hand out something that can be written to, and the edits are then
    // discarded.
    ScopedDictPrefUpdate unknown(prefs.get(), "no.such.pref");
    unknown->Set("x", 1);
    ScopedDictPrefUpdate mistyped(prefs.get(), kList);
    mistyped->Set("x", 1);
  }
  // Still 1 from the two appends above, so the dictionary edit aimed at the list was not
  // announced.
  EXPECT_EQ(list_changes, 1);
  EXPECT_FALSE(prefs->HasPrefPath("no.such.pref"));

  // Setting a value only schedules a write. Without this wait the file could still be missing when
  // it is read.
  CommitAndWait(prefs.get());
  std::optional<base::Value> file = FileValue();
  ASSERT_TRUE(file && file->is_dict());
  EXPECT_EQ(*file->GetDict().FindDictByDottedPath(kDict),
            base::Value::Dict().Set("mode", "pac_script"));
  EXPECT_EQ(*file->GetDict().FindListByDottedPath(kList),
            base::Value::List().Append(1).Append(2));
}

TEST_F(PrefServiceTest, ValuesSurviveARestart) {
  {
    auto prefs = MakeService(MakeJsonStore());
    EXPECT_EQ(prefs->GetInitializationStatus(),
              PrefService::INITIALIZATION_STATUS_CREATED_NEW_PREF_STORE);
    prefs->SetString(kString, "persisted");
    prefs->SetInteger(kLossy, 5);
    // Destroying the service releases the store, which writes what is
    // pending, lossy values included.
  }
  // The write was posted to the thread pool when the store went away. Letting it finish first
  // keeps the second store from finding no file.
  env_.RunUntilIdle();

  auto prefs = MakeService(MakeJsonStore());
  EXPECT_EQ(prefs->GetInitializationStatus(),
            PrefService::INITIALIZATION_STATUS_SUCCESS);
  EXPECT_EQ(prefs->GetString(kString), "persisted");
  EXPECT_EQ(prefs->GetInteger(kLossy), 5);
  // One entry per service, in order of creation. A synchronous read reports its result even when
  // it is PREF_READ_ERROR_NONE.
  EXPECT_EQ(read_errors_, (std::vector<PersistentPrefStore::PrefReadError>{
                              PersistentPrefStore::PREF_READ_ERROR_NO_FILE,
                              PersistentPrefStore::PREF_READ_ERROR_NONE}));
  // Only what the user set is in the file, not the defaults.
  EXPECT_EQ(prefs->GetPreferenceValues(PrefService::EXCLUDE_DEFAULTS),
            base::JSONReader::ReadDict(
                R"({"test": {"string": "persisted", "lossy": 5}})"));
}

TEST_F(PrefServiceTest, InitializationStatusAndObservers) {
  struct Case {
    const char* contents;  // Null: no file.
    bool async;
    PrefService::PrefInitializationStatus status;
  };
  // "{" is broken JSON, while "[]" parses but is not a dictionary. Both end in the error status,
  // because a preference file must hold a dictionary at its top level.
  const Case cases[] = {
      {nullptr, false,
       PrefService::INITIALIZATION_STATUS_CREATED_NEW_PREF_STORE},
      {"{}", false, PrefService::INITIALIZATION_STATUS_SUCCESS},
      {"{", false, PrefService::INITIALIZATION_STATUS_ERROR},
      {"[]", false, PrefService::INITIALIZATION_STATUS_ERROR},
      {"{}", true, PrefService::INITIALIZATION_STATUS_SUCCESS},
      {"{", true, PrefService::INITIALIZATION_STATUS_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.contents ? c.contents : "no file")
                                    << (c.async ? " async" : " sync"));
    // Removing and recreating the same directory clears the previous case's file while path_ stays
    // valid.
    ASSERT_TRUE(base::DeletePathRecursively(temp_dir_.GetPath()));
    ASSERT_TRUE(base::CreateDirectory(temp_dir_.GetPath()));
    if (c.contents) {
      ASSERT_TRUE(base::WriteFile(path_, c.contents));
    }
    // Cleared for each case, so the counts at the end describe this load alone.
    read_errors_.clear();

    auto prefs = MakeService(MakeJsonStore(), nullptr, c.async);
    std::optional<bool> init_result;
    // In the synchronous cases loading is already over, and no task runs before the result is
    // checked, so the observer must be called at once. In the asynchronous cases it has to wait.
    prefs->AddPrefInitObserver(base::BindOnce(
        [](std::optional<bool>* out, bool ok) { *out = ok; }, &init_result));
    if (c.async) {
      EXPECT_EQ(prefs->GetInitializationStatus(),
                PrefService::INITIALIZATION_STATUS_WAITING);
      EXPECT_FALSE(init_result.has_value());
      // Defaults are served while waiting.
      EXPECT_EQ(prefs->GetInteger(kInt), 7);
      // Runs the read on its sequence and then the reply that finishes initialization on this one.
      env_.RunUntilIdle();
    }
    EXPECT_EQ(prefs->GetInitializationStatus(), c.status);
    // True even for a corrupt file: the store is then usable with no values. How the read went is
    // told by the status and the error callback.
    EXPECT_EQ(init_result, true);
    // The error callback hears about failures; a clean read of an async
    // store is not reported.
    if (c.status == PrefService::INITIALIZATION_STATUS_SUCCESS)
      EXPECT_EQ(read_errors_.size(), c.async ? 0u : 1u);
    else
      EXPECT_EQ(read_errors_.size(), 1u);
  }
}

}  // namespace
