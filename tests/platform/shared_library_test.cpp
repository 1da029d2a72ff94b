/*
 * Checks that opening a missing library returns null with an error naming it, and that symbol
 * lookup on a null handle returns null.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

using namespace voradoriva;

TEST(SharedLibrary, MissingLibraryGivesNoHandleAndSaysWhy)
{
    std::string error;
    void* library = platform::open_shared_library("voradoriva-no-such-library-7", error);
    EXPECT_EQ(library, nullptr);
    EXPECT_NE(error.find("voradoriva-no-such-library-7"), std::string::npos) << error;
    EXPECT_EQ(platform::shared_library_symbol(nullptr, "anything"), nullptr);
}
