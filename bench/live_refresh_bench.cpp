// One refresh of the live panel with both buffers full (2 MiB + 2 MiB): the
// decoding of each whole buffer, trimming, joining and the 4000-character tail.
#include "core/task_runner.h"
#include "platform/environment.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace voradoriva;

namespace {

// Repeats the line while a whole copy fits, then pads with 'x' to exactly size bytes: a 4-byte
// line and size 10 give two copies and two 'x'. The line must not be empty, or the loop would
// never end.
std::string fill(const std::string& line, std::size_t size)
{
    std::string out;
    out.reserve(size);
    while (out.size() + line.size() <= size)
        out += line;
    out.append(size - out.size(), 'x');
    return out;
}

void refresh(benchmark::State& state, const std::string& out, const std::string& err)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(core::render_live_output(out, err));
    // Each factor is widened before multiplying, so the product is computed in 64 bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(out.size() + err.size()));
}

void BM_RefreshAscii(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the buffers are built once, outside the timed loop.
    static const std::string out = fill("Downloading https://example.invalid/pkg.msi  42%\r\n",
                                        core::MAX_BUFFERED_BYTES);
    static const std::string err = fill("warning: something to say about it\r\n", core::MAX_BUFFERED_BYTES);
    refresh(state, out, err);
}

void BM_RefreshUtf8Progress(benchmark::State& state)
{
    // winget's block characters and umlauts: valid UTF-8, decoded as such.
    static const std::string out = fill(
        "  \xE2\x96\x88\xE2\x96\x88\xE2\x96\x92\xE2\x96\x92 1.2 MB / 3 MB Gr\xC3\xBC\xC3\x9F"
        "e\r",
        core::MAX_BUFFERED_BYTES);
    static const std::string err = fill("Fehler: \xC3\xA4\xC3\xB6\xC3\xBC\r\n", core::MAX_BUFFERED_BYTES);
    refresh(state, out, err);
}

void BM_RefreshOem850(benchmark::State& state)
{
    // Must come before the rendering. The bytes 0x81, 0x84 and 0x94 below are ü, ä and ö in code
    // page 850 and cannot stand alone in UTF-8, so the text does not pass as UTF-8.
    platform::set_env("VORADORIVA_OEM_CODEPAGE", "850");
    static const std::string out = fill("Ung\x81ltiger Parameter - \x84\x94\x81\r\n", core::MAX_BUFFERED_BYTES);
    static const std::string err = fill("Zugriff verweigert\r\n", core::MAX_BUFFERED_BYTES);
    refresh(state, out, err);
}

void BM_RefreshUtf16(benchmark::State& state)
{
    // A zero byte after each ASCII character makes UTF-16 little-endian without a byte order mark:
    // 25 characters become 50 bytes.
    std::string line;
    for (char c : std::string("PowerShell progress 12%\r\n")) {
        line.push_back(c);
        line.push_back('\0');
    }
    static const std::string out = fill(line, core::MAX_BUFFERED_BYTES);
    // The error side is empty here, so one pass handles half the bytes of the other benchmarks.
    refresh(state, out, std::string());
}

}  // namespace

BENCHMARK(BM_RefreshAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUtf8Progress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshOem850)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
