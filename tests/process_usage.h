// What a process and its machine hold, measured before and after a long run: resident memory,
// open file descriptors, threads by id, and the machine's live shared objects. Also the scaling
// of the long runs' sizes by ZENTRAVO_LOAD_PERCENT.
#pragma once

#include <gtest/gtest.h>
#include <platform/machine.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace process_usage {

// A full-size run's count scaled by ZENTRAVO_LOAD_PERCENT (1 to 100, default 100), at least 1.
inline int scaled(int fullSize) {
    const char* text = std::getenv("ZENTRAVO_LOAD_PERCENT");
    const int percent = text ? std::clamp(std::atoi(text), 1, 100) : 100;
    return std::max(1, fullSize * percent / 100);
}

// This process's threads by id. Compared as sets: a thread of an earlier step may still be on
// its way out when the count is taken, and only threads that were not there before count as left.
inline std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// Threads in now that were not in before.
inline std::string newThreads(const std::set<std::string>& before) {
    std::string added;
    for (const auto& id : threadIds())
        if (!before.count(id)) added += id + " ";
    return added;
}

// Resident memory growth allowed over a run: the allocator keeps freed pages and caches may
// grow once; a leak of a few hundred bytes per step over thousands of steps exceeds it.
constexpr long kRssSlackKb = 4096;

struct Usage {
    long rssKb = 0;
    size_t fds = 0;
    platform::ObjectCounts objects;
    std::set<std::string> threads;
};

inline long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

inline Usage measure() {
    return {residentKb(), openDescriptors(), platform::machineObjectCounts(), threadIds()};
}

inline std::string describe(const Usage& u) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "rss %ld KiB, fds %zu, blocks %lu (%lu arena units), event sems %lu, mutex "
                  "sems %lu, queues %lu, threads %zu",
                  u.rssKb, u.fds, static_cast<unsigned long>(u.objects.blocks),
                  static_cast<unsigned long>(u.objects.arenaUnits),
                  static_cast<unsigned long>(u.objects.eventSems),
                  static_cast<unsigned long>(u.objects.mutexSems),
                  static_cast<unsigned long>(u.objects.queues), u.threads.size());
    return text;
}

// Checks the process and the machine against what they held before the run: the objects, the
// descriptors and the threads settle once the run's last steps have ended (a thread may still be
// on its way out, within `settle`), the resident memory stays within the slack. Prints both
// measures.
inline void expectNothingGrew(const char* run, int steps, const Usage& before,
                              const std::function<bool(const std::function<bool()>&)>& settle) {
    Usage after;
    const bool settled = settle([&] {
        after = measure();
        return after.objects == before.objects && after.fds <= before.fds &&
               newThreads(before.threads).empty();
    });
    std::printf("%s, %d steps\n  before: %s\n  after:  %s\n", run, steps, describe(before).c_str(),
                describe(after).c_str());
    EXPECT_TRUE(settled) << "threads left: " << newThreads(before.threads);
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_LE(after.fds, before.fds);
    EXPECT_LE(after.rssKb, before.rssKb + kRssSlackKb);
}

}  // namespace process_usage
