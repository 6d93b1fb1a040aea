// DeepClone of a pointer graph with shared children against a hand-written copy that keeps the same
// sharing, and Decimal text against double text (std::from_chars to read, {fmt} to write).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "utility/systems/Decimal.h"
#include "utility/systems/ObjectExtensions.h"

namespace bench {

struct Leaf {
    int weight = 0;
    std::string tag;
};
ORBIT_DESCRIBE(Leaf, ORBIT_FIELD(Leaf, weight), ORBIT_FIELD(Leaf, tag))

struct Node {
    int id = 0;
    std::string name;
    std::vector<std::shared_ptr<Node>> kids;
    std::shared_ptr<Leaf> leaf;  // one leaf is shared by ten nodes
};
ORBIT_DESCRIBE(Node, ORBIT_FIELD(Node, id), ORBIT_FIELD(Node, name), ORBIT_FIELD(Node, kids), ORBIT_FIELD(Node, leaf))

constexpr int kNodes = 100'000;

// A binary tree of 100,000 nodes over shared leaves.
std::shared_ptr<Node> makeGraph() {
    std::vector<std::shared_ptr<Node>> nodes(kNodes);
    std::vector<std::shared_ptr<Leaf>> leaves(kNodes / 10);
    for (int i = 0; i < kNodes / 10; ++i) leaves[i] = std::make_shared<Leaf>(Leaf{i, "leaf" + std::to_string(i)});
    for (int i = 0; i < kNodes; ++i) {
        nodes[i] = std::make_shared<Node>();
        nodes[i]->id = i;
        nodes[i]->name = "node" + std::to_string(i);
        // Integer division groups the nodes: 0 to 9 share leaf 0, and 99,990 to 99,999 share leaf
        // 9,999.
        nodes[i]->leaf = leaves[i / 10];
    }
    // A second pass, because a child's index is above its parent's and the child would not exist
    // yet in the first. Node 49,999 gets only child 99,999, as 100,000 is out of range; later
    // nodes have no kids.
    for (int i = 0; i < kNodes; ++i)
        for (int c : {2 * i + 1, 2 * i + 2})
            if (c < kNodes) nodes[i]->kids.push_back(nodes[c]);
    return nodes[0];
}

// The peer: what one would write by hand for this one type, with the same address map.
std::shared_ptr<Node> handCopy(const std::shared_ptr<Node>& root) {
    // Keyed by source address, with void pointers so that nodes and leaves fit in one map. It also
    // keeps every copy alive while work holds raw pointers to it.
    std::unordered_map<const void*, std::shared_ptr<void>> copies;
    std::vector<std::pair<const Node*, Node*>> work;
    auto copyNode = [&](const std::shared_ptr<Node>& src) {
        auto it = copies.find(src.get());
        if (it != copies.end()) return std::static_pointer_cast<Node>(it->second);
        // The copied node still points at the source's kids and leaf. The loop below replaces
        // them, and relies on kids already having its full size.
        auto n = std::make_shared<Node>(*src);
        // Recorded before its kids are visited, so another path to the same node, even a cycle,
        // finds this copy.
        copies.emplace(src.get(), n);
        work.emplace_back(src.get(), n.get());
        return n;
    };
    auto copyLeaf = [&](const std::shared_ptr<Leaf>& src) {
        auto it = copies.find(src.get());
        if (it != copies.end()) return std::static_pointer_cast<Leaf>(it->second);
        auto l = std::make_shared<Leaf>(*src);
        copies.emplace(src.get(), l);
        return l;
    };
    auto out = copyNode(root);
    // An explicit stack, so a deep graph does not deepen the call stack.
    while (!work.empty()) {
        // Taken by value: the entry is popped next, and copyNode may reallocate work.
        auto [src, dst] = work.back();
        work.pop_back();
        if (src->leaf) dst->leaf = copyLeaf(src->leaf);
        for (std::size_t i = 0; i < src->kids.size(); ++i) dst->kids[i] = copyNode(src->kids[i]);
    }
    return out;
}

void BM_DeepCloneGraph(benchmark::State& state) {
    const auto graph = makeGraph();
    // Each clone is destroyed within its iteration, so the time includes freeing it, as in the
    // hand-written peer.
    for (auto _ : state) benchmark::DoNotOptimize(RAZoro::Orbit::Tools::DeepClone(graph));
}
BENCHMARK(BM_DeepCloneGraph)->Unit(benchmark::kMillisecond);

void BM_HandCopyGraph(benchmark::State& state) {
    const auto graph = makeGraph();
    for (auto _ : state) benchmark::DoNotOptimize(handCopy(graph));
}
BENCHMARK(BM_HandCopyGraph)->Unit(benchmark::kMillisecond);

constexpr int kNumbers = 1'000'000;

std::vector<std::string> numberTexts() {
    std::vector<std::string> out;
    out.reserve(kNumbers);
    // For i = 1 this gives "-492081.001". The 64-bit counter matters, since i * 7919 outgrows 32
    // bits.
    for (int64_t i = 0; i < kNumbers; ++i) out.push_back(fmt::format("{}.{:03}", (i * 7919) % 1000000 - 500000, i % 1000));
    return out;
}

void BM_DecimalParsePrint(benchmark::State& state) {
    const auto texts = numberTexts();
    for (auto _ : state) {
        std::size_t total = 0;
        // Summing the lengths gives every printed text a use, so the work cannot be optimised
        // away.
        for (const auto& t : texts) total += RAZoro::Orbit::Tools::Decimal::Parse(t).ToString().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_DecimalParsePrint)->Unit(benchmark::kMillisecond);

void BM_DoubleParsePrint(benchmark::State& state) {
    const auto texts = numberTexts();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& t : texts) {
            double v = 0;
            // from_chars leaves v untouched when it fails, so v starts at 0.
            std::from_chars(t.data(), t.data() + t.size(), v);
            total += fmt::format("{}", v).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_DoubleParsePrint)->Unit(benchmark::kMillisecond);

}  // namespace bench

BENCHMARK_MAIN();
