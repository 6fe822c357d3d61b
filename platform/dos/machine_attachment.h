// This process's attachment to its machine, shared by the files of platform/dos that attach,
// watch the other processes and reap them. Internal to platform/dos.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "internal/machine.h"

namespace platform {

struct Attachment {
    MachineSegment* segment = nullptr;
    int slot = -1;
    int segmentFd = -1;
    int arenaFd = -1;
    std::string name;
    std::string segmentPath;
    std::string arenaPath;
    uint64_t hash = 0;
    int doorbell = -1;
    std::thread monitor;
    std::mutex childrenLock;
    std::set<uint32_t> children;
};

// The one attachment of this process (it lives until the process ends).
Attachment& attachment();

// Sixteen hex digits of a value, for object names.
std::string hex(uint64_t v);
// Start time of a live process (clock ticks since boot), 0 if it is gone or a zombie.
uint64_t processStartTime(uint32_t pid);
// The state letter of a process in /proc (R, S, T, Z, ...), 0 when there is no such process.
char processState(uint32_t pid);
// The process a thread belongs to, 0 when there is no such thread.
uint32_t processOfThread(uint32_t tid);
// True while the process recorded in the slot is the one still running.
bool slotAlive(const ProcessSlot& p);
// Cleans the slot of a process that has gone; the machine lock is held.
void dropSlot(MachineSegment& m, int slot, bool died);

// The name of the datagram socket that wakes the monitor of the process in a slot.
std::string doorbellName(uint64_t hash, int slot, uint32_t pid);
// The abstract-namespace address of a doorbell.
sockaddr_un abstractAddress(const std::string& name, socklen_t& length);
// Rings a process's doorbell with a short message ("join", "child", "quit").
void ring(uint64_t hash, int slot, uint32_t pid, const char* message);

// The process-death monitor's thread body (process_monitor.cpp).
void monitorMain();

}  // namespace platform
