// Saving and loading scenes of 1,000, 10,000 and 100,000 objects through the XML exchange, and
// freeing loaded scenes of 1,000 up to 1,000,000 objects. LoadGrowth gives the growth of loading
// per 10x objects: loads of n and 10n objects alternate round by round and the median of the
// per-round ratios is reported, for the tree below and for a flat scene whose objects are all
// children of one node. Memory is kept in the heap (the label says so).
// The scene is a tree with at most 100 entries per node: groups of 100 objects, and above
// them sections of 100 groups when there are more than 100 groups. Every group keeps 10
// materials in its anchor; each object refers to a material, half of them to one of another
// group (references point forwards and backwards through the file). Both directions should
// scale linearly. Each benchmark runs one untimed save or load before it measures.
// The fan-out of the tree is bounded at 100 entries per node; the flat scene measures one node
// with all objects as its children. A round's time includes freeing the loaded scene.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unistd.h>

#include "BenchSupport.h"
#include "Zynexchange.h"
#include "Zynmat.h"
#include "Zynstartup.h"

using namespace zyn;

namespace {

// A plain visible object (the object base with its colour and references).
class TBenchBall : public TZynObject {
    VCL_CLASS(TBenchBall, TZynObject)
public:
    explicit TBenchBall(TComponent* owner) : TZynObject(owner) {}
};
VCL_IMPLEMENT_CLASS(TBenchBall, TZynObject)

constexpr int kGroupSize = 100;
constexpr int kMaterialsPerGroup = 10;

std::string BenchFile(int objects) {
    return "/tmp/zyn_exchange_bench_" + std::to_string(::getpid()) + "_" +
           std::to_string(objects) + ".xml";
}

// Builds the scene: root, sections when needed, groups of groupSize objects, objects.
TZynNode* BuildScene(TComponent* owner, int objects, int groupSize = kGroupSize) {
    auto* root = new TZynNode(owner);
    root->SetName("Root");
    const int groups = (objects + groupSize - 1) / groupSize;
    std::vector<TZynNode*> groupNodes;
    std::vector<TZynMaterial*> materials;
    TZynNode* section = root;
    for (int g = 0; g < groups; ++g) {
        if (groups > kGroupSize && g % kGroupSize == 0) {
            section = new TZynNode(root);
            section->SetName("S" + std::to_string(g / kGroupSize));
            root->Add(section);
        }
        auto* group = new TZynNode(section);
        group->SetName("G" + std::to_string(g % kGroupSize));
        group->Transformation()->Translation()->SetValues(static_cast<float>(g), 0, 0);
        section->Add(group);
        groupNodes.push_back(group);
        TZynAnchor* anchor = group->GetAnchor();
        for (int m = 0; m < kMaterialsPerGroup; ++m) {
            auto* material = new TZynMaterial(anchor);
            material->SetName("M" + std::to_string(m));
            material->SetShininess((g + m) % 128);
            anchor->Add(material);
            materials.push_back(material);
        }
    }
    for (int i = 0; i < objects; ++i) {
        const int g = i / groupSize;
        TZynNode* group = groupNodes[static_cast<size_t>(g)];
        auto* ball = new TBenchBall(group);
        ball->SetName("B" + std::to_string(i % groupSize));
        ball->Color()->SetColor(static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u & 0xFFFFFF));
        ball->Transformation()->Translation()->SetValues(static_cast<float>(i) * 0.5f, 1.25f, -3);
        // Even objects use a material of their own group, odd ones one of a group far away.
        const int group2 = i % 2 == 0 ? g : (g * 7 + 3) % groups;
        ball->SetMaterial(materials[static_cast<size_t>(group2 * kMaterialsPerGroup + i % kMaterialsPerGroup)]);
        group->Add(ball);
    }
    return root;
}

// Writes a scene of `objects` objects to the benchmark's file; its name.
std::string SaveScene(TZynExchange* exchange, int objects, int groupSize = kGroupSize) {
    const std::string file = BenchFile(objects);
    TComponent source(nullptr);
    exchange->SaveToFile(file, BuildScene(&source, objects, groupSize));
    return file;
}

// Loads the file into a new node of a new form and frees the form; the seconds the load took,
// 0 when it read fewer than `objects` objects.
double TimedLoad(TZynExchange* exchange, const std::string& file, int objects) {
    auto form = std::make_unique<TComponent>(nullptr);
    auto* target = new TZynNode(form.get());
    const double seconds = zynbench::Seconds([&] { exchange->LoadFromFile(file, target); });
    return target->CountAllItems(false) < objects ? 0 : seconds;
}

void Setup() {
    ZynInitialize();
    RegisterRenderClass(TBenchBall::StaticClass());
}

void BM_Save(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    Setup();
    const int objects = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    TZynNode* root = BuildScene(&owner, objects);
    auto* exchange = new TZynExchange(&owner);
    const std::string file = BenchFile(objects);
    // One untimed save first: the steady state is measured, not the process's first touch of
    // the memory the document needs.
    exchange->SaveToFile(file, root);
    for (auto _ : state) {
        if (!exchange->SaveToFile(file, root)) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * objects);
    ::unlink(file.c_str());
}

void BM_Load(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    Setup();
    const int objects = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    auto* exchange = new TZynExchange(&owner);
    const std::string file = SaveScene(exchange, objects);
    {
        // One untimed load first (see BM_Save).
        TComponent form(nullptr);
        exchange->LoadFromFile(file, new TZynNode(&form));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TComponent>(nullptr);
        auto* target = new TZynNode(form.get());
        state.ResumeTiming();
        exchange->LoadFromFile(file, target);
        state.PauseTiming();
        if (target->CountAllItems(false) < objects) state.SkipWithError("load incomplete");
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    ::unlink(file.c_str());
}

// Freeing a loaded scene (the form that owns the target node), after an untimed load.
void BM_Teardown(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    Setup();
    const int objects = static_cast<int>(state.range(0));
    TComponent owner(nullptr);
    auto* exchange = new TZynExchange(&owner);
    const std::string file = SaveScene(exchange, objects);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TComponent>(nullptr);
        auto* target = new TZynNode(form.get());
        exchange->LoadFromFile(file, target);
        if (target->CountAllItems(false) < objects) state.SkipWithError("load incomplete");
        state.ResumeTiming();
        form.reset();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    ::unlink(file.c_str());
}

// range(0): n; range(1): 1 for the flat scene, 0 for the tree.
void BM_LoadGrowth(benchmark::State& state) {
    if (!zynbench::RequireHeapKept(state)) return;
    Setup();
    const int n = static_cast<int>(state.range(0));
    const bool flat = state.range(1) != 0;
    TComponent owner(nullptr);
    auto* exchange = new TZynExchange(&owner);
    const std::string small = SaveScene(exchange, n, flat ? n : kGroupSize);
    const std::string large = SaveScene(exchange, 10 * n, flat ? 10 * n : kGroupSize);
    TimedLoad(exchange, large, 10 * n);  // warm: the memory of the larger load is there for both
    zynbench::TAlternation rounds;
    bool complete = true;
    for (auto _ : state)
        rounds.Round([&] { complete &= TimedLoad(exchange, large, 10 * n) > 0; },
                     [&] { complete &= TimedLoad(exchange, small, n) > 0; });
    if (!complete) state.SkipWithError("load incomplete");
    rounds.Report(state, "load_10n", "load_n");
    state.SetLabel(zynbench::kHeapKeptLabel);
    ::unlink(small.c_str());
    ::unlink(large.c_str());
}

BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Teardown)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrowth)->Args({10000, 0})->Args({4000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
