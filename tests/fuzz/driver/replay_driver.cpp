// Stand-alone driver for the fuzz targets when libFuzzer is not available (g++ builds).
// Usage: NAME_fuzz CORPUS_DIR [MUTATIONS]
// Replays every file of the corpus, then a fixed-seed run of mutations of them (bit flips,
// byte changes, truncations, duplications and splices), so ctest exercises each target on
// malformed input deterministically and in bounded time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> readCorpus(const std::filesystem::path& dir) {
    std::vector<Bytes> corpus;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

// Applies one to four random edits to a copy of base: flip a bit, replace a byte, truncate, insert
// a byte, duplicate a chunk, or splice in the tail of other. For an empty input pos is 0, so
// truncation and insertion still apply there.
Bytes mutate(const Bytes& base, const Bytes& other, std::mt19937& rng) {
    Bytes b = base;
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < steps; ++i) {
        const size_t pos = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 6) {
        case 0: if (!b.empty()) b[pos] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: if (!b.empty()) b[pos] = static_cast<uint8_t>(rng()); break;
        // Keeps only the bytes before pos; with pos 0 the input becomes empty.
        case 2: b.resize(pos); break;
        case 3: b.insert(b.begin() + static_cast<long>(pos), static_cast<uint8_t>(rng())); break;
        // n is capped by the bytes left after pos, so the copied chunk stays in range: with size
        // 10 and pos 7, n is at most 3.
        case 4: if (!b.empty()) { size_t n = std::min<size_t>(b.size() - pos, 1 + rng() % 64);
                  Bytes chunk(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos + n));
                  b.insert(b.begin() + static_cast<long>(pos), chunk.begin(), chunk.end()); } break;
        // Keeps b's bytes before pos and appends other from a random offset to its end.
        case 5: if (!other.empty()) { size_t from = rng() % other.size();
                  b.resize(pos); b.insert(b.end(), other.begin() + static_cast<long>(from), other.end()); } break;
        }
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS]\n", argv[0]);
        return 2;
    }
    // Defaults to 1000; atol returns 0 for text that is not a number, which leaves only the corpus
    // replay.
    const long mutations = argc > 2 ? std::atol(argv[2]) : 1000;
    std::vector<Bytes> corpus = readCorpus(argv[1]);
    // An empty or unreadable folder gets one empty input, so the `% corpus.size()` picks below
    // never divide by zero.
    if (corpus.empty()) corpus.push_back({});
    for (const Bytes& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
    // A fixed seed makes the same corpus produce the same mutations on every run.
    std::mt19937 rng(12345);
    for (long i = 0; i < mutations; ++i) {
        const Bytes& base = corpus[rng() % corpus.size()];
        const Bytes& other = corpus[rng() % corpus.size()];
        Bytes input = mutate(base, other, rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu corpus inputs and %ld mutations ran\n", corpus.size(), mutations);
    return 0;
}
