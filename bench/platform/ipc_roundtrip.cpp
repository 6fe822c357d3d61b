// The round trip that every full-screen present pays: reset the reply semaphore, write one
// queue element to another process, and wait until that process has read it and posted the
// semaphore. Measured beside a one-byte pipe ping-pong between the same two kinds of process.
#include <benchmark/benchmark.h>
#include <platform/dos.h>
#include <testing/own_machine.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "peer_process.h"

namespace {

const std::string kMachine = testing_support::useOwnMachine("bench-ipc");

struct Summary {
    double median = 0;
    double p99 = 0;
};
// Each benchmark function may run several times while the library settles its iteration count;
// every finished run overwrites its summary, so main prints the last one.
Summary queueTrip, pipeTrip;

// Sorts the caller's samples in place. 1000 samples take the median at index 500 and p99 at 990;
// with 4, the median is index 2, the upper of the middle two.
Summary summarise(std::vector<double>& samples) {
    Summary s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return s;
}

void report(benchmark::State& state, std::vector<double>& samples, Summary& out) {
    out = summarise(samples);
    state.counters["median_us"] = out.median;
    state.counters["p99_us"] = out.p99;
}

double microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

void QueueAndSemaphoreRoundTrip(benchmark::State& state) {
    const std::string queueName = "\\QUEUES\\BENCH_ROUND_TRIP";
    const std::string semName = "\\SEM32\\BENCH_ROUND_TRIP";
    HEV reply = 0;
    if (DosCreateEventSem(semName.c_str(), &reply, DC_SEM_SHARED, FALSE)) {
        state.SkipWithError("cannot create the reply semaphore");
        return;
    }
    PeerProcess echo({"echo", queueName, semName}, kMachine);
    HQUEUE queue = 0;
    PID owner = 0;
    // The semaphore exists before the peer starts, so the peer can open it by name. The queue is
    // opened only after the peer's first post, waited for up to 20 s.
    if (DosWaitEventSem(reply, 20000) || DosOpenQueue(&owner, &queue, queueName.c_str())) {
        state.SkipWithError("the echo process did not start");
        return;
    }
    void* packet = nullptr;
    DosAllocSharedMem(&packet, nullptr, 4148, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE);
    std::vector<double> samples;
    // Room for 1,048,576 samples, so up to that count push_back never reallocates inside the loop.
    samples.reserve(1 << 20);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ULONG posts = 0;
        // The reset must precede the write: after it, it could erase a reply already posted, and
        // the endless wait below would hang. Without it, the earlier post would end the wait at
        // once.
        DosResetEventSem(reply, &posts);
        DosWriteQueue(queue, 6, 36, packet, 0);
        DosWaitEventSem(reply, SEM_INDEFINITE_WAIT);
        samples.push_back(microsecondsSince(start));
    }
    DosWriteQueue(queue, 0xFFFF, 0, nullptr, 0);
    // Waiting here keeps the packet and the semaphore in place until the peer is done.
    echo.wait();
    DosFreeMem(packet);
    DosCloseEventSem(reply);
    report(state, samples, queueTrip);
}

void PipePingPong(benchmark::State& state) {
    PeerProcess echo({"pipe-echo"}, kMachine);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        echo.write("\n");  // one byte there, one byte back
        benchmark::DoNotOptimize(echo.readLine(std::chrono::seconds(10)));
        samples.push_back(microsecondsSince(start));
    }
    report(state, samples, pipeTrip);
}

}  // namespace

// Most of a trip is spent blocked on the peer, so the 2 s minimum counts wall-clock time; CPU time
// would stretch the run.
BENCHMARK(QueueAndSemaphoreRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(PipePingPong)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nround trip (queue + semaphore): median %.2f us, p99 %.2f us\n", queueTrip.median,
                queueTrip.p99);
    std::printf("pipe ping-pong:                 median %.2f us, p99 %.2f us\n", pipeTrip.median,
                pipeTrip.p99);
    // A median stays 0 when its benchmark was filtered out. In sorted samples p99 is at least the
    // median, so this check covers both divisors.
    if (pipeTrip.median > 0)
        std::printf("ratio round trip / pipe: median %.2f, p99 %.2f (target: <= 1)\n",
                    queueTrip.median / pipeTrip.median, queueTrip.p99 / pipeTrip.p99);
    return 0;
}
