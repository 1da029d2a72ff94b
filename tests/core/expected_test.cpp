/*
 * Checks Expected, which holds either a value or an Error and is built by returning one or the
 * other. Reading the side that is not held throws, while error_message is empty on success and so
 * can be called in both states.
 */
#include "core/expected.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

using namespace voradoriva;

namespace {

// The virtual destructor is needed because Derived is destroyed through a pointer to Base.
struct Base {
    virtual ~Base() = default;
    virtual int answer() const { return 1; }
};
struct Derived : Base {
    int answer() const override { return 2; }
};

core::Expected<std::unique_ptr<Base>> make(bool fail)
{
    if (fail)
        return core::Error{"cannot make", 5};
    return std::make_unique<Derived>();  // a derived pointer converts, as from a factory
}

core::Expected<void> check(bool fail)
{
    if (fail)
        return core::Error{"refused"};
    // Empty braces build the success state.
    return {};
}

}  // namespace

TEST(Expected, HoldsTheValueOrTheError)
{
    auto made = make(false);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(static_cast<bool>(made));
    EXPECT_EQ(made.value()->answer(), 2);
    EXPECT_EQ(made.error_message(), "");
    std::unique_ptr<Base> taken = std::move(made).value();  // a move-only value leaves by move
    EXPECT_EQ(taken->answer(), 2);

    auto failed = make(true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "cannot make");
    EXPECT_EQ(failed.error().code, 5);
    EXPECT_EQ(failed.error_message(), "cannot make");
    // The exception type is the one std::variant throws when the wrong alternative is read.
    EXPECT_THROW((void)failed.value(), std::bad_variant_access);

    core::Expected<std::string> text = "text";
    EXPECT_EQ(*text, "text");
    EXPECT_EQ(text->size(), 4u);
    EXPECT_THROW((void)text.error(), std::bad_variant_access);
    EXPECT_EQ(core::Expected<std::string>(core::Error{"no"}).value_or("fallback"), "fallback");
    EXPECT_EQ(text.value_or("fallback"), "text");
}

TEST(Expected, VoidIsSuccessUnlessGivenAnError)
{
    EXPECT_TRUE(core::Expected<void>().has_value());
    EXPECT_TRUE(check(false));
    EXPECT_EQ(check(false).error_message(), "");
    EXPECT_THROW((void)check(false).error(), std::bad_variant_access);

    const auto refused = check(true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "refused");
    // The code is 0 when only a message is given, so a zero code does not mean success; has_value
    // decides that.
    EXPECT_EQ(refused.error().code, 0);
    EXPECT_EQ(refused.error_message(), "refused");
}
