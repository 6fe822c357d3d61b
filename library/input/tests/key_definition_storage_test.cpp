// Saving key definitions to an INI file and loading them back, with the log lines of each
// outcome, crafted values, and files that cannot be used.
#include <gtest/gtest.h>
#include <platform/prf.h>
#include <sys/resource.h>
#include <testing/own_machine.h>
#include <testing/read_only_folder.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/key_definition_table.h"
#include "input/key_definitions.h"
#include "input/tests/log_folder.h"
#include "state/client.h"

using namespace zentravo;

// Steps print as op:arg in failure messages.
void PrintTo(const KeyDefStep& step, std::ostream* out) {
    *out << int(step.op) << ':' << int(step.arg);
}

namespace {

namespace fs = std::filesystem;

// Runs during static initialization, ahead of the fixture's suite setup.
const std::string machineChosen = testing_support::useOwnMachine("keydef-storage");

constexpr const char* kApp = "Keyboard settings";
constexpr const char* kKey = "Customizations";
// The tests compare whole stretches of the log, so these texts must match the library's lines to
// the last character, newline included.
constexpr const char* kLoading = "Loading keyboard customizations from INI.\n";
constexpr const char* kSaving = "Saving keyboard customizations to INI.\n";
constexpr const char* kSaved = "Keyboard customizations saved to INI successfully.\n";
constexpr const char* kCut = "Unexpected end of key definition data in INI.\n";

using Steps = std::vector<KeyDefStep>;
using Bytes = std::vector<uint8_t>;

// Binary mode keeps the bytes as they are for comparison. A file that does not exist reads as an
// empty string, which SetUp relies on when there is no log yet.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number is signed, as the loader logs it: a key byte of 0xC8 appears as -56.
std::string unknownKey(int key) {
    return "Unknown key (" + std::to_string(key) +
           ") specified in keyboard definition.\nRest of definition ignored.\n";
}

// Steps that differ from definition to definition: n steps of every kind.
Steps stepsFor(int32_t key, int n) {
    Steps steps;
    // Ops cycle through 0..3 and the argument counts up from the key: key 21 with two steps gives
    // 0:21 and 1:22. The argument wraps at 256, as for key 105 from step 151 on.
    for (int i = 0; i < n; ++i) {
        steps.push_back(KeyDefStep{static_cast<uint8_t>(i % 4), static_cast<uint8_t>(key + i)});
    }
    return steps;
}

// The table accepts more steps than a stored record can count, which the tests for overlong
// definitions use. A failed ASSERT here leaves this helper, not the test that called it.
void define(int32_t key, const Steps& steps) {
    ASSERT_TRUE(keyDefinitionReplace(key, steps.data(), static_cast<int32_t>(steps.size())));
}

// A copy of all definitions, indexed by key, so that one comparison also shows changes to keys a
// test did not mean to touch.
std::vector<Steps> table() {
    std::vector<Steps> all;
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) all.push_back(keyDefinitionSteps(key));
    return all;
}

// Each test gets an INI file of its own and starts with an empty table, while the log file is
// shared; logSeen marks where the current test's part of it begins.
class Storage : public ::testing::Test {
  protected:
    static inline fs::path folder;
    static inline fs::path before;
    fs::path ini;
    size_t logSeen = 0;

    // Runs once per suite. CraftedValues inherits the pair, so it enters and leaves a log folder
    // for itself, using the same two static paths.
    static void SetUpTestSuite() { input_test::enterLogFolder("keydef-test", &folder, &before); }
    static void TearDownTestSuite() { input_test::leaveLogFolder(folder, before); }
    void SetUp() override {
        clear();
        mglclient.hwndFrame = 0;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test contains a slash, which would otherwise be taken as a
        // folder in the path.
        std::replace(name.begin(), name.end(), '/', '_');
        ini = folder / (name + ".INI");
        // Lines from earlier tests are skipped by starting at the present end of the log.
        logSeen = readFile(folder / "kvc_debug.log").size();
    }
    void TearDown() override { clear(); }

    static void clear() {
        for (int32_t key = 0; key < KEYDEF_KEYS; ++key) keyDefinitionReplace(key, nullptr, 0);
    }

    // The log written since the test started (or since the last call).
    std::string newLog() {
        // Each call moves the mark forward, so a line is returned once. Calling it and dropping
        // the result discards lines a test does not care about. The log may only grow; a shorter
        // file would make substr throw.
        std::string all = readFile(folder / "kvc_debug.log");
        std::string fresh = all.substr(logSeen);
        logSeen = all.size();
        return fresh;
    }

    void load() { KVC_loadCustomKeyboard(ini.c_str(), kApp, kKey); }
    void save() { KVC_saveCustomKeyboard(ini.c_str(), kApp, kKey); }

    // Reads or writes the stored value directly through the profile functions.
    bool stored(Bytes& value) {
        // Goes around the library's own load, so the saved bytes are checked independently of the
        // code that parses them.
        HINI hini = PrfOpenProfile(0, ini.c_str());
        EXPECT_NE(hini, 0u);
        ULONG size = 0;
        bool found = PrfQueryProfileSize(hini, kApp, kKey, &size);
        value.assign(size, 0);
        // Passed in as the room in the buffer; the query may change it, so size is left alone.
        ULONG length = size;
        if (found) {
            EXPECT_TRUE(PrfQueryProfileData(hini, kApp, kKey, value.data(), &length));
        }
        PrfCloseProfile(hini);
        return found;
    }
    // Bypasses the save function, which makes it possible to store values that saving would not
    // produce.
    void store(const Bytes& value) {
        HINI hini = PrfOpenProfile(0, ini.c_str());
        ASSERT_NE(hini, 0u);
        ASSERT_TRUE(PrfWriteProfileData(hini, kApp, kKey, const_cast<uint8_t*>(value.data()),
                                        static_cast<ULONG>(value.size())));
        PrfCloseProfile(hini);
    }
};

// The counts 127, 128 and 255 lie around the point where a signed byte turns negative; a count
// read as signed would break the walk over the records.
TEST_F(Storage, SaveThenLoadGivesBackTheTable) {
    // Defined out of key order, with counts past the signed range of the count byte.
    const std::vector<std::pair<int32_t, int>> definitions = {{80, 3}, {2, 1},    {105, 255},
                                                              {0, 2},  {59, 128}, {30, 127}};
    for (auto [key, n] : definitions) define(key, stepsFor(key, n));
    const auto saved = table();
    save();
    EXPECT_EQ(newLog(), std::string(kSaving) + kSaved);

    // The records are in ascending key order and each holds its count and steps.
    Bytes value;
    ASSERT_TRUE(stored(value));
    std::vector<int32_t> keys;
    // A record is a key byte, a count byte and two bytes per step, so the next one starts 2 + 2 *
    // count further on. Key 0 with two steps takes 6 bytes, which puts key 2 at offset 6.
    for (size_t offset = 0; offset + 1 < value.size(); offset += 2 + 2 * value[offset + 1]) {
        keys.push_back(value[offset]);
        const Steps& steps = saved[value[offset]];
        ASSERT_EQ(value[offset + 1], steps.size());
        // Checked before the steps are read, so that a count that is too large ends the test
        // instead of reading past the value.
        ASSERT_LE(offset + 2 + 2 * steps.size(), value.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(value[offset + 2 + 2 * i], steps[i].op);
            EXPECT_EQ(value[offset + 3 + 2 * i], steps[i].arg);
        }
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 2, 30, 59, 80, 105}));

    clear();
    define(10, stepsFor(10, 4));  // a key without a record keeps its definition
    load();
    EXPECT_EQ(newLog(), kLoading);
    // Loading merges into the table: stored keys are replaced and key 10, which has no record,
    // stays.
    auto expected = saved;
    expected[10] = stepsFor(10, 4);
    EXPECT_EQ(table(), expected);
}

TEST_F(Storage, LoadOrderDoesNotChangeTheSavedOrder) {
    // Three records: 59 with one step, 2 with one step, then 59 again with two steps. The second
    // record for 59 replaces the first, and saving writes one record per key in ascending order.
    store({59, 1, 0, 30, 2, 1, 1, 48, 59, 2, 0, 48, 1, 48});
    load();
    EXPECT_EQ(newLog(), kLoading);
    EXPECT_EQ(keyDefinitionSteps(59), (Steps{{0, 48}, {1, 48}}));  // the last record wins
    EXPECT_EQ(keyDefinitionSteps(2), (Steps{{1, 48}}));
    save();
    Bytes value;
    ASSERT_TRUE(stored(value));
    EXPECT_EQ(value, (Bytes{2, 1, 1, 48, 59, 2, 0, 48, 1, 48}));
}

TEST_F(Storage, NothingDefinedRemovesTheValue) {
    // Another value of the same file stays.
    HINI hini = PrfOpenProfile(0, ini.c_str());
    uint8_t other = 7;
    ASSERT_TRUE(PrfWriteProfileData(hini, kApp, "Other", &other, 1));
    PrfCloseProfile(hini);
    // Gives the save an earlier value to remove; with an empty table it must delete that value
    // rather than leave it or write an empty one.
    store({30, 1, 0, 30});

    save();
    EXPECT_EQ(newLog(), kSaving);  // no success line for a removal
    Bytes value;
    EXPECT_FALSE(stored(value));
    hini = PrfOpenProfile(0, ini.c_str());
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(hini, kApp, "Other", &size));
    PrfCloseProfile(hini);

    define(30, stepsFor(30, 2));
    // A value that is not there is no error: only the loading line is logged and key 30 keeps its
    // steps.
    load();
    EXPECT_EQ(newLog(), kLoading);
    EXPECT_EQ(keyDefinitionSteps(30), stepsFor(30, 2));
}

// A stored value written by hand, with the table changes and log lines that loading it must cause.
struct Crafted {
    const char* name;
    Bytes value;
    std::vector<std::pair<int32_t, Steps>> loaded;  // keys the load changes, and their steps
    std::string log;                                // after the loading line
};

// Cases print as their names in failure messages.
void PrintTo(const Crafted& c, std::ostream* out) {
    *out << c.name;
}

// Storage is a plain fixture, so the parameter interface is added here and the other Storage tests
// need no parameter.
class CraftedValues : public Storage, public ::testing::WithParamInterface<Crafted> {};

TEST_P(CraftedValues, LoadAsFarAsTheDataAllows) {
    const Crafted& c = GetParam();
    // Every key starts out defined, so unchanged keys can be told apart.
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) define(key, {{KEYDEF_PRESS, 99}});
    auto expected = table();
    // Keys not listed must still hold the one step each was given above, which shows that loading
    // stopped where it should.
    for (const auto& [key, steps] : c.loaded) expected[key] = steps;
    store(c.value);
    newLog();
    load();
    EXPECT_EQ(newLog(), kLoading + c.log);
    EXPECT_EQ(table(), expected);
}

// Whole steps before a cut are kept: EndsInsideSteps announces three steps but holds two pairs and
// a lone byte, so key 30 gets two. EndsBeforeAnyStep leaves key 30 empty, not with its old step. A
// key without a count byte changes nothing, as for key 40 in EndsAfterKey. An unknown key ends the
// load, but records before it stay in force.
INSTANTIATE_TEST_SUITE_P(
    Values, CraftedValues,
    ::testing::Values(
        Crafted{"SecondRecordKey106",
                {30, 1, 0, 31, 106, 1, 0, 32},
                {{30, {{0, 31}}}},
                unknownKey(106)},
        Crafted{"NegativeKey", {0xC8, 1, 0, 32}, {}, unknownKey(-56)},
        Crafted{"Key127", {127, 0}, {}, unknownKey(127)},
        Crafted{"EndsAfterKey", {30, 1, 0, 31, 40}, {{30, {{0, 31}}}}, kCut},
        Crafted{"EndsInsideSteps", {30, 3, 0, 31, 1, 31, 3}, {{30, {{0, 31}, {1, 31}}}}, kCut},
        Crafted{"EndsBeforeAnyStep", {30, 2}, {{30, {}}}, kCut},
        Crafted{"CountZeroRemoves", {30, 0, 31, 1, 2, 0}, {{30, {}}, {31, {{2, 0}}}}, ""},
        Crafted{"UnknownOpsKept", {5, 2, 9, 1, 200, 7}, {{5, {{9, 1}, {200, 7}}}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Storage, DefinitionsTooLongForARecordAreLeftOutWithAReason) {
    // The count is stored in one byte, so 300 steps cannot be recorded; cut to a byte it would
    // read as 44. Key 21 is still saved and the success line still appears.
    define(20, stepsFor(20, 300));
    define(21, stepsFor(21, 2));
    save();
    EXPECT_EQ(newLog(), std::string(kSaving) +
                            "Key definition of key 20 has more than 255 steps and cannot be "
                            "saved.\n" +
                            kSaved);
    Bytes value;
    ASSERT_TRUE(stored(value));
    EXPECT_EQ(value, (Bytes{21, 2, 0, 21, 1, 22}));
}

// When every defined key is too long to store, the save has nothing to write; the value an
// earlier save stored stays, and the log says why.
TEST_F(Storage, OnlyDefinitionsTooLongToStoreKeepTheStoredValue) {
    define(21, stepsFor(21, 2));
    save();
    Bytes earlier;
    ASSERT_TRUE(stored(earlier));
    const std::string file = readFile(ini);
    clear();
    define(20, stepsFor(20, 300));
    // 256 is the smallest count that no longer fits, so this key checks the limit itself.
    define(40, stepsFor(40, 256));
    newLog();
    save();
    EXPECT_EQ(newLog(),
              std::string(kSaving) +
                  "Key definition of key 20 has more than 255 steps and cannot be saved.\n"
                  "Key definition of key 40 has more than 255 steps and cannot be saved.\n"
                  "No key definition could be saved; the stored keyboard customizations are "
                  "kept.\n");
    // The whole file is compared, not just the value, so a rewrite with other contents would show
    // as well.
    EXPECT_EQ(readFile(ini), file);
    Bytes value;
    ASSERT_TRUE(stored(value));
    EXPECT_EQ(value, earlier);
}

TEST_F(Storage, FilesThatCannotBeUsedChangeNothing) {
    define(30, stepsFor(30, 2));
    const auto before = table();
    // The literal is split because a hex escape takes as many hex digits as follow: the E of ELF
    // would otherwise become part of it.
    const std::string garbage =
        "\x7f"
        "ELF\x02\x01\x01 binary garbage\n\xff\xfe";
    std::ofstream(ini, std::ios::binary) << "PROFILE 1\n[" << kApp << "]\n"
                                         << kKey << " = 1e 01 00 1e\n";  // no END: truncated
    const std::string truncated = readFile(ini);
    const fs::path missing = folder / "no such folder" / "X.INI";
    const fs::path garbled = folder / "GARBAGE.INI";
    std::ofstream(garbled, std::ios::binary) << garbage;

    // Loading and saving must both refuse each file with the same message. Saving in particular
    // must not replace a file it could not read.
    for (const fs::path& file : {ini, missing, garbled}) {
        KVC_loadCustomKeyboard(file.c_str(), kApp, kKey);
        EXPECT_EQ(newLog(),
                  std::string(kLoading) + "Unable to open INI file: " + file.string() + "\n");
        KVC_saveCustomKeyboard(file.c_str(), kApp, kKey);
        EXPECT_EQ(newLog(),
                  std::string(kSaving) + "Unable to open INI file: " + file.string() + "\n");
        EXPECT_EQ(table(), before);
    }
    EXPECT_EQ(readFile(ini), truncated);
    EXPECT_EQ(readFile(garbled), garbage);
    // A failed save must not create the folder or the file either.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Storage, MissingNamesTouchNothing) {
    define(30, stepsFor(30, 2));
    save();
    const std::string file = readFile(ini);
    newLog();
    // A null name and an empty one count alike as missing; both leave the file and the table as
    // they are.
    const std::string named =
        std::string("No INI application or key name given for keyboard customizations.\n");
    KVC_saveCustomKeyboard(ini.c_str(), kApp, nullptr);
    EXPECT_EQ(newLog(), kSaving + named);
    KVC_saveCustomKeyboard(ini.c_str(), nullptr, kKey);
    EXPECT_EQ(newLog(), kSaving + named);
    clear();
    KVC_loadCustomKeyboard(ini.c_str(), kApp, "");
    EXPECT_EQ(newLog(), kLoading + named);
    EXPECT_EQ(readFile(ini), file);
    EXPECT_TRUE(keyDefinitionSteps(30).empty());
}

TEST_F(Storage, FailedWriteIsNotReportedAsSaved) {
    // With 40 steps a key's record takes 82 bytes, with 200 steps 402, so the second file is far
    // larger than the first.
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) define(key, stepsFor(key, 40));
    save();
    EXPECT_EQ(newLog(), std::string(kSaving) + kSaved);
    const std::string before = readFile(ini);
    for (int32_t key = 0; key < KEYDEF_KEYS; ++key) define(key, stepsFor(key, 200));

    // A file-size limit below the new file's size fails the write as a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // afterwards.
    rlimit small = old;
    // High enough for the old file and too low for the new one, so the write breaks off partway.
    // With SIGXFSZ ignored the write returns an error instead of ending the process.
    small.rlim_cur = before.size() + 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save();
    // Put back before the checks, because the limit holds for every file the process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(newLog(), std::string(kSaving) +
                            "Unable to write keyboard customizations to INI file: " + ini.string() +
                            "\n");
    // The old contents must survive byte for byte, although the failed write had already begun.
    EXPECT_EQ(readFile(ini), before);
}

// A folder the save cannot write to: the error is logged, the old file stays whole and no
// temporary file is left beside it.
TEST_F(Storage, AReadOnlyFolderKeepsTheOldFileAndLogsTheFailure) {
    const fs::path shelf = folder / "read-only";
    fs::create_directory(shelf);
    // Moves this test's file into the folder that is about to be locked; the first save must
    // happen while it can still be written.
    ini = shelf / "KEYS.INI";
    define(30, stepsFor(30, 3));
    save();
    const std::string before = readFile(ini);
    ASSERT_FALSE(before.empty());
    define(30, stepsFor(30, 5));
    define(31, stepsFor(31, 1));
    newLog();
    {
        // Lives for this block only, so its destructor has run before the folder is inspected and
        // removed.
        testing_support::ReadOnlyFolder readOnly(shelf);
        if (!readOnly.holds()) GTEST_SKIP() << "this folder cannot be made read-only here";
        save();
    }
    EXPECT_EQ(newLog(), std::string(kSaving) +
                            "Unable to write keyboard customizations to INI file: " + ini.string() +
                            "\n");
    EXPECT_EQ(readFile(ini), before);
    // One entry means that KEYS.INI is alone in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(shelf), {}), 1);
    fs::remove_all(shelf);
}

// Loading on one thread while the client's thread plays and another thread offers keys: the
// table is only ever seen whole (run under TSan).
TEST_F(Storage, LoadWhilePlaying) {
    std::vector<uint8_t> value;
    // Builds one 8-byte record per key: key, count 3, then press 30, wait 1 and release 30. Key 0
    // is left out because it never plays.
    for (int32_t key = 1; key < KEYDEF_KEYS; ++key) {
        value.insert(value.end(), {static_cast<uint8_t>(key), 3, KEYDEF_PRESS, 30, KEYDEF_WAIT, 1,
                                   KEYDEF_RELEASE, 30});
    }
    store(value);
    std::atomic<int> stray{0};
    // The callback is a plain function pointer, so the lambda cannot capture the counter and
    // reaches it through this static pointer.
    static std::atomic<int>* strayEvents = &stray;
    mglevents.inputEvent = [](int32_t kind, int32_t a, int32_t) {
        if (a != 30 || (kind != INPUT_KEY_DOWN && kind != INPUT_KEY_UP)) ++*strayEvents;
    };
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        // The loader sets the pace: after its 30 loads it ends the other two loops.
        for (int i = 0; i < 30; ++i) load();
        stop = true;
    });
    std::thread offers([&] {
        // Covers keys 1..105, alternating press and release. As 105 is odd, a key pressed in one
        // round is released in the next.
        for (int i = 0; !stop.load(); ++i) keyDefinitionOffer(1 + i % 105, i % 2 == 0);
    });
    while (!stop.load()) keyDefinitionPlaybackStep();
    loader.join();
    offers.join();
    // Cleared once both threads have ended, because the callback points at a counter that is local
    // to this test.
    mglevents.inputEvent = nullptr;
    EXPECT_EQ(stray.load(), 0);
    EXPECT_EQ(keyDefinitionSteps(105).size(), 3u);
}

}  // namespace
