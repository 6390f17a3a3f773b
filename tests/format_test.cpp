/*
 * Tests the formatter from three sides: the text it produces, how print passes output to a
 * platform, and the verdict of the compile-time check. fmt returns the finished text through
 * printed, while the print tests read what a fake platform collected in out(). check calls the
 * format checker as an ordinary function and compares the error it returns, so that a wrong format
 * can be tested without stopping the build.
 */
#include "common/text/format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/fake_platform.h"
#include "tests/support/printed.h"

namespace fv::test {
namespace {

// type_identity_t keeps the format out of template deduction: Args come from the arguments alone,
// and a string literal can then convert to the FormatString for them.
template <class... Args>
std::string fmt(FormatString<std::type_identity_t<Args>...> format, const Args&... args) {
  return printed(format, args...);
}

// What the compile-time check says of a format text and argument types.
template <class... Args>
constexpr detail::FormatError check(std::string_view format) {
  // Only types are needed, so the tests name them without making values; with none named, the
  // array is empty.
  const std::array<detail::ArgType, sizeof...(Args)> types{detail::argTypeOf<Args>()...};
  return detail::checkFormat(format, types);
}

using detail::FormatError;

TEST(FormatTest, HexDigitsAreUpperCase) {
  EXPECT_EQ(fmt("%04x", uint16_t(255)), "00FF");
  EXPECT_EQ(fmt("%x", uint16_t(0xABCD)), "ABCD");
  EXPECT_EQ(fmt("%lx", uint32_t(0xDEADBEEF)), "DEADBEEF");
  EXPECT_EQ(fmt("@%06lx ", uint32_t(0x1A2B)), "@001A2B ");
}

TEST(FormatTest, WidthIsAMinimumAndNeverCuts) {
  EXPECT_EQ(fmt("%03d", int16_t(1925)), "1925");
  EXPECT_EQ(fmt("%02d", int16_t(123)), "123");
  // The mask cuts 0x12345 to 0x2345 before the call; the width of 4 has no part in it.
  EXPECT_EQ(fmt("%04x", uint16_t(0x12345 & 0xFFFF)), "2345");
  EXPECT_EQ(fmt("%06lx", uint32_t(0x12345678)), "12345678");
  EXPECT_EQ(fmt("%2s", "abcdef"), "abcdef");
  EXPECT_EQ(fmt("%4d", int16_t(1990)), "1990");
  EXPECT_EQ(fmt("%4d", int16_t(7)), "   7");
}

// The directive, not the argument's type, decides the sign: 32768 is 0x8000 and prints as -32768
// under %d, while -1 is 0xFFFF and prints as 65535 under %u.
TEST(FormatTest, ShortFormsTakeSixteenBitValues) {
  EXPECT_EQ(fmt("%d", uint16_t(32768)), "-32768");
  EXPECT_EQ(fmt("%d", uint16_t(0xFFFF)), "-1");
  EXPECT_EQ(fmt("%d", int16_t(32767)), "32767");
  EXPECT_EQ(fmt("%x", int16_t(-1)), "FFFF");
  EXPECT_EQ(fmt("%u", int16_t(-1)), "65535");
  EXPECT_EQ(fmt("%u", uint16_t(40000)), "40000");
}

// The same rule over 32 bits: 0xFFFFFFFF is -1 under %ld and 4294967295 under %lu.
TEST(FormatTest, LongFormsTakeThirtyTwoBitValues) {
  EXPECT_EQ(fmt("%ld", int32_t(32768)), "32768");
  EXPECT_EQ(fmt("%ld", int32_t(INT32_MIN)), "-2147483648");
  EXPECT_EQ(fmt("%ld", uint32_t(0xFFFFFFFF)), "-1");
  EXPECT_EQ(fmt("%lu", uint32_t(0xFFFFFFFF)), "4294967295");
  EXPECT_EQ(fmt("%lx", int32_t(-1)), "FFFFFFFF");
}

// Zeros go in front of the finished text, sign included: "-5" has two characters, so a width of 4
// adds two zeros and gives "00-5", where C's printf would give "-005".
TEST(FormatTest, ZeroPaddingGoesInFrontOfTheMinusSign) {
  EXPECT_EQ(fmt("%04d", int16_t(-5)), "00-5");
  EXPECT_EQ(fmt("%02d", int16_t(-5)), "-5");
  EXPECT_EQ(fmt("%06ld", int32_t(-42)), "000-42");
  EXPECT_EQ(fmt("%4d", int16_t(-5)), "  -5");
}

TEST(FormatTest, ZeroValuesPrintOneDigit) {
  EXPECT_EQ(fmt("%d", int16_t(0)), "0");
  EXPECT_EQ(fmt("%x", uint16_t(0)), "0");
  EXPECT_EQ(fmt("%04x", uint16_t(0)), "0000");
}

// The minus flag wins over a zero flag: "%-04d" fills with blanks on the right, since zeros there
// would change the number.
TEST(FormatTest, MinusFlagLeftJustifiesWithBlanks) {
  EXPECT_EQ(fmt("[%-5d]", int16_t(-5)), "[-5   ]");
  EXPECT_EQ(fmt("[%-04d]", int16_t(7)), "[7   ]");
  EXPECT_EQ(fmt("[%-6s]", "ab"), "[ab    ]");
  EXPECT_EQ(fmt("[%-3c]", 'x'), "[x  ]");
  EXPECT_EQ(fmt("[%6s]", "ab"), "[    ab]");
}

// The limit of 200 holds only where the format gives no precision; "%.220s" raises it and "%.5s"
// lowers it. The three argument types have to agree.
TEST(FormatTest, StringsStopAtTwoHundredCharacters) {
  const std::string longText(250, 'a');
  EXPECT_EQ(fmt("%s", longText.c_str()), std::string(200, 'a'));
  EXPECT_EQ(fmt("%s", longText), std::string(200, 'a'));
  EXPECT_EQ(fmt("%s", std::string_view(longText)), std::string(200, 'a'));
  EXPECT_EQ(fmt("%.5s", longText.c_str()), "aaaaa");
  EXPECT_EQ(fmt("%.220s", longText), std::string(220, 'a'));
  EXPECT_EQ(fmt("%.0s", "abc"), "");
  EXPECT_EQ(fmt("%.9s", "abc"), "abc");
}

TEST(FormatTest, StringsStopAtTheirNul) {
  // The explicit length keeps the NUL and the letters behind it in the string.
  const std::string withNul("ab\0cd", 5);
  EXPECT_EQ(fmt("%s", withNul), "ab");
  // The view covers three letters with no NUL behind them, so its own length has to stop the
  // output before the 'd'.
  EXPECT_EQ(fmt("%s", std::string_view("abcd", 3)), "abc");
}

// A null pointer counts as an empty string, so a width still pads it.
TEST(FormatTest, NullStringPrintsAsNothing) {
  const char* none = nullptr;
  EXPECT_EQ(fmt("<%s>", none), "<>");
  EXPECT_EQ(fmt("<%3s>", none), "<   >");
}

TEST(FormatTest, CharactersAndPercentSigns) {
  EXPECT_EQ(fmt("%c", 'A'), "A");
  EXPECT_EQ(fmt("%c", uint8_t(0xE9)), "\xE9");
  // Unlike in %s, a NUL given to %c is a character to print. The expected string is built by count
  // because the literal "\0" would convert to an empty one.
  EXPECT_EQ(fmt("%c", '\0'), std::string(1, '\0'));
  EXPECT_EQ(fmt("100%%"), "100%");
  EXPECT_EQ(fmt("%d%%%s", int16_t(5), "x"), "5%x");
}

TEST(FormatTest, QuotedFormatsOfTheTools) {
  EXPECT_EQ(fmt(" \"SLOT %02d/%02d/%4d: %d:%02d%c\"\n", int16_t(3), int16_t(7), int16_t(1990),
                int16_t(9), int16_t(5), 'a'),
            " \"SLOT 03/07/1990: 9:05a\"\n");
  // The count of -1 shows as FFFF because %x takes its 16 bits unsigned.
  EXPECT_EQ(fmt("** could only read %x of %x bytes - error code:%d **\n", int16_t(-1),
                uint16_t(0x20), int16_t(5)),
            "** could only read FFFF of 20 bytes - error code:5 **\n");
  EXPECT_EQ(fmt("%s Folvex file \"%s\" (%s)", "Converting", std::string("A.FVD"),
                std::string_view("Names")),
            "Converting Folvex file \"A.FVD\" (Names)");
}

TEST(FormatTest, PrintWritesThroughThePlatform) {
  FakePlatform sys;
  print(sys, "Reading....\n");
  print(sys, "%04x|%s|%c", uint16_t(0xBEEF), "name", 'z');
  EXPECT_EQ(sys.out(), "Reading....\n" "BEEF|name|z");
}

// Covers long text, padding on the left and padding on the right: width 1000 puts 999 blanks
// before the "1", and width -700 puts 699 behind the 'c'.
TEST(FormatTest, PrintHandsOnOutputLongerThanItsBuffer) {
  FakePlatform sys;
  const std::string text(1000, 'q');
  print(sys, "<%.1000s>", text);
  print(sys, "%1000d|", int16_t(1));
  print(sys, "%-700c|", 'c');
  EXPECT_EQ(sys.out(), "<" + text + ">" + std::string(999, ' ') + "1|c" + std::string(699, ' ') +
                           "|");
}

// Output is built in the room the platform hands out; a text or a padding
// larger than that room still goes out whole and in order.
TEST(FormatTest, PrintHandsOnPiecesLargerThanThePlatformsRoom) {
  FakePlatform sys;
  // Keeps the test honest: if the room grew to 3072 or more, the long text would fit in one piece
  // and nothing here would be split.
  static_assert(Platform::OUT_ROOM < 3072);
  const std::string text(3072, 't');
  print(sys, "a%sb", text.c_str());
  print(sys, "%.3072s|", text.c_str());
  print(sys, "%3000d|", int16_t(-5));
  // The first call has no precision, so its text stops at STRING_PRINT_LIMIT; the second asks for
  // 3072 and gets them all. "-5" in a width of 3000 leaves 2998 blanks.
  EXPECT_EQ(sys.out(), "a" + text.substr(0, STRING_PRINT_LIMIT) + "b" + text + "|" +
                           std::string(2998, ' ') + "-5|");
}

TEST(FormatTest, CheckAcceptsMatchingArguments) {
  EXPECT_EQ(check<int16_t>("%d"), FormatError::None);
  EXPECT_EQ(check<uint16_t>("%04x"), FormatError::None);
  EXPECT_EQ(check<int32_t>("%ld"), FormatError::None);
  EXPECT_EQ(check<uint32_t>("@%06lx "), FormatError::None);
  EXPECT_EQ(check<uint8_t>("%c"), FormatError::None);
  // A character array, the type of a string literal, counts as a string.
  EXPECT_EQ(check<char[4]>("%s"), FormatError::None);
  EXPECT_EQ(check<std::string>("%-20.5s"), FormatError::None);
  EXPECT_EQ(check<>("50%% done\n"), FormatError::None);
}

// Nothing is promoted as it would be for C's printf: %c does not take a 16-bit number, nor %d a
// char.
TEST(FormatTest, CheckRejectsWrongArgumentWidths) {
  EXPECT_EQ(check<int32_t>("%d"), FormatError::ArgumentMismatch);
  EXPECT_EQ(check<uint16_t>("%lx"), FormatError::ArgumentMismatch);
  EXPECT_EQ(check<uint16_t>("%c"), FormatError::ArgumentMismatch);
  EXPECT_EQ(check<char>("%d"), FormatError::ArgumentMismatch);
  EXPECT_EQ(check<const char*>("%x"), FormatError::ArgumentMismatch);
  EXPECT_EQ(check<int16_t>("%s"), FormatError::ArgumentMismatch);
}

// ArgumentMismatch means a known type under the wrong directive; UnsupportedArgument means a type
// that no directive takes.
TEST(FormatTest, CheckRejectsTypesOutsideTheList) {
  // int is 32 bits wide here, so it never passes for a 16-bit directive.
  EXPECT_EQ(check<int>("%d"), FormatError::ArgumentMismatch);
  EXPECT_EQ(check<long long>("%ld"), FormatError::UnsupportedArgument);
  EXPECT_EQ(check<int8_t>("%c"), FormatError::UnsupportedArgument);
  EXPECT_EQ(check<bool>("%d"), FormatError::UnsupportedArgument);
  EXPECT_EQ(check<std::nullptr_t>("%s"), FormatError::UnsupportedArgument);
}

TEST(FormatTest, CheckCountsArguments) {
  EXPECT_EQ(check<>("%d"), FormatError::TooFewArguments);
  EXPECT_EQ(check<int16_t>("%d %d"), FormatError::TooFewArguments);
  EXPECT_EQ(check<int16_t>("plain"), FormatError::TooManyArguments);
  // "%%" uses up no argument, so the second one is left over.
  EXPECT_EQ((check<int16_t, int16_t>("%d%%")), FormatError::TooManyArguments);
}

// Each row breaks one rule: a percent sign with nothing behind it, an unknown letter, an unknown
// flag, a precision on a number, zero padding on a string, a long character, a width on a percent
// sign.
TEST(FormatTest, CheckRejectsDirectivesItDoesNotTake) {
  EXPECT_EQ(check<>("100%"), FormatError::BadDirective);
  EXPECT_EQ(check<int16_t>("%f"), FormatError::BadDirective);
  EXPECT_EQ(check<int16_t>("%+d"), FormatError::BadDirective);
  EXPECT_EQ(check<int16_t>("%.3d"), FormatError::BadDirective);
  EXPECT_EQ(check<const char*>("%05s"), FormatError::BadDirective);
  EXPECT_EQ(check<char>("%lc"), FormatError::BadDirective);
  EXPECT_EQ(check<>("%5%"), FormatError::BadDirective);
  // Too wide a width is refused; 3000 is still accepted in the printing test above.
  EXPECT_EQ(check<int16_t>("%10000d"), FormatError::BadDirective);
}

}  // namespace
}  // namespace fv::test
