// The control-program services across real processes: queues, semaphores, shared memory,
// sessions and machines, and what happens when a peer dies.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <platform/dos.h>
#include <platform/machine.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <testing/own_machine.h>
#include <testing/program_directory.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "peer_process.h"

namespace {

using namespace std::chrono_literals;

// Every run of this program uses a machine of its own.
const std::string kMachine = testing_support::useOwnMachine("dos-test");

// A name that no other test of this run uses.
std::string unique(const std::string& prefix) {
    // One counter serves all prefixes and is atomic, so two threads never get the same number. The
    // names are unique within this process only; the machine of its own keeps other runs apart.
    static std::atomic<int> counter{0};
    return prefix + std::to_string(counter++);
}

// A named event semaphore that a peer posts when it is ready.
struct ReadySem {
    // The name is declared before the handle and is complete when the constructor's body creates
    // the semaphore. A ReadySem has to be made before its peer starts, because the peer finds it
    // by this name.
    std::string name = unique("\\SEM32\\READY_");
    HEV hev = 0;
    ReadySem() { EXPECT_EQ(DosCreateEventSem(name.c_str(), &hev, 0, FALSE), NO_ERROR); }
    ~ReadySem() { DosCloseEventSem(hev); }
    // The limit of 20 seconds turns a peer that never gets ready into a failed check instead of a
    // hanging run.
    APIRET wait() { return DosWaitEventSem(hev, 20000); }
};

// Runs f on another thread; false if it has not finished within the limit (it then leaks).
template <typename F>
bool finishesWithin(std::chrono::milliseconds limit, F f) {
    // The thread and this function share the task, so it stays alive when the wait gives up first.
    // The future of a packaged_task does not block when destroyed, unlike one from std::async, so
    // a false result really returns at once.
    auto task = std::make_shared<std::packaged_task<void()>>(f);
    auto done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return done.wait_for(limit) == std::future_status::ready;
}

TEST(Queues, ElementsCrossProcessesInOrder) {
    const std::string queueName = unique("\\QUEUES\\ORDER_");
    ReadySem ready;
    // The reader creates the queue and posts the semaphore afterwards. Opening the queue before
    // that post could find no such name.
    PeerProcess reader({"reader", queueName, "5", ready.name}, kMachine);
    ASSERT_EQ(ready.wait(), NO_ERROR);

    HQUEUE queue = 0;
    PID owner = 0;
    ASSERT_EQ(DosOpenQueue(&owner, &queue, queueName.c_str()), NO_ERROR);
    EXPECT_EQ(owner, static_cast<PID>(reader.pid()));
    // Request code, length and address all change with i, so a swapped or repeated element shows.
    // The addresses point at nothing; only their values travel, and they fit the queue's 32-bit
    // data word.
    for (ULONG i = 0; i < 5; ++i)
        ASSERT_EQ(DosWriteQueue(queue, 7 + i, 36 + i,
                                reinterpret_cast<PVOID>(static_cast<uintptr_t>(0x20001000 + i)), 0),
                  NO_ERROR);
    for (ULONG i = 0; i < 5; ++i) {
        // The reader prints code, length, address and sender in decimal. For i = 0 that is "7 36
        // 536875008" followed by this process's id.
        std::string expected = std::to_string(7 + i) + " " + std::to_string(36 + i) + " " +
                               std::to_string(0x20001000 + i) + " " + std::to_string(getpid());
        EXPECT_EQ(reader.readLine(), expected);
    }
    EXPECT_EQ(reader.wait(), 0);
}

TEST(Queues, ResultCodes) {
    const std::string name = unique("\\QUEUES\\CODES_");
    HQUEUE queue = 0;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, name.c_str()), NO_ERROR);
    HQUEUE second = 0;
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, name.c_str()), ERROR_QUE_DUPLICATE);
    // Names are compared without regard to case.
    std::string lower = name;
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, lower.c_str()), ERROR_QUE_DUPLICATE);

    PID owner = 0;
    EXPECT_EQ(DosOpenQueue(&owner, &second, "\\QUEUES\\NOBODY_MADE_THIS"),
              ERROR_QUE_NAME_NOT_EXIST);
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, "NOT_A_QUEUE_NAME"), ERROR_INVALID_NAME);
    // The prefix alone is no name: something has to follow \QUEUES\.
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, "\\QUEUES\\"), ERROR_INVALID_NAME);

    // The data word is 32 bits wide: a 64-bit pointer is refused, not cut short.
    int local = 0;
    // The check runs only when the stack lies above 4 GiB. Below that the address fits into the
    // data word and would rightly be accepted.
    if (reinterpret_cast<uintptr_t>(&local) > 0xFFFFFFFFu) {
        EXPECT_EQ(DosWriteQueue(queue, 1, 4, &local, 0), ERROR_INVALID_PARAMETER);
    }

    REQUESTDATA request{};
    ULONG length = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    EXPECT_EQ(DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0),
              ERROR_QUE_EMPTY);

    EXPECT_EQ(DosCloseQueue(queue), NO_ERROR);
    // After the close both writing and reading report the handle itself as invalid. A read that
    // still answered "empty" would mean that the queue lived on.
    EXPECT_EQ(DosWriteQueue(queue, 1, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0),
              ERROR_QUE_INVALID_HANDLE);
    // The name is free again once its owner closed the queue.
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, name.c_str()), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(queue), NO_ERROR);
}

TEST(Queues, NoWaitReadArrangesAPostOnArrival) {
    const std::string name = unique("\\QUEUES\\ARRIVAL_");
    HQUEUE queue = 0;
    HEV arrived = 0;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, name.c_str()), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &arrived, 0, FALSE), NO_ERROR);

    REQUESTDATA request{};
    ULONG length = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    // This read finds nothing, but it also leaves the semaphore with the queue, to be posted by
    // later writes. The zero wait that follows shows that arranging this is not itself a post.
    ASSERT_EQ(DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, arrived),
              ERROR_QUE_EMPTY);
    EXPECT_EQ(DosWaitEventSem(arrived, 0), ERROR_TIMEOUT);

    PeerProcess writer({"writer", name, "3"}, kMachine);
    // The writer's line and its exit come before the posts are counted, so all three writes are
    // over by then. Counting earlier could see only one or two posts.
    EXPECT_EQ(writer.readLine(), "wrote 3 owner " + std::to_string(getpid()));
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(DosWaitEventSem(arrived, 20000), NO_ERROR);
    ULONG posts = 0;
    EXPECT_EQ(DosResetEventSem(arrived, &posts), NO_ERROR);
    EXPECT_EQ(posts, 3u);  // one post per element written

    for (ULONG i = 0; i < 3; ++i) {
        // The writer has already exited, so the elements and its process id have to outlive it in
        // the queue. The three elements carry 100, 101, 102 as data, 0, 10, 20 as length and
        // 0x1000 to 0x1002 as address.
        ASSERT_EQ(DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, arrived),
                  NO_ERROR);
        EXPECT_EQ(request.ulData, 100 + i);
        EXPECT_EQ(request.pid, static_cast<PID>(writer.pid()));
        EXPECT_EQ(length, 10 * i);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data), 0x1000u + i);
    }
    DosCloseQueue(queue);
    DosCloseEventSem(arrived);
}

TEST(Queues, OnlyTheOwnerReads) {
    const std::string name = unique("\\QUEUES\\OWNED_");
    ReadySem ready;
    PeerProcess ownerProcess({"own-queue", name, ready.name}, kMachine);
    ASSERT_EQ(ready.wait(), NO_ERROR);
    HQUEUE queue = 0;
    PID owner = 0;
    ASSERT_EQ(DosOpenQueue(&owner, &queue, name.c_str()), NO_ERROR);
    REQUESTDATA request{};
    ULONG length = 0;
    PVOID data = nullptr;
    BYTE priority = 0;
    // Opening the queue gives this process a handle for writing; reading through the same handle
    // is refused, even without waiting.
    EXPECT_EQ(DosReadQueue(queue, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0),
              ERROR_QUE_PROC_NOT_OWNED);
    HQUEUE duplicate = 0;
    // The name is taken for the whole machine, not just within the process that owns the queue.
    EXPECT_EQ(DosCreateQueue(&duplicate, QUE_FIFO, name.c_str()), ERROR_QUE_DUPLICATE);
}

TEST(Queues, WriteToAKilledOwnerFailsInsteadOfHanging) {
    const std::string name = unique("\\QUEUES\\KILLED_");
    ReadySem ready;
    PeerProcess ownerProcess({"own-queue", name, ready.name}, kMachine);
    ASSERT_EQ(ready.wait(), NO_ERROR);
    HQUEUE queue = 0;
    PID owner = 0;
    ASSERT_EQ(DosOpenQueue(&owner, &queue, name.c_str()), NO_ERROR);
    // A write that succeeds while the owner lives shows that the later refusal comes from the
    // death and not from a bad handle.
    ASSERT_EQ(DosWriteQueue(queue, 1, 0, nullptr, 0), NO_ERROR);

    ownerProcess.kill9();
    // The wait reports a death by signal as 128 plus its number, 137 for SIGKILL. It also makes
    // sure the owner is gone before the queue is used again.
    ASSERT_EQ(ownerProcess.wait(), 128 + SIGKILL);
    EXPECT_EQ(DosWriteQueue(queue, 2, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosOpenQueue(&owner, &queue, name.c_str()), ERROR_QUE_NAME_NOT_EXIST);
}

TEST(Queues, ANameWhoseOwnerWasKilledIsFreeForTheNextOwnerAtOnce) {
    // The next owner asks before anything else has looked at the dead one's queue, and before
    // this process's watch over its peers may have seen the death; several rounds, so that such
    // a moment comes.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string name = unique("\\QUEUES\\OWNER_KILLED_");
        ReadySem ready;
        PeerProcess ownerProcess({"own-queue", name, ready.name}, kMachine);
        ASSERT_EQ(ready.wait(), NO_ERROR);
        ownerProcess.kill9();
        ASSERT_EQ(ownerProcess.wait(), 128 + SIGKILL);
        HQUEUE queue = 0;
        ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, name.c_str()), NO_ERROR);
        DosCloseQueue(queue);
    }
}

TEST(Semaphores, EventSemaphoreCounts) {
    HEV sem = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &sem, 0, FALSE), NO_ERROR);
    // Starts at a value the semaphore cannot report here, so the zero checked below must have been
    // written by the call.
    ULONG count = 99;
    EXPECT_EQ(DosResetEventSem(sem, &count), ERROR_ALREADY_RESET);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosWaitEventSem(sem, 30), ERROR_TIMEOUT);
    EXPECT_EQ(DosPostEventSem(sem), NO_ERROR);
    // The second post reports that the semaphore was already posted, yet it still counts: the
    // query below sees 2.
    EXPECT_EQ(DosPostEventSem(sem), ERROR_ALREADY_POSTED);
    EXPECT_EQ(DosQueryEventSem(sem, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosWaitEventSem(sem, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(sem, 0), NO_ERROR);  // a wait does not consume the posts
    EXPECT_EQ(DosResetEventSem(sem, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosCloseEventSem(sem), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(sem), ERROR_INVALID_HANDLE);
}

TEST(Semaphores, NamedEventSemaphoreAcrossProcesses) {
    const std::string name = unique("\\SEM32\\POSTED_");
    HEV sem = 0;
    // This peer runs before the semaphore exists, so its open must fail by name and it exits with
    // 1.
    PeerProcess early({"post", name}, kMachine);
    EXPECT_EQ(early.readLine(), "post " + std::to_string(ERROR_SEM_NOT_FOUND));
    EXPECT_EQ(early.wait(), 1);

    ASSERT_EQ(DosCreateEventSem(name.c_str(), &sem, 0, FALSE), NO_ERROR);
    HEV same = 0;
    EXPECT_EQ(DosCreateEventSem(name.c_str(), &same, 0, FALSE), ERROR_DUPLICATE_NAME);
    EXPECT_EQ(DosCreateEventSem("\\PIPE\\WRONG", &same, 0, FALSE), ERROR_INVALID_NAME);

    PeerProcess poster({"post", name}, kMachine);
    EXPECT_EQ(DosWaitEventSem(sem, 20000), NO_ERROR);
    EXPECT_EQ(poster.readLine(), "post 0");
    EXPECT_EQ(poster.wait(), 0);
    ULONG count = 0;
    EXPECT_EQ(DosResetEventSem(sem, &count), NO_ERROR);
    // Exactly one post: the early peer's failed attempt was not kept for the semaphore made later.
    EXPECT_EQ(count, 1u);
    DosCloseEventSem(sem);
}

TEST(Semaphores, UnboundedWaitEndsWhenThePeerThatHadItOpenDies) {
    const std::string name = unique("\\SEM32\\ORPHAN_");
    HEV sem = 0;
    ASSERT_EQ(DosCreateEventSem(name.c_str(), &sem, 0, FALSE), NO_ERROR);
    ReadySem ready;
    // The peer opens the semaphore under test first and then posts the ready one. Killing it
    // earlier would leave no peer that had the semaphore open, and nothing to end the wait.
    PeerProcess peer({"open-sem", name, ready.name}, kMachine);
    ASSERT_EQ(ready.wait(), NO_ERROR);

    std::atomic<APIRET> result{NO_ERROR};
    std::thread waiter([&] { result = DosWaitEventSem(sem, SEM_INDEFINITE_WAIT); });
    std::this_thread::sleep_for(50ms);  // let the waiter block first
    peer.kill9();
    peer.wait();
    // The join itself runs under the limit, so a waiter that sleeps on is reported after 20
    // seconds instead of blocking the test.
    bool ended = finishesWithin(20s, [&] { waiter.join(); });
    ASSERT_TRUE(ended) << "the wait did not end after its peer died";
    EXPECT_EQ(result.load(), ERROR_SEM_OWNER_DIED);
    // A reset starts a new round: the death is no longer news.
    ULONG count = 0;
    DosResetEventSem(sem, &count);
    EXPECT_EQ(DosWaitEventSem(sem, 20), ERROR_TIMEOUT);
    DosCloseEventSem(sem);
}

TEST(Semaphores, MutexOwnershipAndAKilledOwner) {
    const std::string name = unique("\\SEM32\\MUTEX_");
    HMTX mutex = 0;
    ASSERT_EQ(DosCreateMutexSem(name.c_str(), &mutex, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT), NO_ERROR);  // recursive
    std::atomic<APIRET> other{NO_ERROR};
    // Ownership belongs to a thread, not to the process. Another thread's release must be refused,
    // and only then does it ask for the mutex and time out. The single final value ERROR_TIMEOUT
    // therefore proves both steps; a release that worked would leave NO_ERROR.
    std::thread([&] {
        other = DosReleaseMutexSem(mutex);
        if (other == ERROR_NOT_OWNER) other = DosRequestMutexSem(mutex, 20);
    }).join();
    EXPECT_EQ(other.load(), ERROR_TIMEOUT);
    EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
    // Two requests need two releases, and the third finds a mutex that this thread no longer owns.
    EXPECT_EQ(DosReleaseMutexSem(mutex), ERROR_NOT_OWNER);

    ReadySem ready;
    PeerProcess holder({"hold-mutex", name, ready.name}, kMachine);
    ASSERT_EQ(ready.wait(), NO_ERROR);
    // Shows that the peer really holds the mutex, so the result after the kill is due to its
    // death.
    EXPECT_EQ(DosRequestMutexSem(mutex, 20), ERROR_TIMEOUT);
    holder.kill9();
    holder.wait();
    std::atomic<APIRET> got{NO_ERROR}, released{NO_ERROR};
    // Request and release run in the same thread because only the owner may release.
    // ERROR_SEM_OWNER_DIED still hands over the mutex, which is why the release is expected to
    // succeed.
    ASSERT_TRUE(finishesWithin(20s, [&] {
        got = DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
        released = DosReleaseMutexSem(mutex);
    }));
    EXPECT_EQ(got.load(), ERROR_SEM_OWNER_DIED);
    EXPECT_EQ(released.load(), NO_ERROR);               // the caller owned it
    EXPECT_EQ(DosRequestMutexSem(mutex, 0), NO_ERROR);  // and the news was given once
    EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(mutex), NO_ERROR);
}

TEST(SharedMemory, SameAddressInAnotherProcess) {
    void* block = nullptr;
    const ULONG size = 100000;
    ASSERT_EQ(
        DosAllocSharedMem(&block, nullptr, size, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE),
        NO_ERROR);
    auto address = reinterpret_cast<uintptr_t>(block);
    // A queue element's data word has 32 bits, so a block whose address is to be sent through a
    // queue has to end within the first 4 GiB.
    ASSERT_LE(address + size, 0x100000000u) << "shared blocks must have 32-bit addresses";
    auto* bytes = static_cast<char*>(block);
    EXPECT_EQ(bytes[size - 1], 0) << "new blocks are zeroed";
    std::strcpy(bytes, "hello from the allocator");

    // The address goes to the peer as decimal text and must be valid there unchanged. The greeting
    // takes 25 bytes with its end mark, so the reply at offset 64 does not touch it.
    PeerProcess peer({"read-memory", std::to_string(address), "64"}, kMachine);
    EXPECT_EQ(peer.readLine(), "text hello from the allocator");
    EXPECT_EQ(peer.readLine(), "free 0");
    EXPECT_EQ(peer.wait(), 0);
    // The peer has freed the block and exited by now. Its free ends only its own use, so this
    // process can still read the reply.
    EXPECT_STREQ(bytes + 64, "reply from the peer");
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    EXPECT_EQ(DosFreeMem(block), ERROR_INVALID_ADDRESS);

    // Once freed, the address is no longer a block that can be got.
    PeerProcess late({"read-memory", std::to_string(address), "64"}, kMachine);
    EXPECT_EQ(late.readLine(), "get " + std::to_string(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(late.wait(), 1);
}

TEST(SharedMemory, OnlyLiveGettableBlocksCanBeGot) {
    void* privateBlock = nullptr;
    // OBJ_GETTABLE is left out here, and that alone makes the peer's request fail although the
    // block is alive.
    ASSERT_EQ(DosAllocSharedMem(&privateBlock, nullptr, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE),
              NO_ERROR);
    // Keeps the address apart from the pointer, because the pointer is handed to another
    // allocation call below and the block still has to be freed at the end.
    auto address = reinterpret_cast<uintptr_t>(privateBlock);
    PeerProcess peer({"read-memory", std::to_string(address), "16"}, kMachine);
    EXPECT_EQ(peer.readLine(), "get " + std::to_string(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(peer.wait(), 1);

    int onTheStack = 0;
    EXPECT_EQ(DosGetSharedMem(&onTheStack, PAG_READ), ERROR_INVALID_ADDRESS);
    // An address inside a block is not accepted; a block is got by its first byte only.
    EXPECT_EQ(DosGetSharedMem(static_cast<char*>(privateBlock) + 16, PAG_READ),
              ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosAllocSharedMem(&privateBlock, "\\SHAREMEM\\NAMED", 16, PAG_READ),
              ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosFreeMem(reinterpret_cast<void*>(address)), NO_ERROR);
}

TEST(SharedMemory, QueryTellsTheRestOfTheBlock) {
    void* block = nullptr;
    ASSERT_EQ(
        DosAllocSharedMem(&block, nullptr, 70000, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE),
        NO_ERROR);
    ULONG size = 0, flags = 0;
    ASSERT_EQ(DosQueryMem(block, &size, &flags), NO_ERROR);
    // The block is rounded up to whole units of 65536 bytes, so the 70000 asked for need at least
    // two units, 131072 bytes.
    EXPECT_GE(size, 70000u);
    EXPECT_EQ(size % 65536, 0u) << "whole arena units";
    EXPECT_EQ(flags & (PAG_COMMIT | PAG_READ | PAG_WRITE | PAG_SHARED | PAG_BASE),
              PAG_COMMIT | PAG_READ | PAG_WRITE | PAG_SHARED | PAG_BASE);
    ULONG inner = 0;
    ASSERT_EQ(DosQueryMem(static_cast<char*>(block) + 1000, &inner, &flags), NO_ERROR);
    // From inside the block the size counts only what is left: with a span of 131072 bytes, offset
    // 1000 leaves 130072. PAG_BASE is set for the first byte only.
    EXPECT_EQ(inner, size - 1000);
    EXPECT_EQ(flags & PAG_BASE, 0u);
    static_cast<char*>(block)[size - 1] = 1;  // the whole span is mapped

    int onTheStack = 0;
    EXPECT_EQ(DosQueryMem(&onTheStack, &size, &flags), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    EXPECT_EQ(DosQueryMem(block, &size, &flags), ERROR_INVALID_ADDRESS);
}

void blockedThread(ULONG semaphore) {
    static_cast<void>(DosWaitEventSem(semaphore, SEM_INDEFINITE_WAIT));
}

// A thread function gets a single ULONG, so results go back through globals. They are atomic
// because the thread writes them while the test's thread exists beside it.
std::atomic<APIRET> killedWaitResult{NO_ERROR};
std::atomic<APIRET> killedSleepResult{NO_ERROR};
void killedThread(ULONG semaphore) {
    killedWaitResult = DosWaitEventSem(semaphore, SEM_INDEFINITE_WAIT);
    // The 60 seconds are longer than the 20 the test allows, so a sleep that ignored the kill
    // would fail the test instead of just slowing it down.
    killedSleepResult = DosSleep(60000);  // a killed thread's later waits end at once too
}

// The objects one blocked wait of the table below waits on, made afresh for each round.
struct WaitedObjects {
    HQUEUE queue = 0;
    HEV event = 0;
    HMTX mutex = 0;  // held by the test's thread while the waiter asks for it
};
// One row of the table: the waiter thread runs wait, the test's thread runs act, and expected is
// what wait has to return. These are plain function pointers, so the lambdas in the table must not
// capture anything.
struct WayOut {
    const char* name;
    APIRET (*wait)(WaitedObjects&);
    void (*act)(WaitedObjects&, TID waiter);
    APIRET expected;
};
// The waiter reads these two without a lock. That works because the test sets them before it
// creates the thread and changes them only after that thread has ended.
WaitedObjects waited;
const WayOut* currentWay = nullptr;
std::atomic<APIRET> waiterResult{0};

void waiterThread(ULONG) {
    waiterResult.store(currentWay->wait(waited));
}

// The request data is local and dropped: only the result code matters to the table. The null
// priority pointer shows that a reader may leave it out.
APIRET readQueue(WaitedObjects& o) {
    REQUESTDATA request{};
    ULONG length = 0;
    PVOID data = nullptr;
    return DosReadQueue(o.queue, &request, &length, &data, 0, DCWW_WAIT, nullptr, 0);
}
APIRET waitEvent(WaitedObjects& o) {
    return DosWaitEventSem(o.event, SEM_INDEFINITE_WAIT);
}
APIRET requestMutex(WaitedObjects& o) {
    APIRET rc = DosRequestMutexSem(o.mutex, SEM_INDEFINITE_WAIT);
    // The waiter has to give the mutex back itself, since no other thread may release it and the
    // test closes it after the round.
    if (rc == NO_ERROR) DosReleaseMutexSem(o.mutex);
    return rc;
}

// Every way out of a blocked wait, fired straight after the waiter starts and many times over,
// so that it lands before the waiter's first look, between its look and its sleep, and during
// the sleep: a lost wake-up would leave the waiter asleep for ever.
TEST(Waits, EveryWayOutReachesTheWaiterWheneverItComes) {
    const WayOut ways[] = {
        {"queue written", readQueue,
         [](WaitedObjects& o, TID) {
             EXPECT_EQ(DosWriteQueue(o.queue, 7, 0, nullptr, 0), NO_ERROR);
         },
         NO_ERROR},
        {"queue closed by its owner", readQueue,
         [](WaitedObjects& o, TID) { EXPECT_EQ(DosCloseQueue(o.queue), NO_ERROR); },
         ERROR_QUE_INVALID_HANDLE},
        {"queue reader killed", readQueue, [](WaitedObjects&, TID t) { DosKillThread(t); },
         ERROR_INTERRUPT},
        {"event posted", waitEvent,
         [](WaitedObjects& o, TID) { EXPECT_EQ(DosPostEventSem(o.event), NO_ERROR); }, NO_ERROR},
        {"event waiter killed", waitEvent, [](WaitedObjects&, TID t) { DosKillThread(t); },
         ERROR_INTERRUPT},
        {"mutex released", requestMutex,
         [](WaitedObjects& o, TID) { EXPECT_EQ(DosReleaseMutexSem(o.mutex), NO_ERROR); }, NO_ERROR},
        {"mutex requester killed", requestMutex, [](WaitedObjects&, TID t) { DosKillThread(t); },
         ERROR_INTERRUPT},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        for (int round = 0; round < 100; ++round) {
            // Fresh objects in every round keep a post, a written element or a death notice from
            // one round out of the next.
            waited = {};
            ASSERT_EQ(DosCreateQueue(&waited.queue, QUE_FIFO, unique("\\QUEUES\\WAY_").c_str()),
                      NO_ERROR);
            ASSERT_EQ(DosCreateEventSem(nullptr, &waited.event, 0, FALSE), NO_ERROR);
            // TRUE makes the test's thread the owner from the start, so the waiter's request has
            // to block until the mutex is released or the waiter is killed.
            ASSERT_EQ(DosCreateMutexSem(nullptr, &waited.mutex, 0, TRUE), NO_ERROR);
            currentWay = &way;
            // No row expects this value, so a waiter that never stored its result cannot pass on
            // NO_ERROR or on what the previous round left behind.
            waiterResult.store(~APIRET{0});
            TID waiter = 0;
            ASSERT_EQ(DosCreateThread(&waiter, waiterThread, 0, 0, 0), NO_ERROR);
            // There is deliberately no pause before this call. The timing left to chance is what
            // spreads the 100 rounds over the moments before, during and after the waiter falls
            // asleep.
            way.act(waited, waiter);
            ASSERT_TRUE(finishesWithin(20s, [&] { DosWaitThread(&waiter, DCWW_WAIT); }))
                << "round " << round;
            ASSERT_EQ(waiterResult.load(), way.expected) << "round " << round;
            // The result is ignored because it depends on the row: where the mutex was released by
            // the way out, this thread is no longer its owner.
            DosReleaseMutexSem(waited.mutex);  // still the test's unless released above
            EXPECT_EQ(DosCloseMutexSem(waited.mutex), NO_ERROR);
            EXPECT_EQ(DosCloseEventSem(waited.event), NO_ERROR);
            DosCloseQueue(waited.queue);  // unless the way out closed it
        }
    }
}

TEST(Threads, StartWaitAndKill) {
    HEV never = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &never, 0, FALSE), NO_ERROR);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, killedThread, never, 0, 8192), NO_ERROR);
    EXPECT_GT(tid, 1u);
    EXPECT_NE(tid, DosQueryThreadId());
    // The wait call takes a pointer to the id, so it gets a copy and tid stays untouched for the
    // later checks.
    TID same = tid;
    EXPECT_EQ(DosWaitThread(&same, DCWW_NOWAIT), ERROR_BUSY);
    // Gives the thread time to block on the semaphore, so that the kill ends a wait already under
    // way.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(DosKillThread(tid), NO_ERROR);
    bool ended = finishesWithin(20s, [&] { DosWaitThread(&same, DCWW_WAIT); });
    ASSERT_TRUE(ended);
    EXPECT_EQ(killedWaitResult.load(), ERROR_INTERRUPT);
    EXPECT_EQ(killedSleepResult.load(), ERROR_INTERRUPT);
    // A thread's id lasts until somebody has waited for it. After that both waiting and killing
    // report an unknown thread, as does killing this first thread itself.
    EXPECT_EQ(DosWaitThread(&same, DCWW_WAIT), ERROR_INVALID_THREADID);
    EXPECT_EQ(DosKillThread(tid), ERROR_INVALID_THREADID);
    EXPECT_EQ(DosKillThread(DosQueryThreadId()), ERROR_INVALID_THREADID);

    // A thread ended by its semaphore rather than a kill, and waited for after it ended.
    ASSERT_EQ(DosCreateThread(&tid, blockedThread, never, 0, 0), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(never), NO_ERROR);
    // Lets the thread end before anyone waits for it. Its end must be remembered: the first wait
    // succeeds, and the second finds the id used up.
    std::this_thread::sleep_for(50ms);
    same = tid;
    EXPECT_EQ(DosWaitThread(&same, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(DosWaitThread(&same, DCWW_WAIT), ERROR_INVALID_THREADID);

    // The thread id 0 in the last place means the calling thread. The second call gives a priority
    // class that does not exist and must be refused.
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0), NO_ERROR);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 9, 0, 0), ERROR_INVALID_PARAMETER);
    DosCloseEventSem(never);
}

// A thread_local made before the thread's first platform call is destroyed after the
// platform's own per-thread state would be if that were a thread_local too; its destructor
// still sleeps and asks its id.
struct LastWords {
    TID idInDestructor = 0;
    // Starts as a value other than NO_ERROR, so the success reported below must come from the
    // sleep.
    APIRET sleepInDestructor = ~0u;
    std::promise<std::pair<TID, APIRET>>* report = nullptr;
    ~LastWords() {
        // Without a report there is nobody to tell, so an object that was never given one is
        // destroyed quietly.
        if (!report) return;
        sleepInDestructor = DosSleep(1);
        idInDestructor = DosQueryThreadId();
        report->set_value({idInDestructor, sleepInDestructor});
    }
};

TEST(Threads, ThreadLocalDestructorsStillHaveTheirThread) {
    struct Case {
        const char* what;
        bool platformStarted;
    };
    for (const Case c : {Case{"std::thread", false}, Case{"DosCreateThread", true}}) {
        SCOPED_TRACE(c.what);
        // The body has to convert to a plain function pointer and so cannot capture; static
        // variables are what it can reach. The promise is replaced in every round because its
        // value can be set only once.
        static std::promise<std::pair<TID, APIRET>> report;
        static std::atomic<TID> idWhileRunning{0};
        report = {};
        std::future<std::pair<TID, APIRET>> said = report.get_future();
        auto body = [](ULONG) {
            // Made before the platform call two lines down, which gives the order of construction
            // this test is about.
            thread_local LastWords words;
            words.report = &report;
            idWhileRunning = DosQueryThreadId();
        };
        if (c.platformStarted) {
            TID tid = 0;
            ASSERT_EQ(DosCreateThread(&tid, body, 0, 0, 0), NO_ERROR);
        } else {
            // The join returns only after the thread's thread_local objects are destroyed, so here
            // the report is already set when the future is waited for.
            std::thread(body, 0).join();
        }
        // For the platform's thread nothing else waits, so this future is what tells that the
        // destructor has run.
        ASSERT_EQ(said.wait_for(20s), std::future_status::ready);
        const auto [id, slept] = said.get();
        // The destructor must see the id the thread had while running, not a new one given to it
        // as if it were an unknown thread.
        EXPECT_EQ(id, idWhileRunning.load());
        EXPECT_EQ(slept, NO_ERROR);
    }
}

TEST(Time, MillisecondCounterFollowsSleep) {
    ULONG before = 0, after = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &before, sizeof before), NO_ERROR);
    EXPECT_EQ(DosSleep(40), NO_ERROR);
    ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &after, sizeof after), NO_ERROR);
    // Unsigned subtraction gives the right difference even when the counter wraps around between
    // the two readings.
    EXPECT_GE(after - before, 40u);
    // Two bytes cannot hold a ULONG, so the call must refuse instead of writing past the given
    // size.
    EXPECT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &after, 2), ERROR_INVALID_PARAMETER);
}

TEST(Modules, FoundByTheirOldNames) {
    HMODULE module = 0;
    EXPECT_EQ(DosQueryModuleHandle("NOSUCHMOD.DLL", &module), ERROR_MOD_NOT_FOUND);
    std::string library = testing_support::programDirectory() + "/libzentravo.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    // The file is libzentravo.so, yet it is found without regard to case, without the lib prefix
    // and with the old extension; the next lookup leaves the extension out and must give the same
    // handle.
    ASSERT_EQ(DosQueryModuleHandle("Zentravo.DLL", &module), NO_ERROR);
    HMODULE again = 0;
    EXPECT_EQ(DosQueryModuleHandle("ZENTRAVO", &again), NO_ERROR);
    EXPECT_EQ(again, module);
    char name[4096];
    ASSERT_EQ(DosQueryModuleName(module, sizeof name, name), NO_ERROR);
    EXPECT_NE(std::strstr(name, "libzentravo.so"), nullptr);
}

TEST(Sessions, StartSelectEndAndSelectAgain) {
    ReadySem announced;
    STARTDATA start{};
    start.Length = 32;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = "platform_peer.exe";  // found by its bare name beside this program
    // The start data holds only a pointer to this text, so the string has to live until the
    // session has been started.
    std::string inputs = "session " + announced.name;
    start.PgmInputs = inputs.c_str();
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_FULLSCREEN;

    ULONG seq = 0, front = 0;
    // With a limit of 0 this reads the present state and sets seq. The later calls pass the same
    // seq on, so each one waits for a change after the last one seen.
    ASSERT_EQ(platform::waitForegroundChange(&seq, &front, 0), NO_ERROR);
    EXPECT_EQ(front, 0u);

    ULONG session = 0;
    PID pid = 0;
    ASSERT_EQ(DosStartSession(&start, &session, &pid), NO_ERROR);
    EXPECT_GT(session, 0u);
    // The child joined this machine and knows its session.
    ASSERT_EQ(announced.wait(), NO_ERROR);
    // The child tells its session number by posting that many times. The first post already ends
    // the wait above, so the pause lets the others arrive before they are counted.
    std::this_thread::sleep_for(50ms);
    ULONG posts = 0;
    DosResetEventSem(announced.hev, &posts);
    EXPECT_EQ(posts, session);

    ASSERT_EQ(platform::waitForegroundChange(&seq, &front, 20000), NO_ERROR);
    EXPECT_EQ(front, session);  // started in the foreground
    STATUSDATA status{6, SET_SESSION_NON_SELECTABLE, 0};
    EXPECT_EQ(DosSetSession(session, &status), NO_ERROR);
    EXPECT_EQ(DosSelectSession(0), NO_ERROR);
    ASSERT_EQ(platform::waitForegroundChange(&seq, &front, 20000), NO_ERROR);
    EXPECT_EQ(front, 0u);
    EXPECT_EQ(DosSelectSession(session), NO_ERROR);
    ASSERT_EQ(platform::waitForegroundChange(&seq, &front, 20000), NO_ERROR);
    EXPECT_EQ(front, session);
    EXPECT_EQ(platform::foregroundSession(), session);

    // The process is killed behind the platform's back, not stopped by a session call, so the
    // change of the front has to come from the platform noticing the death.
    kill(static_cast<pid_t>(pid), SIGKILL);
    // The front session ended: the desktop comes back to the front.
    ASSERT_EQ(platform::waitForegroundChange(&seq, &front, 20000), NO_ERROR);
    EXPECT_EQ(front, 0u);
    EXPECT_EQ(DosSelectSession(session), ERROR_SMG_SESSION_NOT_FOUND);
    EXPECT_EQ(DosSetSession(session, &status), ERROR_SMG_SESSION_NOT_FOUND);

    start.PgmName = "no_such_program_here.exe";
    EXPECT_EQ(DosStartSession(&start, &session, &pid), ERROR_FILE_NOT_FOUND);
}

// Starts platform_peer as a child session of this process's session with the job's words.
struct PeerSession {
    ULONG id = 0;
    PID pid = 0;
};
PeerSession startPeerSession(const std::string& inputs) {
    STARTDATA start{};
    start.Length = 32;
    start.Related = SSF_RELATED_CHILD;
    start.FgBg = SSF_FGBG_FORE;
    start.PgmName = "platform_peer.exe";
    start.PgmInputs = inputs.c_str();
    start.InheritOpt = SSF_INHERTOPT_PARENT;
    start.SessionType = SSF_TYPE_FULLSCREEN;
    PeerSession peer;
    // This is an EXPECT because googletest's ASSERT macros only work in functions that return
    // void. A failed start therefore shows here, and the caller goes on.
    EXPECT_EQ(DosStartSession(&start, &peer.id, &peer.pid), NO_ERROR);
    return peer;
}

// The process has ended (one that is a zombie until the platform collects it counts).
bool processEnded(PID pid) {
    // A process descriptor becomes readable when the process ends, even while it is still a
    // zombie, which kill(pid, 0) would report as existing. An open that fails is counted as ended.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) return true;
    pollfd p{fd, POLLIN, 0};
    const bool ended = poll(&p, 1, 0) == 1;
    close(fd);
    return ended;
}

// The state letter of a process in /proc ('T' while stopped), 0 once it has gone.
char processState(PID pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char line[512] = {0};
    const size_t got = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[got] = '\0';
    // The program's name stands in parentheses and may itself contain spaces or a closing one, so
    // the search is for the last: "12 (a) b) T 1" gives T.
    const char* close = std::strrchr(line, ')');
    return close && close[1] == ' ' ? close[2] : 0;
}

// Waits until the process has stopped; false when it ended or did not stop within the limit.
bool waitUntilStopped(PID pid) {
    // 2000 looks with 10 ms between them make a limit of about 20 seconds.
    for (int i = 0; i < 2000; ++i) {
        const char state = processState(pid);
        if (state == 'T') return true;
        if (state == 0 || state == 'Z') return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Sessions, StopEndsAChildSessionEvenAStoppedOneAndFreesItsNamesAtOnce) {
    enum class Stop { none, fromOutside, holdingTheMachineLock };
    struct Case {
        const char* name;
        Stop stop;
    };
    const Case cases[] = {
        {"running process", Stop::none},
        // Stopped from outside at whatever point it has reached, as a user's kill -STOP does.
        {"stopped process", Stop::fromOutside},
        // Stopped in the middle of a machine call: what it holds is what the stop needs.
        {"process stopped holding the machine lock", Stop::holdingTheMachineLock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer posts the first semaphore once it is set up. Only the lock case uses the
        // second, which tells the peer to take the lock and stop.
        ReadySem announced, goOn;
        const std::string queue = unique("\\QUEUES\\STOPPED_SESSION_");
        const bool holding = c.stop == Stop::holdingTheMachineLock;
        const PeerSession peer = startPeerSession(
            holding ? "session-stop-holding-lock " + announced.name + " " + goOn.name + " " + queue
                    : "session " + announced.name + " " + queue);
        ASSERT_EQ(announced.wait(), NO_ERROR);
        // The session must be at the front now, or finding 0 there after the stop would prove
        // nothing.
        ASSERT_EQ(platform::foregroundSession(), peer.id);
        if (c.stop == Stop::fromOutside) {
            ASSERT_EQ(kill(static_cast<pid_t>(peer.pid), SIGSTOP), 0);
        }
        if (holding) {
            // No machine call of this process from here on until the stop: the lock is gone.
            ASSERT_EQ(DosPostEventSem(goOn.hev), NO_ERROR);
            // The peer needs a moment between the post and its stop. Going on earlier would test a
            // running process that does not hold the lock yet.
            ASSERT_TRUE(waitUntilStopped(peer.pid));
        }

        // A stop that waits for the stopped process fails the case instead of hanging the run.
        auto rc = std::make_shared<std::atomic<APIRET>>(ERROR_BUSY);
        const ULONG id = peer.id;
        // The lambda takes the shared result and the id by value, because its thread may outlive
        // this round if the stop hangs. The result starts as ERROR_BUSY, so it cannot pass for
        // success.
        ASSERT_TRUE(
            finishesWithin(20s, [rc, id] { *rc = DosStopSession(STOP_SESSION_SPECIFIED, id); }));
        EXPECT_EQ(rc->load(), NO_ERROR);
        // Looks once without waiting: the process must have ended by the time the stop returned.
        EXPECT_TRUE(processEnded(peer.pid));
        // What it held is let go before the stop returns: the front, the session, the queue.
        EXPECT_EQ(platform::foregroundSession(), 0u);
        EXPECT_EQ(DosSelectSession(peer.id), ERROR_SMG_SESSION_NOT_FOUND);
        HQUEUE again = 0;
        EXPECT_EQ(DosCreateQueue(&again, QUE_FIFO, queue.c_str()), NO_ERROR);
        DosCloseQueue(again);
        EXPECT_EQ(DosStopSession(STOP_SESSION_SPECIFIED, peer.id), ERROR_SMG_SESSION_NOT_FOUND);
    }
}

TEST(Sessions, StopRefusesWhatIsNotAChildSessionOfTheCaller) {
    ReadySem announced;
    // A child session that starts a session of its own: that one is not this session's child.
    const PeerSession parent = startPeerSession("session-parent " + announced.name);
    ASSERT_EQ(announced.wait(), NO_ERROR);
    platform::SessionInfo grandchild;
    // Takes the running session that is neither the desktop, number 0, nor the parent. This works
    // only while no other test has left a session running on this machine.
    for (const auto& s : platform::listSessions())
        if (s.running && s.id != 0 && s.id != parent.id) grandchild = s;
    ASSERT_NE(grandchild.id, 0u);

    struct Case {
        const char* name;
        ULONG scope, id;
        APIRET rc;
    };
    // Each row has one thing wrong. The unknown scope comes with the id of a real child, so only
    // the scope can be the reason for the refusal.
    const Case cases[] = {
        {"another session's child", STOP_SESSION_SPECIFIED, grandchild.id, ERROR_SMG_NOT_PARENT},
        {"the desktop", STOP_SESSION_SPECIFIED, 0, ERROR_SMG_SESSION_NOT_FOUND},
        {"no such session", STOP_SESSION_SPECIFIED, 100000, ERROR_SMG_SESSION_NOT_FOUND},
        {"an unknown scope", 2, parent.id, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DosStopSession(c.scope, c.id), c.rc);
    }
    // A refused stop must not have ended anything, neither the grandchild nor the parent.
    EXPECT_FALSE(processEnded(static_cast<PID>(grandchild.pid)));
    EXPECT_FALSE(processEnded(parent.pid));

    // Every child session of the caller, whatever the id says.
    EXPECT_EQ(DosStopSession(STOP_SESSION_ALL, 0), NO_ERROR);
    EXPECT_TRUE(processEnded(parent.pid));
    // Stopping all reaches only the caller's own children, so the grandchild lives on after its
    // parent and the test has to kill it itself.
    EXPECT_FALSE(processEnded(static_cast<PID>(grandchild.pid)));
    kill(static_cast<pid_t>(grandchild.pid), SIGKILL);
}

TEST(Machines, TwoMachinesDoNotSeeEachOthersNames) {
    const std::string name = unique("\\QUEUES\\SHARED_NAME_");
    const std::string other = kMachine + "-other";
    PeerProcess elsewhere({"hold-queue", name}, other);
    ASSERT_EQ(elsewhere.readLine(), "create 0");

    HQUEUE queue = 0;
    PID owner = 0;
    EXPECT_EQ(DosOpenQueue(&owner, &queue, name.c_str()), ERROR_QUE_NAME_NOT_EXIST);
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, name.c_str()), NO_ERROR);  // no 332 here

    // The counterpart of the failed open above: a process on the same machine as the holder does
    // find the name, so the failure came from the separation and not from a missing queue.
    PeerProcess sameMachineAsPeer({"open-queue", name}, other);
    EXPECT_EQ(sameMachineAsPeer.readLine(), "open 0");
    PeerProcess third({"open-queue", name}, kMachine + "-third");
    EXPECT_EQ(third.readLine(), "open " + std::to_string(ERROR_QUE_NAME_NOT_EXIST));

    bool listed = false;
    // The list reaches beyond the caller's own machine. The other one is sure to be there because
    // its holder is still waiting for input.
    for (const auto& m : platform::listMachines())
        if (m.name == other) listed = true;
    EXPECT_TRUE(listed);
    elsewhere.closeInput();
    EXPECT_EQ(elsewhere.wait(), 0);
    DosCloseQueue(queue);
}

TEST(Machines, AKilledLastProcessDoesNotBlockTheNextOne) {
    const std::string name = unique("\\QUEUES\\CRASHED_");
    const std::string crashed = kMachine + "-crashed";
    {
        PeerProcess first({"hold-queue", name}, crashed);
        ASSERT_EQ(first.readLine(), "create 0");
        first.kill9();
        // The first process must be truly gone before the next starts, which then meets a machine
        // whose only member died without leaving it.
        first.wait();
    }
    // The next process creates a queue of the same name, so the dead owner's queue must be gone as
    // well as its hold on the machine.
    PeerProcess next({"hold-queue", name}, crashed);
    EXPECT_EQ(next.readLine(), "create 0");
    next.closeInput();
    EXPECT_EQ(next.wait(), 0);
}

}  // namespace
