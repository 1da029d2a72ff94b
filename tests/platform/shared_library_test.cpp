/*
 * Opening a library that does not exist must give an empty result whose message names it, and a
 * symbol lookup on a null handle must return null.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

using namespace voradoriva;

TEST(SharedLibrary, MissingLibraryGivesNoHandleAndSaysWhy)
{
    const auto library = platform::open_shared_library("voradoriva-no-such-library-7");
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().message.find("voradoriva-no-such-library-7"), std::string::npos)
        << library.error().message;
    EXPECT_EQ(platform::shared_library_symbol(nullptr, "anything"), nullptr);
}
