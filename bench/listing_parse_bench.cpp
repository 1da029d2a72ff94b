// parse_listing, and its row scan alone, on a saved index page.
// Usage: listing_parse_bench [benchmark flags] PAGE.html
#include "core/listing.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Filled by main before the benchmarks run and only read by them, so reading the file stays out of
// the timed loops.
std::string g_page;

void parse_listing_page(benchmark::State& state)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        auto entries = voradoriva::core::parse_listing(g_page);
        // Kept outside the loop so the last pass's count can be reported as a counter afterwards.
        rows = entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(rows);
    // Total over all iterations, from which the library derives a rate: 100 passes over a
    // 2,000,000-byte page count as 200,000,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_page.size()));
}

// The row pattern alone, to compare with a regex engine's matching.
void find_listing_rows_page(benchmark::State& state)
{
    for (auto _ : state) {
        auto rows = voradoriva::core::find_listing_rows(g_page);
        benchmark::DoNotOptimize(rows);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark flags it knows out of argv, so the count below must be checked after it:
    // what remains is the program name and the page.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: listing_parse_bench [benchmark flags] PAGE.html\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    g_page = ss.str();
    // A file that cannot be opened also leaves the string empty, so both cases stop here.
    if (g_page.empty()) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    benchmark::RegisterBenchmark("parse_listing", parse_listing_page)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find_listing_rows", find_listing_rows_page)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
