// The tree installed with DESTDIR into a prefix of its own, as a packager does, and two games
// built outside the tree against the installed files, each through the CMake package and through
// pkg-config: a small one in C++, and the C sample brisvel, built as plain C11 with every
// warning an error. Each build runs headless on a machine of its own and must show its frame in
// the window and, through the installed server, in full screen, come back to the window and end
// with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "brisvel_picture.h"
#include "tindrel_run.h"

namespace {

using namespace tindreltest;
namespace fs = std::filesystem;

const Rgb kGreen{0, 192, 0};  // the C++ client's upper half
const Rgb kBlue{0, 0, 192};   // its lower half
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint8_t kEsc = 1;     // PM scan code
constexpr uint8_t kSpace = 57;  // PM scan code

// The top-left corner of the C++ client's 320 x 200 frame in the image, or false.
bool findClientFrame(const Image& image, int* cornerX, int* cornerY) {
    for (int y = 0; y + kHeight <= image.height; ++y)
        for (int x = 0; x + kWidth <= image.width; ++x)
            if (image.at(x, y) == kGreen && image.at(x + kWidth - 1, y) == kGreen &&
                image.at(x, y + kHeight / 2 - 1) == kGreen &&
                image.at(x, y + kHeight / 2) == kBlue &&
                image.at(x + kWidth - 1, y + kHeight - 1) == kBlue &&
                (y + kHeight == image.height || image.at(x, y + kHeight) != kBlue)) {
                *cornerX = x;
                *cornerY = y;
                return true;
            }
    return false;
}

// A game as the tests see it: its window's title, the full-screen mode it gets, the key that
// switches, the key that captures (0: none), and how its frame is found on the screen.
struct Game {
    const char* title;
    const char* mode;    // as `platformctl sessions` shows it
    uint8_t switchKey;   // PM scan code
    uint8_t captureKey;  // PM scan code
    bool (*findFrame)(const Image&, int*, int*);
};
const Game kClient{"Zentravo Install Check", "320x200x32", kSpace, 0, findClientFrame};
const Game kBrisvel{"Brisvel", "320x200x8", brisveltest::kF, brisveltest::kC,
                    brisveltest::findFrame};

// `sh -c` quoting for a path.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

class Installed : public ::testing::Test {
  protected:
    // One install for the suite: into <folder>/stage, prefix /opt/zentravo.
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("zentravo-install-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        root = folder / "stage/opt/zentravo";
        installStatus = 0;
        installOutput = runCommand("env DESTDIR=" + quoted(folder / "stage") + " cmake --install " +
                                       quoted(ZENTRAVO_BUILD_DIR) + " --prefix /opt/zentravo 2>&1",
                                   &installStatus, std::chrono::seconds(120));
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    void SetUp() override { ASSERT_EQ(installStatus, 0) << installOutput; }

    // Configures and builds the project in source against the installed package, with more
    // cmake arguments; false (and the output as a failure) when that fails.
    static bool buildWithCMake(const fs::path& source, const fs::path& build,
                               const std::vector<std::string>& arguments) {
        std::string configure = "cmake -S " + quoted(source) + " -B " + quoted(build) +
                                " -G Ninja -DCMAKE_PREFIX_PATH=" + quoted(root);
        for (const std::string& argument : arguments) configure += " \"" + argument + "\"";
        int status = -1;
        const std::string out =
            runCommand(configure + " 2>&1 && cmake --build " + quoted(build) + " 2>&1", &status,
                       std::chrono::seconds(240));
        if (status != 0) ADD_FAILURE() << out;
        return status == 0;
    }

    // Compiles and links one source file into program with the compiler command and what
    // pkg-config gives for the installed package; false (and the output as a failure) when
    // that fails.
    static bool buildWithPkgConfig(const std::string& compiler, const fs::path& source,
                                   const fs::path& program) {
        const std::string pkgConfig =
            "env PKG_CONFIG_PATH=" + quoted(root / ZENTRAVO_LIBDIR / "pkgconfig") + " pkg-config ";
        int status = -1;
        const std::string version = runCommand(pkgConfig + "--modversion zentravo 2>&1", &status);
        EXPECT_EQ(version, ZENTRAVO_VERSION "\n");
        const std::string out = runCommand(
            compiler + " " + quoted(source) + " -o " + quoted(program) + " $(" + pkgConfig +
                "--cflags --libs zentravo) -Wl,-rpath," + quoted(root / ZENTRAVO_LIBDIR) + " 2>&1",
            &status, std::chrono::seconds(240));
        if (status != 0) ADD_FAILURE() << out;
        return status == 0;
    }

    // A brisvel built outside the tree names the installed package's version.
    static void expectBrisvelVersion(const fs::path& program) {
        int status = -1;
        const std::string out = runCommand(quoted(program) + " --version 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "brisvel (Zentravo) " ZENTRAVO_VERSION "\n");
    }

    // Runs the game on a machine of its own until Esc ends it: its frame in the window (and
    // on the clipboard, for a game that captures), in full screen through the installed server,
    // and back in the window.
    void showsItsFrame(const Game& game, const fs::path& client, const std::string& way) {
        const fs::path runFolder = folder / ("run-" + way);
        fs::create_directories(runFolder);
        TindrelRun run("install-" + way + "-" + std::to_string(getpid()), runFolder, "none",
                       client.string());
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForWindow(game.title).empty()) << "the window never appeared";
        expectFrameOnScreen(run, game, runFolder / "window.png");

        // A capture puts the frame on the machine's clipboard, with the success alarm.
        int status = -1;
        if (game.captureKey) {
            const int before = run.alarms("warning");
            run.ctl("key " + std::to_string(game.captureKey), &status);
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(run.waitForAlarms("warning", before)) << "no capture";
            const fs::path clip = runFolder / "clipboard.png";
            run.ctl("clipboard " + clip.string(), &status);
            EXPECT_EQ(status, 0);
            int x = -1, y = -1;
            EXPECT_TRUE(game.findFrame(readPng(clip.string()), &x, &y)) << "not the frame";
        }

        // Full screen: the library starts the server from the installed tree.
        run.ctl("key " + std::to_string(game.switchKey), &status);
        EXPECT_EQ(status, 0);
        const std::string server = (root / ZENTRAVO_SERVER_DIR / "kavrith").string();
        const std::string fullScreen = std::string("full-screen=") + game.mode + " " + server;
        std::string sessions;
        for (auto end = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < end &&
             sessions.find(fullScreen) == std::string::npos;
             std::this_thread::sleep_for(100ms))
            sessions = run.ctl("sessions");
        ASSERT_NE(sessions.find("*"), std::string::npos) << sessions;
        ASSERT_NE(sessions.find(fullScreen), std::string::npos) << sessions;
        expectFrameOnScreen(run, game, runFolder / "fullscreen.png");

        run.ctl("key " + std::to_string(game.switchKey), &status);
        EXPECT_EQ(status, 0);
        expectFrameOnScreen(run, game, runFolder / "back.png", true);
        // Esc ends the client, and with it the desktop's host: a delivered key is a success.
        const std::string ended = run.ctl("key " + std::to_string(kEsc), &status);
        EXPECT_EQ(status, 0) << ended;
        EXPECT_EQ(run.waitForExit(), 0);
    }

    // The frame appears on the screen in front within the limit (on the desktop, not a mode,
    // when onDesktop is set).
    static void expectFrameOnScreen(TindrelRun& run, const Game& game, const fs::path& shot,
                                    bool onDesktop = false) {
        int x = -1, y = -1;
        for (auto end = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
            if (!run.ctl("screenshot " + shot.string()).empty()) continue;
            const Image image = readPng(shot.string());
            if ((!onDesktop || image.width > kWidth) && game.findFrame(image, &x, &y)) return;
        }
        ADD_FAILURE() << "the game's frame never showed in " << shot;
    }

    static fs::path folder;
    static fs::path root;
    static int installStatus;
    static std::string installOutput;
};
fs::path Installed::folder;
fs::path Installed::root;
int Installed::installStatus = 0;
std::string Installed::installOutput;

TEST_F(Installed, PutsEachFileWhereItBelongs) {
    // The libraries by soname, with the development link beside them.
    for (const char* library : {"libzentravo", "libplatform"}) {
        const fs::path link = root / ZENTRAVO_LIBDIR / (std::string(library) + ".so");
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        const std::string soname = runCommand("objdump -p " + quoted(link) + " 2>&1");
        EXPECT_NE(soname.find(std::string("SONAME               ") + library + ".so.0"),
                  std::string::npos)
            << soname;
        EXPECT_TRUE(
            fs::exists(root / ZENTRAVO_LIBDIR / (std::string(library) + ".so." ZENTRAVO_VERSION)));
    }
    for (const char* file :
         {ZENTRAVO_INCLUDEDIR "/zentravo.h", ZENTRAVO_INCLUDEDIR "/zentravo/platform/pm.h",
          ZENTRAVO_LIBDIR "/cmake/Zentravo/ZentravoConfig.cmake",
          ZENTRAVO_LIBDIR "/pkgconfig/zentravo.pc"})
        EXPECT_TRUE(fs::exists(root / file)) << file;
    // Each program runs from where it was installed (it finds the libraries by itself).
    struct Program {
        const char* path;
        const char* name;
    };
    for (const Program& p : {Program{ZENTRAVO_BINDIR "/platformctl", "platformctl"},
                             Program{ZENTRAVO_BINDIR "/tindrel", "tindrel"},
                             Program{ZENTRAVO_BINDIR "/brisvel", "brisvel"},
                             Program{ZENTRAVO_SERVER_DIR "/kavrith", "kavrith"}}) {
        int status = -1;
        const std::string out = runCommand(quoted(root / p.path) + " --version 2>&1", &status);
        EXPECT_EQ(status, 0) << p.path;
        EXPECT_EQ(out, std::string(p.name) + " (Zentravo) " ZENTRAVO_VERSION "\n") << p.path;
    }
}

// The installed server never reads the setting that makes the test build stop or kill itself:
// its name is nowhere in the file, while it is in the test build's (which shows the search finds
// it where it is).
TEST_F(Installed, TheServerHasNoFaultHook) {
    const auto holdsSetting = [](const fs::path& program) {
        std::ifstream in(program, std::ios::binary);
        EXPECT_TRUE(in) << program;
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return bytes.find("KAVRITH_TEST_FAULT") != std::string::npos;
    };
    EXPECT_FALSE(holdsSetting(root / ZENTRAVO_SERVER_DIR / "kavrith"));
    EXPECT_TRUE(holdsSetting(ZENTRAVO_FAULT_SERVER));
}

TEST_F(Installed, AGameBuiltWithTheCMakePackageShowsItsFrame) {
    const fs::path build = folder / "client-cmake";
    ASSERT_TRUE(
        buildWithCMake(ZENTRAVO_CLIENT_DIR, build, {"-DCMAKE_CXX_FLAGS=" ZENTRAVO_CLIENT_FLAGS}));
    showsItsFrame(kClient, build / "client", "cmake");
}

TEST_F(Installed, AGameBuiltWithPkgConfigShowsItsFrame) {
    const fs::path client = folder / "client-pkg-config";
    ASSERT_TRUE(buildWithPkgConfig(ZENTRAVO_CXX " -std=c++20 " ZENTRAVO_CLIENT_FLAGS,
                                   fs::path(ZENTRAVO_CLIENT_DIR) / "client.cpp", client));
    showsItsFrame(kClient, client, "pkg-config");
}

// The C sample, as a game in C is built: plain C11 (no GNU extensions), every warning an error.
TEST_F(Installed, TheCSampleBuiltWithTheCMakePackagePlaysInBothModes) {
    const fs::path build = folder / "brisvel-cmake";
    ASSERT_TRUE(buildWithCMake(
        ZENTRAVO_BRISVEL_PROJECT, build,
        {"-DBRISVEL_SOURCE=" ZENTRAVO_BRISVEL_SOURCE, "-DCMAKE_C_FLAGS=" ZENTRAVO_CLIENT_FLAGS}));
    expectBrisvelVersion(build / "brisvel");
    showsItsFrame(kBrisvel, build / "brisvel", "brisvel-cmake");
}

TEST_F(Installed, TheCSampleBuiltWithPkgConfigPlaysInBothModes) {
    const fs::path brisvel = folder / "brisvel-pkg-config";
    ASSERT_TRUE(buildWithPkgConfig(ZENTRAVO_CC " -std=c11 -Wall -Wextra -Wpedantic -Werror "
                                               "'-DZENTRAVO_VERSION=\"" ZENTRAVO_VERSION
                                               "\"' " ZENTRAVO_CLIENT_FLAGS,
                                   ZENTRAVO_BRISVEL_SOURCE, brisvel));
    expectBrisvelVersion(brisvel);
    showsItsFrame(kBrisvel, brisvel, "brisvel-pkg-config");
}

}  // namespace
