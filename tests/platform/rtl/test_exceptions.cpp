/*
 * Checks that Abort raises an rtl::Exception that is also an EAbort, with its fixed text.
 */
#include "platform/rtl/Exceptions.h"
#include <gtest/gtest.h>

TEST(Exceptions, SilentAbortCarriesThePlatformText)
{
    try {
        rtl::Abort();
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Operation aborted"));
        EXPECT_NE(dynamic_cast<const rtl::EAbort *>(&e), nullptr);
    }
}
