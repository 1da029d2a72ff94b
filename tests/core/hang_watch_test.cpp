#include "core/hang_watch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace voradoriva;
using namespace std::chrono_literals;
using Change = core::HangWatch::Change;

namespace {

struct Step {
    std::chrono::seconds at;
    std::uint64_t bytes;
    std::optional<std::chrono::nanoseconds> cpu;
    Change expected;
};

}  // namespace

TEST(HangWatch, OnlyAQuietTreeWithKnownProcessorTimeIsHungAndActivityEndsIt)
{
    const auto t0 = std::chrono::steady_clock::time_point{};
    const auto cpu = [](int ms) { return std::optional<std::chrono::nanoseconds>(std::chrono::milliseconds(ms)); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"quiet for the limit is hung once",
         {{1s, 0, cpu(5), Change::None},
          {60s, 0, cpu(5), Change::None},
          {61s, 0, cpu(5), Change::Hung},
          {120s, 0, cpu(5), Change::None}}},
        {"output resets the clock",
         {{1s, 0, cpu(5), Change::None},
          {50s, 10, cpu(5), Change::None},
          {100s, 10, cpu(5), Change::None},
          {111s, 10, cpu(5), Change::Hung}}},
        {"processor time alone is activity",
         {{1s, 0, cpu(5), Change::None},
          {40s, 0, cpu(6), Change::None},
          {80s, 0, cpu(7), Change::None},
          {120s, 0, cpu(8), Change::None}}},
        {"activity after a hang resumes, and a second quiet spell is noticed again",
         {{1s, 0, cpu(5), Change::None},
          {70s, 0, cpu(5), Change::Hung},
          {71s, 3, cpu(5), Change::Resumed},
          {140s, 3, cpu(5), Change::Hung}}},
        {"unknown processor time is never called hung",
         {{1s, 0, std::nullopt, Change::None}, {200s, 0, std::nullopt, Change::None}}},
    };
    for (const auto& c : cases) {
        core::HangWatch watch(60s, t0);
        for (const auto& s : c.steps)
            EXPECT_EQ(watch.observe(t0 + s.at, {s.bytes, s.cpu}), s.expected) << c.name << " at " << s.at.count();
    }
    core::HangWatch off(0s, t0);
    EXPECT_EQ(off.observe(t0 + 1s, {0, cpu(1)}), Change::None);
    EXPECT_EQ(off.observe(t0 + 9000s, {0, cpu(1)}), Change::None);
}
