#include "platform/seam.h"

#include <gtest/gtest.h>

#include <string>

using namespace voradoriva;

// Overrides nest, and each one's end puts back what it replaced: a fake never
// outlives the test that put it in.
TEST(Seam, AnOverrideLastsAsLongAsItsGuard)
{
    platform::Seam<std::string> seam("real");
    {
        const platform::Seam<std::string>::Override outer(seam, "outer");
        EXPECT_EQ(seam.get(), "outer");
        {
            const platform::Seam<std::string>::Override inner(seam, "inner");
            EXPECT_EQ(seam.get(), "inner");
        }
        EXPECT_EQ(seam.get(), "outer");
    }
    EXPECT_EQ(seam.get(), "real");
}
