// Filling one group node with many children and clearing it again, at 2,000 to 16,000 children
// and at 100,000: the node owns its children, as it does the objects a scene file or an
// importer puts into it, and every child is named as a scene file names it. Each round runs
// every size once, smallest first, so a slow spell of the machine hits all sizes alike:
//   scripts/bench lifecycle_bench
// Counters: the median fill and clear times per size in milliseconds, and the median of the
// per-round growth per doubling from 2,000 to 16,000 children (fill_x2, clear_x2). The times
// are the thread's processor time: eight builds share the machine, and the wall clock mostly
// measures how long the thread waited for a core. The freed
// memory stays in the heap (trimming and mmap thresholds raised below), and a first round that
// is not counted warms it, so every round reuses the same memory.
//
// Freeing the components of one owner in a random order, at 8,000 and 80,000 components, each
// with `delete`; in the second benchmark each is also linked by FreeNotification to another of
// them, picked at random. Removing from anywhere in an owner's list takes constant time
// (amortised), so the time grows tenfold with the size, plus what cache misses add:
//   scripts/bench lifecycle_bench --benchmark_filter=RandomOrder
// Counters: the median times per size in milliseconds and the median per-round growth from
// 8,000 to 80,000 (growth_10x).
//
// Walks by position between removals, at 8,000 and 80,000 components of one owner, each freed
// with Free(): the walk that frees every second component while it goes down by position
// (BM_FreedWhileWalkingDown), and freeing every second component in order, each followed by
// the position of the next one (BM_PositionAfterEachRemoval). A position costs O(log n) however
// many holes the removals left, so these grow about tenfold too:
//   scripts/bench lifecycle_bench --benchmark_filter='RandomOrder|Walking|Position'
// Counters as for the random order.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Zynobj.h"
#include "Zynprimitiveobj.h"

namespace {

using namespace zyn;
using zynbench::Median;

constexpr int kSizes[] = {2000, 4000, 8000, 16000, 100000};
constexpr int kDoublings = 3;  // 2,000 -> 16,000

// Processor seconds the calling thread spends in Run.
template <class F>
double CpuSeconds(F&& Run) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    Run();
    return now() - start;
}

struct Times {
    double fill = 0, clear = 0;
};

// Fills a fresh node with Count children of class T (named, as read from a scene file), then
// clears it, and checks that both did their work.
template <class T>
Times FillAndClear(benchmark::State& State, int Count) {
    TZynNode root(nullptr);
    Times t;
    t.fill = CpuSeconds([&] {
        for (int i = 0; i < Count; ++i) {
            auto* child = new T(&root);
            child->SetName("Child" + std::to_string(i));
            root.Add(child);
        }
    });
    if (root.Count() != Count || root.ComponentCount() != Count) State.SkipWithError("fill lost children");
    t.clear = CpuSeconds([&] { root.Clear(); });
    if (root.Count() != 0 || root.ComponentCount() != 0) State.SkipWithError("clear kept children");
    return t;
}

template <class T>
void FillClear(benchmark::State& State) {
    if (!zynbench::RequireHeapKept(State)) return;
    constexpr size_t kCount = std::size(kSizes);
    std::vector<double> fills[kCount], clears[kCount], fillGrowth, clearGrowth;
    for (int size : kSizes) FillAndClear<T>(State, size);  // warm the heap
    for (auto _ : State) {
        Times round[kCount];
        for (size_t s = 0; s < kCount; ++s) {
            round[s] = FillAndClear<T>(State, kSizes[s]);
            fills[s].push_back(round[s].fill);
            clears[s].push_back(round[s].clear);
        }
        fillGrowth.push_back(std::pow(round[kDoublings].fill / round[0].fill, 1.0 / kDoublings));
        clearGrowth.push_back(std::pow(round[kDoublings].clear / round[0].clear, 1.0 / kDoublings));
    }
    for (size_t s = 0; s < kCount; ++s) {
        const std::string k = std::to_string(kSizes[s] / 1000) + "k";
        State.counters["fill_" + k + "_ms"] = Median(fills[s]) * 1e3;
        State.counters["clear_" + k + "_ms"] = Median(clears[s]) * 1e3;
    }
    State.counters["fill_x2"] = Median(fillGrowth);
    State.counters["clear_x2"] = Median(clearGrowth);
    State.SetLabel(zynbench::kHeapKeptLabel);
}

constexpr int kRandomSizes[] = {8000, 80000};

// Makes Count components of one owner (with Linked, in pairs linked by FreeNotification, the
// pairs picked at random), then deletes them in a random order; the seeds are fixed, so every
// round frees alike. Returns the processor seconds of the deleting.
double FreeInRandomOrder(benchmark::State& State, int Count, bool Linked) {
    TComponent owner(nullptr);
    std::vector<TComponent*> made;
    made.reserve(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) made.push_back(new TComponent(&owner));
    if (Linked) {
        std::vector<TComponent*> pairs = made;
        std::shuffle(pairs.begin(), pairs.end(), std::mt19937(2));
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) pairs[i]->FreeNotification(pairs[i + 1]);
    }
    std::shuffle(made.begin(), made.end(), std::mt19937(1));
    const double seconds = CpuSeconds([&] {
        for (TComponent* c : made) delete c;
    });
    if (owner.ComponentCount() != 0) State.SkipWithError("components left in the owner");
    return seconds;
}

// Makes an owner of Count components and frees every second one while walking down by
// position, as a program empties a list it walks by index. Returns the processor seconds of
// the walk.
double FreeWhileWalkingDown(benchmark::State& State, int Count) {
    TComponent owner(nullptr);
    for (int i = 0; i < Count; ++i) new TComponent(&owner);
    const double seconds = CpuSeconds([&] {
        for (int i = owner.ComponentCount() - 1; i >= 0; --i)
            if (i % 2 == 0) owner.Components(i)->Free();
    });
    if (owner.ComponentCount() != Count / 2) State.SkipWithError("the walk freed another number");
    return seconds;
}

// Makes an owner of Count components, then frees every second one in order, each followed by
// the position of the one after it. Returns the processor seconds of the freeing and asking.
double PositionAfterEachRemoval(benchmark::State& State, int Count) {
    TComponent owner(nullptr);
    std::vector<TComponent*> made;
    made.reserve(static_cast<size_t>(Count));
    for (int i = 0; i < Count; ++i) made.push_back(new TComponent(&owner));
    bool right = true;
    const double seconds = CpuSeconds([&] {
        for (int i = 0; i + 1 < Count; i += 2) {
            made[static_cast<size_t>(i)]->Free();
            right &= made[static_cast<size_t>(i) + 1]->ComponentIndex() == i / 2;
        }
    });
    if (!right) State.SkipWithError("a position was wrong");
    return seconds;
}

// Runs Round at every size of kRandomSizes, smallest first, in every round of the benchmark,
// and reports the median times and growth. Round(State, Count) returns the seconds it timed.
template <class R>
void AcrossTenfold(benchmark::State& State, R Round) {
    if (!zynbench::RequireHeapKept(State)) return;
    constexpr size_t kCount = std::size(kRandomSizes);
    std::vector<double> times[kCount], growth;
    for (int size : kRandomSizes) Round(State, size);  // warm the heap
    for (auto _ : State) {
        double round[kCount];
        for (size_t s = 0; s < kCount; ++s) {
            round[s] = Round(State, kRandomSizes[s]);
            times[s].push_back(round[s]);
        }
        growth.push_back(round[kCount - 1] / round[0]);
    }
    for (size_t s = 0; s < kCount; ++s)
        State.counters["free_" + std::to_string(kRandomSizes[s] / 1000) + "k_ms"] = Median(times[s]) * 1e3;
    State.counters["growth_10x"] = Median(growth);
    State.SetLabel(zynbench::kHeapKeptLabel);
}

void FreeRandomOrder(benchmark::State& State, bool Linked) {
    AcrossTenfold(State, [Linked](benchmark::State& S, int Count) { return FreeInRandomOrder(S, Count, Linked); });
}

void BM_MeshChildren(benchmark::State& State) { FillClear<TZynPrimitiveObj>(State); }
void BM_NodeChildren(benchmark::State& State) { FillClear<TZynNode>(State); }
void BM_OwnedFreedInRandomOrder(benchmark::State& State) { FreeRandomOrder(State, false); }
void BM_LinkedFreedInRandomOrder(benchmark::State& State) { FreeRandomOrder(State, true); }
void BM_FreedWhileWalkingDown(benchmark::State& State) { AcrossTenfold(State, FreeWhileWalkingDown); }
void BM_PositionAfterEachRemoval(benchmark::State& State) { AcrossTenfold(State, PositionAfterEachRemoval); }

BENCHMARK(BM_MeshChildren)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeChildren)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnedFreedInRandomOrder)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkedFreedInRandomOrder)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreedWhileWalkingDown)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionAfterEachRemoval)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
