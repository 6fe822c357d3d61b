// The tree installed with DESTDIR into a prefix of its own, as a packager does, and a small game
// built outside the tree against the installed files, through the CMake package and through
// pkg-config. Each build runs headless on a machine of its own and must show its frame in the
// window and, through the installed server, in full screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tindrel_run.h"

namespace {

using namespace tindreltest;
namespace fs = std::filesystem;

const Rgb kGreen{0, 192, 0};  // the client's upper half
const Rgb kBlue{0, 0, 192};   // its lower half
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint8_t kEsc = 1;     // PM scan code
constexpr uint8_t kSpace = 57;  // PM scan code

// The top-left corner of the client's 320 x 200 frame in the image, or false.
bool findFrame(const Image& image, int* cornerX, int* cornerY) {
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

    // Ends the sessions the client started (its server) when a test leaves early, so that no
    // server outlives the test.
    struct SessionsEnder {
        TindrelRun& run;
        ~SessionsEnder() {
            std::istringstream lines(run.ctl("sessions"));
            for (std::string line; std::getline(lines, line);) {
                if (line.find(" running ") == std::string::npos) continue;
                const auto at = line.find(" pid=");
                const int pid = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 5);
                if (pid > 0) kill(pid, SIGKILL);
            }
        }
    };

    // Runs the client on a machine of its own until Esc ends it: its frame in the window, in
    // full screen through the installed server, and back in the window.
    void showsItsFrame(const fs::path& client, const std::string& way) {
        const fs::path runFolder = folder / ("run-" + way);
        fs::create_directories(runFolder);
        TindrelRun run("install-" + way + "-" + std::to_string(getpid()), runFolder, "none",
                       client.string());
        ASSERT_TRUE(run.started());
        SessionsEnder ender{run};
        ASSERT_FALSE(run.waitForWindow("Zentravo Install Check").empty())
            << "the window never appeared";
        expectFrameOnScreen(run, runFolder / "window.png");

        // Full screen: the library starts the server from the installed tree.
        int status = -1;
        run.ctl("key " + std::to_string(kSpace), &status);
        EXPECT_EQ(status, 0);
        const std::string server = (root / ZENTRAVO_SERVER_DIR / "kavrith").string();
        std::string sessions;
        for (auto end = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < end &&
             sessions.find("full-screen=320x200x32 " + server) == std::string::npos;
             std::this_thread::sleep_for(100ms))
            sessions = run.ctl("sessions");
        ASSERT_NE(sessions.find("*"), std::string::npos) << sessions;
        ASSERT_NE(sessions.find("full-screen=320x200x32 " + server), std::string::npos) << sessions;
        expectFrameOnScreen(run, runFolder / "fullscreen.png");

        run.ctl("key " + std::to_string(kSpace), &status);
        EXPECT_EQ(status, 0);
        // Esc ends the client, and with it the desktop's host: a delivered key is a success.
        const std::string ended = run.ctl("key " + std::to_string(kEsc), &status);
        EXPECT_EQ(status, 0) << ended;
        EXPECT_EQ(run.waitForExit(), 0);
    }

    // The frame appears on the screen in front within the limit.
    static void expectFrameOnScreen(TindrelRun& run, const fs::path& shot) {
        int x = -1, y = -1;
        for (auto end = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
            if (run.ctl("screenshot " + shot.string()).empty() &&
                findFrame(readPng(shot.string()), &x, &y))
                return;
        }
        ADD_FAILURE() << "the client's frame never showed in " << shot;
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
                             Program{ZENTRAVO_SERVER_DIR "/kavrith", "kavrith"}}) {
        int status = -1;
        const std::string out = runCommand(quoted(root / p.path) + " --version 2>&1", &status);
        EXPECT_EQ(status, 0) << p.path;
        EXPECT_EQ(out, std::string(p.name) + " (Zentravo) " ZENTRAVO_VERSION "\n") << p.path;
    }
}

TEST_F(Installed, AGameBuiltWithTheCMakePackageShowsItsFrame) {
    const fs::path build = folder / "client-cmake";
    int status = -1;
    const std::string out =
        runCommand("cmake -S " + quoted(ZENTRAVO_CLIENT_DIR) + " -B " + quoted(build) +
                       " -G Ninja -DCMAKE_PREFIX_PATH=" + quoted(root) +
                       " \"-DCMAKE_CXX_FLAGS=" ZENTRAVO_CLIENT_FLAGS "\" 2>&1 && cmake --build " +
                       quoted(build) + " 2>&1",
                   &status, std::chrono::seconds(240));
    ASSERT_EQ(status, 0) << out;
    showsItsFrame(build / "client", "cmake");
}

TEST_F(Installed, AGameBuiltWithPkgConfigShowsItsFrame) {
    const fs::path client = folder / "client-pkg-config";
    const std::string pkgConfig =
        "env PKG_CONFIG_PATH=" + quoted(root / ZENTRAVO_LIBDIR / "pkgconfig") + " pkg-config ";
    int status = -1;
    const std::string version = runCommand(pkgConfig + "--modversion zentravo 2>&1", &status);
    ASSERT_EQ(status, 0) << version;
    EXPECT_EQ(version, ZENTRAVO_VERSION "\n");
    const std::string out = runCommand(ZENTRAVO_CXX " -std=c++20 " ZENTRAVO_CLIENT_FLAGS " " +
                                           quoted(fs::path(ZENTRAVO_CLIENT_DIR) / "client.cpp") +
                                           " -o " + quoted(client) + " $(" + pkgConfig +
                                           "--cflags --libs zentravo) -Wl,-rpath," +
                                           quoted(root / ZENTRAVO_LIBDIR) + " 2>&1",
                                       &status, std::chrono::seconds(240));
    ASSERT_EQ(status, 0) << out;
    showsItsFrame(client, "pkg-config");
}

}  // namespace
