// SessionPeer: DosStartSession with the pipes' ends left open across the start.
#include "session_peer.h"

#include <fcntl.h>
#include <platform/dos.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <cstring>

// A failure returns early with session_ still 0, so callers must check started() before using the
// peer.
SessionPeer::SessionPeer(int width, int height, int depth) {
    int toTest[2], toPeer[2];
    if (pipe(toTest) || pipe(toPeer)) return;
    // The test's own ends are not inherited; the peer's ends are.
    fcntl(toTest[0], F_SETFD, FD_CLOEXEC);
    // If the peer inherited this write end, it would hold its own command pipe open and never see
    // end of file on it.
    fcntl(toPeer[1], F_SETFD, FD_CLOEXEC);
    const std::string program = testing_support::programDirectory() + "/mgl_session_peer";
    const std::string inputs = std::to_string(toTest[1]) + " " + std::to_string(toPeer[0]) + " " +
                               std::to_string(width) + " " + std::to_string(height) + " " +
                               std::to_string(depth);
    STARTDATA start{};
    start.Length = sizeof start;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = program.c_str();
    start.PgmInputs = inputs.c_str();
    start.SessionType = SSF_TYPE_FULLSCREEN;
    ULONG session = 0;
    PID pid = 0;
    const APIRET rc = DosStartSession(&start, &session, &pid);
    // The peer has its copies by now. Keeping this write end open here would stop readLine from
    // ever seeing the end of the peer's output.
    close(toTest[1]);
    close(toPeer[0]);
    out_ = toTest[0];
    in_ = toPeer[1];
    if (rc != NO_ERROR) return;
    session_ = session;
    pid_ = static_cast<pid_t>(pid);
}

SessionPeer::~SessionPeer() {
    finish();
    if (out_ >= 0) close(out_);
}

// The limit covers the whole call, however many reads it takes. Bytes after the first newline stay
// in buffered_ for the next call, as does an unfinished line on a timeout.
std::string SessionPeer::readLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
        char chunk[512];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return "";
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

void SessionPeer::send(const std::string& line) {
    const std::string text = line + "\n";
    if (in_ >= 0) (void)!write(in_, text.data(), text.size());
}

// Works once: it resets pid_, so a later call, such as the destructor's after a test called it,
// returns -1 and does nothing.
int SessionPeer::finish() {
    if (pid_ < 0) return -1;
    send("exit");
    if (in_ >= 0) close(in_);
    in_ = -1;
    // The platform's process monitor reaps the peer, so its end is seen on the pipe: "bye" and
    // then the end of the output.
    bool clean = false;
    // Leftover lines are read and discarded; only the last one counts, so "suspend" reports before
    // "bye" do no harm.
    for (std::string line = readLine(); !line.empty(); line = readLine()) clean = line == "bye";
    // Signal 0 only asks whether the process exists; a peer that never said "bye" is killed so it
    // cannot outlive the test.
    if (kill(pid_, 0) == 0 && !clean) kill(pid_, SIGKILL);
    (void)waitpid(pid_, nullptr, WNOHANG);
    pid_ = -1;
    return clean ? 0 : -1;
}
