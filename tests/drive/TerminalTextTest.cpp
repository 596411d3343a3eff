/*
 * Runs strings through quotedForTerminal and compares exactly: control and non-ASCII bytes become
 * hex escapes, overlong text is cut.
 */
#include <gtest/gtest.h>

#include "drive/TerminalText.h"

using numora::quotedForTerminal;

TEST(TerminalText, OutsideTextIsQuotedEscapedAndCut) {
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"tap 1 2", 60, "\"tap 1 2\""},
        {"", 60, "\"\""},
        {"\x1b[2J\x1b]0;owned\x07", 60, "\"\\x1b[2J\\x1b]0;owned\\x07\""},
        {"say \"hi\" \\", 60, "\"say \\\"hi\\\" \\\\\""},
        {"caf\xc3\xa9\r\n", 60, "\"caf\\xc3\\xa9\\x0d\\x0a\""},
        {std::string(1000000, 'a'), 5, "\"aaaaa\"... (1000000 bytes)"},
    };
    // The label takes 20 bytes, so a failing million-byte row stays readable.
    for (const auto& c : cases) EXPECT_EQ(quotedForTerminal(c.in, c.max), c.out) << c.in.substr(0, 20);
}
