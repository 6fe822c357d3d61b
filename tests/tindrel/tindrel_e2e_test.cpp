// Tindrel on a headless machine of its own, driven through platformctl: the ramp on the screen,
// painting with a button held, a key definition kept in TINDREL.INI across runs, and Esc.
#include <gtest/gtest.h>
#include <platform/prf.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string binDirectory() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

Image readPng(const std::string& file) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return image;
    png.format = PNG_FORMAT_RGBA;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) return Image{};
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return image;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of tindrel on its own machine, in its own folder.
class TindrelRun {
  public:
    TindrelRun(const std::string& machine, const fs::path& folder) : machine_(machine) {
        std::string program = binDirectory() + "/tindrel";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "PLATFORM_", 9) != 0) env.emplace_back(*e);
        env.push_back("PLATFORM_MACHINE=" + machine);
        env.push_back("PLATFORM_DISPLAY=none");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TindrelRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }

    // platformctl on this run's machine: its output, and its exit status in *status.
    std::string ctl(const std::string& arguments, int* status = nullptr) {
        std::string command =
            binDirectory() + "/platformctl --machine " + machine_ + " " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buf[512];
        while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
        int rc = pipe ? pclose(pipe) : -1;
        if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return out;
    }

    // Waits until the window is listed; its line from `platformctl windows`.
    std::string waitForWindow() {
        for (auto end = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
            std::istringstream lines(ctl("windows"));
            for (std::string line; std::getline(lines, line);)
                if (line.find("\"Zentravo Library Test\"") != std::string::npos) return line;
        }
        return "";
    }

    // The exit status once the program ended by itself, -1 if it did not within the limit.
    int waitForExit(std::chrono::seconds limit = 30s) {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

  private:
    std::string machine_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Key A (MGL code 30) is defined as pressing and releasing "1" (MGL code 2): the sample opens
// the key-definition dialog for "1", so playing the definition shows in the debug log.
const std::vector<uint8_t> kDefinitionOfA = {30, 2, 0, 2, 1, 2};

void seedDefinitions(const fs::path& ini) {
    HINI profile = PrfOpenProfile(0, ini.c_str());
    ASSERT_NE(profile, 0u);
    std::vector<uint8_t> value = kDefinitionOfA;
    ASSERT_TRUE(PrfWriteProfileData(profile, "Keyboard settings", "Customizations", value.data(),
                                    static_cast<ULONG>(value.size())));
    PrfCloseProfile(profile);
}

std::vector<uint8_t> storedDefinitions(const fs::path& ini) {
    HINI profile = PrfOpenProfile(0, ini.c_str());
    if (!profile) return {};
    ULONG size = 0;
    std::vector<uint8_t> value;
    if (PrfQueryProfileSize(profile, "Keyboard settings", "Customizations", &size) && size) {
        value.resize(size);
        PrfQueryProfileData(profile, "Keyboard settings", "Customizations", value.data(), &size);
    }
    PrfCloseProfile(profile);
    return value;
}

class Tindrel : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tindrel-e2e-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string machine(const char* run) {
        return "tindrel-e2e-" + std::to_string(getpid()) + "-" + run;
    }
    fs::path folder;
};

TEST_F(Tindrel, ShowsTheRampPaintsAndKeepsItsKeyDefinitions) {
    seedDefinitions(folder / "TINDREL.INI");
    {
        TindrelRun run(machine("first"), folder);
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForWindow().empty()) << "the window never appeared";
        std::this_thread::sleep_for(500ms);  // a few frames

        // The ramp's corners, through the library's own RGB4 -> BGR4 blitter.
        ASSERT_EQ(run.ctl("screenshot " + (folder / "ramp.png").string()), "");
        Image shot = readPng((folder / "ramp.png").string());
        ASSERT_GT(shot.width, 0);
        int cornerX = -1, cornerY = -1;
        for (int y = 0; y + 479 < shot.height && cornerX < 0; ++y)
            for (int x = 0; x + 639 < shot.width; ++x)
                if (shot.at(x, y) == Rgb{0, 0, 255} && shot.at(x + 639, y) == Rgb{0, 0, 0} &&
                    shot.at(x, y + 479) == Rgb{254, 0, 255} &&
                    shot.at(x + 639, y + 479) == Rgb{254, 0, 0}) {
                    cornerX = x;
                    cornerY = y;
                    break;
                }
        ASSERT_GE(cornerX, 0) << "the ramp's four corners were not found on the screen";

        // With the grab on and absolute positions, the frame position is the screen position:
        // desktop (x, 767 - y) is frame (x, y). Hold button 1 along row 67.
        // The program reports the pointer once per frame: each position is held for several
        // frames so that it is reported while the button is down.
        const auto frames = 300ms;
        run.ctl("pointer 100 700");
        std::this_thread::sleep_for(frames);
        run.ctl("button 1 down");
        for (int x = 110; x <= 150; x += 10) {
            std::this_thread::sleep_for(frames);
            run.ctl("pointer " + std::to_string(x) + " 700");
        }
        std::this_thread::sleep_for(frames);
        run.ctl("button 1 up");
        std::this_thread::sleep_for(frames);
        run.ctl("pointer 300 500");  // the dot moves on; the trail stays
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(run.ctl("screenshot " + (folder / "painted.png").string()), "");
        Image painted = readPng((folder / "painted.png").string());
        const Rgb white{255, 255, 255};
        for (int x = 100; x <= 140; x += 10)
            EXPECT_EQ(painted.at(cornerX + x, cornerY + 67), white) << "trail at " << x;
        // Where the button was let go the dot was still the pointer's: it leaves no mark.
        EXPECT_EQ(painted.at(cornerX + 150, cornerY + 67), shot.at(cornerX + 150, cornerY + 67));
        EXPECT_NE(painted.at(cornerX + 105, cornerY + 67), white) << "only visited points";
        EXPECT_EQ(painted.at(cornerX + 300, cornerY + 267), white) << "the pointer's dot";
        EXPECT_EQ(painted.at(cornerX + 20, cornerY + 400), shot.at(cornerX + 20, cornerY + 400));

        run.ctl("key 1");  // Esc
        EXPECT_EQ(run.waitForExit(), 0);
    }
    std::string log = readFile(folder / "kvc_debug.log");
    const std::string ending = "Closing timing semaphores.\nFinished.  Closing debug file.\n";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending) << log;
    EXPECT_NE(log.find("Keyboard customizations saved to INI successfully.\n"), std::string::npos);
    EXPECT_EQ(storedDefinitions(folder / "TINDREL.INI"), kDefinitionOfA);

    // A second run loads the same definition: pressing A plays "1", which opens the dialog.
    {
        TindrelRun run(machine("second"), folder);
        ASSERT_TRUE(run.started());
        ASSERT_FALSE(run.waitForWindow().empty());
        run.ctl("key 30");
        std::this_thread::sleep_for(500ms);
        run.ctl("key 1");
        EXPECT_EQ(run.waitForExit(), 0);
    }
    log = readFile(folder / "kvc_debug.log");
    EXPECT_NE(log.find("Loading keyboard customizations from INI.\n"), std::string::npos);
    EXPECT_NE(log.find("Failed to load dialog resource from DLL.\n"), std::string::npos)
        << "the definition of A did not play:\n"
        << log;
    EXPECT_EQ(storedDefinitions(folder / "TINDREL.INI"), kDefinitionOfA);
}

}  // namespace
