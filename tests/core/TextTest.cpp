/*
 * Checks the text helpers: replacing, trimming, splitting, number and time formatting, bounded
 * texts, conversions, natural comparison and texts stored through a settings group. Most tests
 * walk a table of inputs and expected results. Wide results are converted to UTF-8 before
 * comparing, so a mismatch prints as readable text. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <vector>

#include "core/Config.h"
#include "core/Text.h"

using namespace System;

// The search has to go on behind the inserted text: aaa with a replaced by aa ends as six letters,
// where rescanning the insertion would never finish. An empty pattern changes nothing.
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
        // The callback gets the name without its braces, and the list keeps the order and number
        // of the calls.
        asked.push_back(toUtf8(name));
        return name == L"a" ? std::wstring(L"{b}") : L"B";
    });
    // The names follow the original text, so a is asked for twice. The first answer has to replace
    // both {a}: if it replaced only its own match, the last one would end as {b}.
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "a"}));
    // The text "{b}" put in for {a} is replaced by the later match of {b}; a lone or empty brace pair stays.
    EXPECT_EQ(toUtf8(t), "B-B-B {} {x");
}

TEST(Text, TrimsSplitsAndReadsFields) {
    // Only spaces are trimmed, so a leading tab stays, and a text made of nothing but spaces is
    // left as it is.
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
    // The comma is at index 4, and the returned pointer is one past it, at the y.
    const char* next = readTrimmedField(field, line, ',');
    EXPECT_EQ(field, "x");
    EXPECT_EQ(next, line + 5);
    next = readTrimmedField(field, next, ',');
    EXPECT_EQ(field, "y");
    EXPECT_EQ(*next, '\r');  // stops at the control character
    // The plain reader ends at the same place but keeps the surrounding spaces.
    EXPECT_EQ(readField(field, line, ','), line + 5);
    EXPECT_EQ(field, "  x ");
    // A separator is stepped over, a control character is not: after the y the pointer rests on
    // the carriage return at index 6.
    EXPECT_EQ(skipField(line + 5, ','), line + 6);
    EXPECT_EQ(skipField(line, ','), line + 5);

    // There is one field more than there are commas, so an empty text gives one empty field and a
    // trailing comma adds another.
    EXPECT_EQ(splitComma(""), std::vector<std::string>{""});
    EXPECT_EQ(splitComma("a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitWideString(L"a|b", L'|').size(), 2u);
    std::vector<std::wstring> names = {L"a", L"b", L"c"};
    // The first name is the starting text and the range begins at the second, so no separator
    // leads the result.
    EXPECT_EQ(toUtf8(joinWideString(names.begin() + 1, names.end(), names[0], L',')), "a,b,c");
    EXPECT_TRUE(startsWith("--name", "--"));
    EXPECT_TRUE(startsWith("x", ""));
    EXPECT_FALSE(startsWith("-", "--"));
}

TEST(Text, NumbersAndTimes) {
    // Zeros go only after a decimal point, together with a point left bare; 100 has none and keeps
    // its zeros.
    struct Decimal {
        const char *text, *expected;
    } decimals[] = {{"1.500000", "1.5"}, {"2.000000", "2"}, {"100", "100"}, {"-0.250", "-0.25"}};
    for (const auto& c : decimals) {
        std::string t = c.text;
        trimDecimalZero(t);
        EXPECT_EQ(t, c.expected);
    }

    // Seconds are cut, not rounded: 59.99 stays 59 in the plain form. Hours may take more than two
    // digits, and 36000000 / 3600 gives 10000, whose longer form needs 15 of the buffer's 16
    // characters with the terminator.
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
    // A longer result keeps 1023 characters and says how many it left out.
    const std::wstring cut = formatText(L"%s", std::wstring(3000, L'a').c_str());
    // The bound includes the note, so its start is searched for, and the number in it must be the
    // 3000 letters less those kept.
    EXPECT_LE(cut.size(), 1023u);
    const size_t kept = cut.find_first_not_of(L'a');
    EXPECT_EQ(toUtf8(cut.substr(kept)), toUtf8(L"…(" + std::to_wstring(3000 - kept) + L" 文字省略)"));
}

TEST(Text, FormattingGrowsAndBoundedTextsSayWhatTheyLeftOut) {
    // formatWideV takes a va_list, which only a function with variable arguments can supply.
    auto formatted = [](const wchar_t* format, ...) {
        va_list args;
        va_start(args, format);
        std::wstring text = formatWideV(format, args);
        va_end(args);
        return text;
    };
    // Over 5000 characters, well past the bound of formatText, yet the result has to come back
    // whole.
    const std::wstring path = L"C:\\" + std::wstring(5000, L'p') + L"\\画像.png";
    EXPECT_EQ(formatted(L"[%s] %d", path.c_str(), 7), L"[" + path + L"] 7");

    // Lines of 9 characters plus a line break: the lines that fit whole, then the count of the
    // non-empty ones left out; a first line over the bound keeps its start (a surrogate pair whole).
    const std::wstring line = L"123456789";
    // The first text is 9 + 1 + 9 = 19 characters and fits its limit exactly. In the second, two
    // lines and the 8 characters of break and note make 27 of 28, and the empty lines are not
    // counted. At a limit of 25 only one line is left room for. In the fourth, 12 letters, a
    // 10-character note and the 8 for the next line fill 30. In the last, 11 characters would fit
    // beside the note, but the eleventh is half of a surrogate pair, so 10 stay and 12 are counted
    // as left out.
    struct Case {
        std::wstring text;
        size_t limit;
        std::wstring expected;
    } cases[] = {
        {line + L"\n" + line, 19, line + L"\n" + line},
        {line + L"\n" + line + L"\n" + line + L"\n\n", 28, line + L"\n" + line + L"\n…ほか 1 行"},
        {line + L"\n" + line + L"\n" + line + L"\n" + line, 25, line + L"\n…ほか 3 行"},
        {std::wstring(40, L'x') + L"\n" + line, 30, std::wstring(12, L'x') + L"…(28 文字省略)\n…ほか 1 行"},
        {std::wstring(10, L'x') + L"\U0001F600" + std::wstring(10, L'y'), 21, std::wstring(10, L'x') + L"…(12 文字省略)"},
    };
    for (const auto& c : cases) {
        const std::wstring fitted = fitText(c.text, c.limit);
        EXPECT_EQ(toUtf8(fitted), toUtf8(c.expected)) << toUtf8(c.text);
        EXPECT_LE(fitted.size(), c.limit);
    }

    // ANSI texts are cut between characters and counted in bytes.
    const std::string ansi = toAnsi(std::wstring(600, L'漢'));
    // Where the character takes two bytes, the notes need 40 of the 101 bytes and leave 61, an odd
    // number, so at most 30 whole characters can stay.
    const std::string fitted = fitAnsiText(ansi + "\nnext", 101);
    EXPECT_LE(fitted.size(), 101u);
    const size_t note = fitted.find("... (");
    ASSERT_NE(note, std::string::npos) << fitted;
    // ansi.size() / 600 is the byte width of one character; a character cut in half would not
    // decode to this text.
    EXPECT_EQ(fromAnsi(fitted.substr(0, note)), std::wstring(note / (ansi.size() / 600), L'漢'));
    EXPECT_EQ(fitted.substr(note), "... (" + std::to_string(ansi.size() - note) + " more bytes)\n... (1 more lines)");
}

TEST(Text, ConversionsReplaceTheOutputAndNeverFailOnContent) {
    // The literal after \xFF is split because the b would otherwise be read as another hexadecimal
    // digit.
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    } cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88", L"テキスト"},
        {"a\xFF" "b", L"a\xFFFD" "b"},           // an invalid byte becomes U+FFFD, the rest stays
        {"\xE3\x83", L"\xFFFD"},                 // a cut sequence likewise
    };
    for (const auto& c : cases) {
        // Old content shows whether the conversion replaces its output, also when the input is
        // empty. Both overloads, pointer and string, are run.
        std::wstring wide = L"old text";
        utf8ToWide(c.utf8, wide);
        EXPECT_EQ(toUtf8(wide), toUtf8(c.wide)) << c.utf8;
        utf8ToWide(std::string(c.utf8), wide);
        EXPECT_EQ(toUtf8(wide), toUtf8(c.wide)) << c.utf8;
    }
    std::string narrow = "old";
    wideToUtf8(L"テキスト", narrow);
    EXPECT_EQ(narrow, "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88");
    wideToUtf8(L"", narrow);
    EXPECT_EQ(narrow, "");
    const wchar_t lone[] = {L'a', wchar_t(0xD800), L'b', 0};
    wideToUtf8(lone, narrow);  // a lone high surrogate is replaced, not an error
    EXPECT_EQ(narrow.front(), 'a');
    EXPECT_EQ(narrow.back(), 'b');
    // More than two bytes means something stands between the a and the b, so the surrogate was not
    // simply dropped.
    EXPECT_GT(narrow.size(), 2u);
    std::wstring ansi = L"old";
    ansiToWide("abc 123", ansi);
    EXPECT_EQ(toUtf8(ansi), "abc 123");
    ansiToWide("", ansi);
    EXPECT_TRUE(ansi.empty());
}

TEST(Text, FormatDoubleTrimsZerosAndHoldsTheLongestText) {
    // Six decimals are kept: 0.000001 survives, while 0.0000001 becomes 0. Negative zero keeps its
    // sign.
    struct Case {
        double value;
        const char* expected;
    } cases[] = {{1.5, "1.5"},     {2, "2"},         {100, "100"},     {0.5, "0.5"},       {0.0000001, "0"},
                 {-0.0, "-0"},      {-12.25, "-12.25"}, {1e6, "1000000"}, {0.000001, "0.000001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(formatDouble(c.value)), c.expected) << c.value;
        EXPECT_EQ(formatDoubleNarrow(c.value), c.expected) << c.value;
    }
    std::string inf = formatDoubleNarrow(HUGE_VAL);
    EXPECT_EQ(inf.find('.'), std::string::npos);  // "inf" stays as it is
    EXPECT_FALSE(inf.empty());
    // A sign and 309 digits. The decimals trimmed from the end need room as well while the text is
    // being built.
    std::string huge = formatDoubleNarrow(-1.7976931348623157e308);  // 310 characters, none lost
    EXPECT_EQ(huge.size(), 310u);
    EXPECT_EQ(huge.substr(0, 6), "-17976");
}

TEST(Text, CompareNaturalOrdersDigitRunsAsNumbers) {
    struct Case {
        const wchar_t *a, *b;
        int expected;
    } cases[] = {
        {L"Scene2", L"Scene10", -1}, {L"Scene10", L"Scene2", 1}, {L"abc", L"ABC", 0},
        {L"a", L"b", -1},            {L"", L"", 0},              {L"ｱ", L"ア", 0},  // width ignored
        {L"file 9.png", L"file 10.png", -1},
    };
    // The results are compared with exactly -1, 0 and 1, not just by sign. Letter case does not
    // count, and 9 comes before 10 although its digit is the larger one.
    for (const auto& c : cases) EXPECT_EQ(compareNatural(c.a, c.b), c.expected) << toUtf8(c.a) << " " << toUtf8(c.b);
}

TEST(Text, ConfigStringLoadsUtf8AndFallsBackToItsDefault) {
    struct Case {
        const char* document;  // the section's lines
        const wchar_t* expected;
        const char* stored;
    } cases[] = {
        {"name=\xE3\x83\x91\xE3\x83\xAC\xE3\x83\x83\xE3\x83\x88", L"パレット", "\xE3\x83\x91\xE3\x83\xAC\xE3\x83\x83\xE3\x83\x88"},
        {"other=1", L"既定", "\xE6\x97\xA2\xE5\xAE\x9A"},  // a missing key takes the default
        {"name=a\xFFz", L"a\xFFFDz", "a\xEF\xBF\xBDz"},     // invalid UTF-8 loads with a replacement
        {"name=", L"", ""},
    };
    for (const auto& c : cases) {
        IniFile doc;
        doc.loadMemory(std::string("[G]\n") + c.document + "\n");
        // A value that is neither the default nor empty shows that the load assigned something in
        // each case, even for the empty text.
        std::wstring value = L"before";
        {
            Config group("G");
            group.add("name", &value, L"既定");
            group.load(&doc);
            EXPECT_EQ(toUtf8(value), toUtf8(c.expected)) << c.document;
        }
        // The group wrote at the end of its block. An invalid byte is stored as the three bytes of
        // its replacement, so the original byte is gone after one load and store.
        EXPECT_EQ(doc.getSection("G").findValue("name").text, c.stored) << c.document;
    }
    IniFile empty;
    std::wstring value;
    // Declared after the document and the variable, so it goes first, while both still exist for
    // its store.
    Config group("Missing");
    group.add("name", &value, L"d").load(&empty);
    EXPECT_EQ(toUtf8(value), "d");
}
