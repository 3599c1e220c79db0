#include <gtest/gtest.h>

#include <vector>

#include "core/Text.h"

using namespace System;

TEST(Text, ReplaceAllEndsWhenTheReplacementHoldsThePattern) {
    struct Case {
        const wchar_t *text, *search, *replacement, *expected;
    } cases[] = {
        {L"aaa", L"a", L"aa", L"aaaaaa"},
        {L"abcabc", L"bc", L"", L"aa"},
        {L"abc", L"", L"x", L"abc"},
        {L"xyx", L"x", L"[x]", L"[x]y[x]"},
    };
    for (const auto& c : cases) {
        std::wstring t = c.text;
        replaceAll(t, c.search, c.replacement);
        EXPECT_EQ(toUtf8(t), toUtf8(c.expected)) << toUtf8(c.text);
    }
}

TEST(Text, ExpandPlaceholdersCallsOncePerMatch) {
    std::wstring t = L"{a}-{b}-{a} {} {x";
    std::vector<std::string> asked;
    expandPlaceholders(t, [&](const std::wstring& name) {
        asked.push_back(toUtf8(name));
        return name == L"a" ? std::wstring(L"{b}") : L"B";
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "a"}));
    // The text "{b}" put in for {a} is replaced by the later match of {b}; a lone or empty brace pair stays.
    EXPECT_EQ(toUtf8(t), "B-B-B {} {x");
}

TEST(Text, TrimsSplitsAndReadsFields) {
    struct Trim {
        const wchar_t *text, *expected;
    } trims[] = {{L"   ", L"   "}, {L"\tx ", L"\tx"}, {L"  a b  ", L"a b"}, {L"", L""}};
    for (const auto& c : trims) {
        std::wstring t = c.text;
        trimSpace(t);
        EXPECT_EQ(toUtf8(t), toUtf8(c.expected));
    }

    const char* line = "  x ,y\r\n";
    std::string field;
    const char* next = readTrimmedField(field, line, ',');
    EXPECT_EQ(field, "x");
    EXPECT_EQ(next, line + 5);
    next = readTrimmedField(field, next, ',');
    EXPECT_EQ(field, "y");
    EXPECT_EQ(*next, '\r');  // stops at the control character
    EXPECT_EQ(readField(field, line, ','), line + 5);
    EXPECT_EQ(field, "  x ");
    EXPECT_EQ(skipField(line + 5, ','), line + 6);
    EXPECT_EQ(skipField(line, ','), line + 5);

    EXPECT_EQ(splitComma(""), std::vector<std::string>{""});
    EXPECT_EQ(splitComma("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitWideString(L"a|b", L'|').size(), 2u);
    std::vector<std::wstring> names = {L"a", L"b", L"c"};
    EXPECT_EQ(toUtf8(joinWideString(names.begin() + 1, names.end(), names[0], L',')), "a,b,c");
    EXPECT_TRUE(startsWith("--name", "--"));
    EXPECT_TRUE(startsWith("x", ""));
    EXPECT_FALSE(startsWith("-", "--"));
}

TEST(Text, NumbersAndTimes) {
    struct Decimal {
        const char *text, *expected;
    } decimals[] = {{"1.500000", "1.5"}, {"2.000000", "2"}, {"100", "100"}, {"-0.250", "-0.25"}};
    for (const auto& c : decimals) {
        std::string t = c.text;
        trimDecimalZero(t);
        EXPECT_EQ(t, c.expected);
    }

    struct Time {
        double seconds;
        const wchar_t *centi, *plain;
    } times[] = {{-(3600 + 120 + 5.5), L"-01:02:05.50", L"-01:02:05"},
                 {59.99, L"00:00:59.99", L"00:00:59"},
                 {0, L"00:00:00.00", L"00:00:00"},
                 {36000000.0, L"10000:00:00.00", L"10000:00:00"}};
    for (const auto& c : times) {
        wchar_t out[16];
        formatTimeCentiseconds(out, c.seconds);
        EXPECT_EQ(toUtf8(out), toUtf8(c.centi));
        formatTimeSeconds(out, c.seconds);
        EXPECT_EQ(toUtf8(out), toUtf8(c.plain));
    }
    EXPECT_EQ(toUtf8(formatText(L"%d-%s", 7, L"x")), "7-x");
    EXPECT_EQ(formatText(L"%s", std::wstring(3000, L'a').c_str()).size(), 1023u);
}
