/*
 * Checks that start values are read like atoi, with leading blanks skipped, one sign accepted and
 * reading stopped at the first other character, but held at the 32-bit limits instead of
 * overflowing.
 */
#include "tape_job.h"

#include <gtest/gtest.h>

TEST(StartValue, ConvertsAsAtoiWithoutOverflow) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"10", 10},
        {"  \t42", 42},
        {"+7", 7},
        {"-5", -5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(parseStartValue(c.text), c.value) << '"' << c.text << '"';
}
