// The profile functions over real files: values, names, removal, damage, a full disk and
// several writers at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <platform/prf.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <testing/own_machine.h>
#include <testing/read_only_folder.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A namespace-scope initialiser, so the call is made before main and thus before any test opens a
// profile.
const std::string machineChosen = testing_support::useOwnMachine("prf-api");

using Bytes = std::vector<uint8_t>;

// Binary mode keeps the bytes exact for comparisons. A file that cannot be opened gives an empty
// string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream is destroyed at the end of the statement, so the
// text is flushed and the file closed on return.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a fresh folder of its own, so that counting its entries shows whether a
// temporary file was left behind.
class Profiles : public ::testing::Test {
  protected:
    fs::path folder;
    fs::path file;

    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, which is why it needs a writable
        // string and why pattern afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "prf-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Only the path is set; the file does not exist until a test writes something.
        file = folder / "TEST.INI";
    }
    void TearDown() override { fs::remove_all(folder); }

    HINI open(const fs::path& path) { return PrfOpenProfile(1, path.c_str()); }

    static bool put(HINI hini, const char* app, const char* key, const Bytes& value) {
        static uint8_t none = 0;  // an empty value still needs a buffer; null data removes
        // The data() of an empty vector may be null, which would turn storing an empty value into
        // a removal.
        return PrfWriteProfileData(hini, app, key,
                                   value.empty() ? &none : const_cast<uint8_t*>(value.data()),
                                   static_cast<ULONG>(value.size()));
    }

    // The value, or nullopt-like empty optional via found=false.
    static Bytes get(HINI hini, const char* app, const char* key, bool& found) {
        // An arbitrary non-zero start value, so the check below proves that a failed query sets
        // the size to 0.
        ULONG size = 12345;
        found = PrfQueryProfileSize(hini, app, key, &size);
        if (!found) {
            EXPECT_EQ(size, 0u);
            return {};
        }
        // The size query comes first, and the data query must then fill exactly that many bytes.
        // With a null key the same two calls fetch a list of names.
        Bytes value(size);
        ULONG length = size;
        EXPECT_TRUE(PrfQueryProfileData(hini, app, key, value.data(), &length));
        EXPECT_EQ(length, size);
        return value;
    }

    // Splits a name list: each name ends in a zero byte and one more zero byte closes the list. A
    // null app lists the applications, otherwise the keys of app are listed.
    static std::vector<std::string> names(HINI hini, const char* app) {
        Bytes list = [&] {
            bool found;
            return get(hini, app, nullptr, found);
        }();
        std::vector<std::string> out;
        EXPECT_FALSE(list.empty());
        EXPECT_EQ(list.back(), 0);
        // The bound leaves out the closing zero. For "A", 0, "BC", 0, 0 the size is 6 and i goes
        // 0, 2, 5, where 5 + 1 < 6 ends the loop. A list of one zero byte gives no names.
        for (size_t i = 0; i + 1 < list.size();) {
            std::string name(reinterpret_cast<const char*>(&list[i]));
            out.push_back(name);
            i += name.size() + 1;
        }
        return out;
    }

    // Counts every entry in the folder, so a leftover temporary file raises the number.
    size_t filesInFolder() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
    }
};

TEST_F(Profiles, ValuesSurviveReopening) {
    Bytes every;
    // Runs from 255 down to 0, so each byte value occurs once, zero included; a value treated as a
    // C string would be cut short.
    for (int i = 0; i < 256; ++i) every.push_back(static_cast<uint8_t>(255 - i));
    HINI hini = open(file);
    ASSERT_NE(hini, 0u);
    // Starts as true so that the expectation after the query shows that the query really cleared
    // it.
    bool found = true;
    get(hini, "Keyboard settings", "Customizations", found);
    EXPECT_FALSE(found);
    EXPECT_EQ(PrfQueryLastError(), ERROR_PROFILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(file));  // nothing is created until something is written

    ASSERT_TRUE(put(hini, "Keyboard settings", "Customizations", {0x1e, 2, 0, 0x1e, 1, 0x1e}));
    ASSERT_TRUE(put(hini, "Keyboard settings", "Other", every));
    ASSERT_TRUE(put(hini, "Second app", "Customizations", {}));
    ASSERT_TRUE(put(hini, "Keyboard settings", "Customizations", {9}));  // replaces
    // Closing and opening again makes the checks below depend on the file, not on what the first
    // handle remembered.
    EXPECT_TRUE(PrfCloseProfile(hini));

    hini = open(file);
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(get(hini, "Keyboard settings", "Customizations", found), Bytes{9});
    EXPECT_EQ(get(hini, "Keyboard settings", "Other", found), every);
    EXPECT_EQ(get(hini, "Second app", "Customizations", found), Bytes{});
    // An empty value and a missing key both come back as no bytes; only found tells them apart.
    EXPECT_TRUE(found);
    // The names are expected in sorted order, which is the order of the maps in Contents.
    EXPECT_EQ(names(hini, nullptr), (std::vector<std::string>{"Keyboard settings", "Second app"}));
    EXPECT_EQ(names(hini, "Keyboard settings"),
              (std::vector<std::string>{"Customizations", "Other"}));
    EXPECT_TRUE(PrfCloseProfile(hini));
    // The single byte 9 is written with two digits, and the earlier longer value of the same key
    // is gone.
    EXPECT_NE(readFile(file).find("Customizations = 09\n"), std::string::npos);
    EXPECT_EQ(filesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(Profiles, RemovingKeysAndApplications) {
    HINI hini = open(file);
    ASSERT_TRUE(put(hini, "A", "x", {1}));
    ASSERT_TRUE(put(hini, "A", "y", {2}));
    ASSERT_TRUE(put(hini, "B", "z", {3}));
    // Left unset because get assigns it on every call before it is read.
    bool found;

    EXPECT_TRUE(PrfWriteProfileData(hini, "A", "x", nullptr, 0));
    get(hini, "A", "x", found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(PrfWriteProfileData(hini, "A", "x", nullptr, 0));  // already gone: fine
    EXPECT_TRUE(PrfWriteProfileData(hini, "A", "y", nullptr, 0));  // last key: app goes too
    EXPECT_EQ(names(hini, nullptr), std::vector<std::string>{"B"});
    EXPECT_TRUE(PrfWriteProfileData(hini, "B", nullptr, nullptr, 0));
    // With no applications left the query still succeeds and returns just the closing zero byte,
    // which names turns into an empty vector.
    EXPECT_EQ(names(hini, nullptr), std::vector<std::string>{});
    EXPECT_TRUE(PrfCloseProfile(hini));

    // The removals must be in the file as well, not only in the first handle.
    hini = open(file);
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(names(hini, nullptr), std::vector<std::string>{});
    EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(Profiles, SmallBufferGetsThePrefixAndAnError) {
    HINI hini = open(file);
    ASSERT_TRUE(put(hini, "A", "k", {1, 2, 3, 4}));
    uint8_t buffer[4] = {};
    // One less than the stored four bytes and than the buffer itself, so the fourth buffer byte
    // shows whether the call wrote past the length it was given.
    ULONG length = 3;
    EXPECT_FALSE(PrfQueryProfileData(hini, "A", "k", buffer, &length));
    EXPECT_EQ(PrfQueryLastError(), ERROR_BUFFER_OVERFLOW);
    // On overflow length tells how many bytes were copied, 3, and not the 4 that would be needed.
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 0}));
    PrfCloseProfile(hini);
}

TEST_F(Profiles, BadArgumentsAndHandles) {
    HINI hini = open(file);
    ASSERT_NE(hini, 0u);
    uint8_t byte = 0;
    ULONG size = 0;
    struct Call {
        const char* what;
        BOOL ok;
        APIRET error;
    };
    // The calls run while the array is being built, all on the open handle except the one with
    // hini + 77. The "too long" entry passes a one-byte buffer, so the length must be refused
    // before the data is read.
    const Call calls[] = {
        {"no application", PrfWriteProfileData(hini, nullptr, "k", &byte, 1),
         ERROR_INVALID_PARAMETER},
        {"empty key", PrfWriteProfileData(hini, "A", "", &byte, 1), ERROR_INVALID_PARAMETER},
        {"data without key", PrfWriteProfileData(hini, "A", nullptr, &byte, 1),
         ERROR_INVALID_PARAMETER},
        {"too long", PrfWriteProfileData(hini, "A", "k", &byte, PRF_MAX_VALUE + 1),
         ERROR_INVALID_PARAMETER},
        {"no size", PrfQueryProfileSize(hini, "A", "k", nullptr), ERROR_INVALID_PARAMETER},
        {"bad handle", PrfQueryProfileSize(hini + 77, "A", "k", &size), ERROR_INVALID_HANDLE},
    };
    for (const Call& call : calls) EXPECT_FALSE(call.ok) << call.what;
    EXPECT_TRUE(PrfCloseProfile(hini));
    // The first close ends the handle, so a second close and a write through it must both fail.
    EXPECT_FALSE(PrfCloseProfile(hini));
    EXPECT_EQ(PrfQueryLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(put(hini, "A", "k", {1}));
    // None of the refused calls may have created the file.
    EXPECT_FALSE(fs::exists(file));

    struct Open {
        const char* name;
        APIRET error;
    };
    // The folder "no" is never created. A missing file alone would be fine, but a missing parent
    // folder is an error at open.
    const std::string missingFolder = (folder / "no" / "such.ini").string();
    // An existing path that is not a regular file; resolveProfilePath answers ERROR_ACCESS_DENIED
    // for it.
    const std::string isFolder = folder.string();
    for (const Open& bad :
         {Open{nullptr, ERROR_INVALID_PARAMETER}, Open{"", ERROR_INVALID_PARAMETER},
          Open{missingFolder.c_str(), ERROR_PATH_NOT_FOUND},
          Open{isFolder.c_str(), ERROR_ACCESS_DENIED}}) {
        EXPECT_EQ(PrfOpenProfile(1, bad.name), 0u) << (bad.name ? bad.name : "null");
        EXPECT_EQ(PrfQueryLastError(), bad.error) << (bad.name ? bad.name : "null");
    }
}

TEST_F(Profiles, RelativeNameStaysWhereItWasOpened) {
    // The current folder belongs to the whole process, so it is remembered and put back before the
    // checks and before TearDown deletes the folder.
    const fs::path before = fs::current_path();
    fs::create_directory(folder / "elsewhere");
    fs::current_path(folder);
    HINI hini = PrfOpenProfile(0, "TEST.INI");
    // Changed between open and write: if the relative name were resolved at the write, the file
    // would appear in "elsewhere".
    fs::current_path(folder / "elsewhere");
    EXPECT_TRUE(put(hini, "A", "k", {1}));
    fs::current_path(before);
    PrfCloseProfile(hini);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "TEST.INI"));
}

TEST_F(Profiles, DamagedFilesAreReportedAndKept) {
    // A fixed seed gives the same garbage in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    HINI hini = open(file);
    ASSERT_TRUE(put(hini, "Keyboard settings", "Customizations", {0x1e, 1, 0, 0x1e}));
    ASSERT_TRUE(put(hini, "Other", "k", {5}));
    PrfCloseProfile(hini);
    const std::string good = readFile(file);

    // In the third text, find + 20 covers the 14 letters of the key, " = " and "1e ". What remains
    // of that line is still a valid one-byte value, so only the missing END line reveals the cut.
    // The second text likewise has nothing but complete lines.
    const std::string damaged[] = {
        good.substr(0, good.size() / 2),                   // cut in the middle
        good.substr(0, good.rfind("END")),                 // cut at a line boundary
        good.substr(0, good.find("Customizations") + 20),  // cut inside a value
        garbage,
        "PROFILE 1\n[A]\nk = 0g\nEND\n",
    };
    for (const std::string& text : damaged) {
        writeFile(file, text);
        EXPECT_EQ(open(file), 0u);
        EXPECT_EQ(PrfQueryLastError(), ERROR_PROFILE_DAMAGED);
        // Compared byte for byte: a refused open must neither repair nor empty the file.
        EXPECT_EQ(readFile(file), text);
    }

    // Damaged after opening: the write refuses rather than replace what it cannot read.
    writeFile(file, good);
    hini = open(file);
    ASSERT_NE(hini, 0u);
    // Changed behind the open handle. updateProfileFile reads the file again before each change,
    // so the damage is met at the write.
    writeFile(file, damaged[0]);
    EXPECT_FALSE(put(hini, "Other", "k", {6}));
    EXPECT_EQ(PrfQueryLastError(), ERROR_PROFILE_DAMAGED);
    EXPECT_EQ(readFile(file), damaged[0]);
    PrfCloseProfile(hini);
}

TEST_F(Profiles, FullDiskKeepsThePreviousContents) {
    HINI hini = open(file);
    ASSERT_TRUE(put(hini, "A", "k", {1, 2, 3}));
    const std::string before = readFile(file);

    // A file-size limit makes every write beyond it fail as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored above because its default action ends the process; ignored, it lets write
    // fail with EFBIG, which writeError turns into ERROR_DISK_FULL.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Each byte takes three characters in the file, so the text is about 300,000 bytes long and
    // far beyond the limit of 4096.
    const Bytes big(100000, 0xAB);
    const bool written = put(hini, "A", "big", big);
    // Read at once and kept, so that the limit can be lifted before the expectations run; their
    // output may itself go to a file.
    const APIRET error = PrfQueryLastError();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, ERROR_DISK_FULL);
    EXPECT_EQ(readFile(file), before);
    // The partly written temporary file must have been removed.
    EXPECT_EQ(filesInFolder(), 1u);
    bool found;
    get(hini, "A", "big", found);
    EXPECT_FALSE(found);  // the handle does not pretend it was stored
    EXPECT_EQ(get(hini, "A", "k", found), (Bytes{1, 2, 3}));
    PrfCloseProfile(hini);
}

TEST_F(Profiles, AReadOnlyFolderKeepsThePreviousContents) {
    HINI hini = open(file);
    ASSERT_TRUE(put(hini, "A", "k", {1, 2, 3}));
    const std::string before = readFile(file);
    {
        // The inner block ends this object's lifetime before the file and its folder are examined
        // below.
        testing_support::ReadOnlyFolder readOnly(folder);
        // The writes below are expected to fail, which means something only if the folder really
        // refuses them.
        if (!readOnly.holds()) GTEST_SKIP() << "this folder cannot be made read-only here";
        uint8_t byte = 9;
        const struct {
            const char* what;
            const char* key;
            PVOID data;
            ULONG length;
        } changes[] = {{"a removal", "k", nullptr, 0}, {"a new value", "new", &byte, 1}};
        for (const auto& change : changes) {
            SCOPED_TRACE(change.what);
            EXPECT_FALSE(PrfWriteProfileData(hini, "A", change.key, change.data, change.length));
            EXPECT_EQ(PrfQueryLastError(), ERROR_ACCESS_DENIED);
        }
    }
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(filesInFolder(), 1u);
    bool found;
    EXPECT_EQ(get(hini, "A", "k", found), (Bytes{1, 2, 3}));  // the removal did not happen
    get(hini, "A", "new", found);
    EXPECT_FALSE(found);
    PrfCloseProfile(hini);
}

TEST_F(Profiles, KeepsTheFilesPermissions) {
    HINI hini = open(file);
    ASSERT_TRUE(put(hini, "A", "k", {1}));
    // Differs from what a new file gets under a common umask: 0666 less 022 is 0644. The second
    // write makes a new file, so the mode lasts only if replaceFile copies it.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(put(hini, "A", "k", {2}));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // st_mode also holds the file type, which the mask removes.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    PrfCloseProfile(hini);
}

// Handles opened before one another, in threads and in other processes, each write their own
// keys: none of them loses another's.
TEST_F(Profiles, SeveralWritersLoseNothing) {
    // Six writers with 20 keys each make 120 writes, and each one reads and replaces the whole
    // file, so a missing lock would soon lose keys.
    constexpr int kProcesses = 3, kThreads = 3, kKeys = 20;
    // Opens a handle of its own in the process or thread that calls it, so no handle is shared
    // between writers.
    auto writeKeys = [this](const std::string& app) {
        HINI hini = open(file);
        bool ok = hini != 0;
        for (int k = 0; k < kKeys; ++k) {
            // put stands before ok so that every key is tried even after a failure; the other
            // order would skip the remaining writes.
            ok = put(hini, app.c_str(), ("key " + std::to_string(k)).c_str(),
                     {static_cast<uint8_t>(k)}) &&
                 ok;
        }
        return PrfCloseProfile(hini) && ok;
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The processes are forked before any thread starts, since a child gets only the calling
        // thread and could inherit a lock held by another.
        pid_t child = fork();
        // _exit leaves without running TearDown, which would delete the shared folder, or flushing
        // copied output buffers. The exit status carries the result to the parent.
        if (child == 0) _exit(writeKeys("process " + std::to_string(p)) ? 0 : 1);
        children.push_back(child);
    }
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and lives until the joins below.
        threads.emplace_back([&, t] {
            if (!writeKeys("thread " + std::to_string(t))) ++failures;
        });
    }
    for (auto& thread : threads) thread.join();
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal also counts as a failure, so a normal exit is checked before
        // its status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failures.load(), 0);

    // A fresh handle reads the final file; the writers' own handles are closed by now.
    HINI hini = open(file);
    ASSERT_NE(hini, 0u);
    EXPECT_EQ(names(hini, nullptr).size(), static_cast<size_t>(kProcesses + kThreads));
    for (const std::string& app : names(hini, nullptr)) {
        // The application count alone would miss single lost keys, so the keys of each application
        // are counted as well.
        EXPECT_EQ(names(hini, app.c_str()).size(), static_cast<size_t>(kKeys)) << app;
    }
    PrfCloseProfile(hini);
    EXPECT_EQ(filesInFolder(), 1u);
}

}  // namespace
