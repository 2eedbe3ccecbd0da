/*
 * Tests the check functions of test_utils: the result each returns, the line it adds to the
 * process-wide failure list, and what it prints and logs. Most tests hand a check as a lambda to
 * recorded_by, which compares the list before and after the call, so a check that fails on purpose
 * does not fail the test by itself. The last two tests look at standard output and at captured log
 * lines instead; they change the verbose setting and the log level, which outlive a test, and end
 * with them at 0 and info.
 */
#include "selftest/test_utils.hpp"

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/logging.hpp"
#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "tests/support/log_capture.hpp"

using namespace quorix;

namespace {

// Every check of these tests that fails on purpose adds to the process-wide
// list; only what a call added is looked at.
std::vector<std::string> failures_since(std::size_t before)
{
  // The size taken before a call is the index of the first entry that call added. The entries are
  // copied, so later checks that make the list grow cannot invalidate them.
  return {test_utils::failures.begin() + static_cast<long>(before), test_utils::failures.end()};
}

// Records what one check added: nothing for a pass, else its one line.
template <typename Check>
std::string recorded_by(Check const& check, bool expect_result)
{
  // Must be read before the check runs, or the check's own line would count as an old one.
  auto const before = test_utils::failures.size();
  EXPECT_EQ(check(), expect_result);
  auto const added = failures_since(before);
  // This does not stop the function: if a check added two lines, the first is still returned and
  // compared.
  EXPECT_LE(added.size(), 1u);
  return added.empty() ? "" : added.front();
}

// Lets the table below show that a type derived from the expected one is accepted.
struct Derived_error : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Unequal even to itself, so verify has to render the values for its message, and the operator
// below throws while it does.
struct Unprintable {
  bool operator==(Unprintable const&) const { return false; }
};
std::ostream& operator<<(std::ostream&, Unprintable const&) { throw std::runtime_error("cannot render"); }

}  // namespace

TEST(TestUtils, VerifyPassesSilentlyAndRecordsBothValuesOnFailure)
{
  EXPECT_EQ(recorded_by([] { return test_utils::verify("same", 7, 7); }, true), "");
  EXPECT_EQ(recorded_by([] { return test_utils::verify("b", true, false); }, false),
            R"(test b failed: lhs is "1", expected "0")");
  EXPECT_EQ(recorded_by([] { return test_utils::verify("i", 2, 3); }, false), R"(test i failed: lhs is "2", expected "3")");
  // The type is spelled out because both literals are int, and the case is about long long.
  EXPECT_EQ(recorded_by([] { return test_utils::verify<long long>("ll", -5, 5); }, false),
            R"(test ll failed: lhs is "-5", expected "5")");
  // A default-made date, amount or invoice number is rendered as empty text, which this case and
  // the next two pin along with the format of a set value.
  EXPECT_EQ(recorded_by([] { return test_utils::verify("d", Simple_date(2019, 6, 7), Simple_date()); }, false),
            R"(test d failed: lhs is "2019-06-07", expected "")");
  EXPECT_EQ(recorded_by([] { return test_utils::verify("m", Money(-1234.56), Money()); }, false),
            R"(test m failed: lhs is "-1.234,56", expected "")");
  EXPECT_EQ(recorded_by([] { return test_utils::verify("n", Invoice_number(117), Invoice_number()); }, false),
            R"(test n failed: lhs is "F117", expected "")");
  // UTF-8 text comes out byte for byte, not as the hex dump that the wide strings below get.
  EXPECT_EQ(recorded_by([] { return test_utils::verify("u8", std::u8string(u8"æø"), std::u8string(u8"æ")); }, false),
            "test u8 failed: lhs is \"æø\", expected \"æ\"");
}

TEST(TestUtils, WideTextsAreShownAsHexDumpsOverSeveralLines)
{
  // Each char32_t is four bytes, lowest first, and a dump row holds 16 bytes. The five letters
  // make 20 bytes: one full row and a second with four, padded so that the quoted column lines up.
  // Zero bytes show as dots.
  EXPECT_EQ(recorded_by([] { return test_utils::verify("u32", std::u32string(U"abcde"), std::u32string(U"x")); }, false),
            "test u32 failed: lhs is \""
            " 61 00 00 00 62 00 00 00 63 00 00 00 64 00 00 00 'a...b...c...d...'\n"
            " 65 00 00 00                                     'e...'"
            "\", expected \""
            " 78 00 00 00                                     'x...'\"");
  // The letter is U+00F8, so its first byte is f8, which is shown as a dot like the zeros. An
  // empty string gives no row at all.
  EXPECT_EQ(recorded_by([] { return test_utils::verify("w", std::wstring(L"ø"), std::wstring()); }, false),
            "test w failed: lhs is \" f8 00 00 00                                     '....'\", expected \"\"");
}

TEST(TestUtils, AnExceptionWhileRenderingIsTheFailure)
{
  // The exception must not leave verify: its text takes the place of the two values, and the check
  // returns false.
  EXPECT_EQ(recorded_by([] { return test_utils::verify("r", Unprintable(), Unprintable()); }, false),
            "test r failed: exception caught: cannot render");
}

TEST(TestUtils, ThrowChecksNameWhatWasThrown)
{
  std::function<void()> const returns = [] {};
  // This one and the next carry the same text, so only the type can decide between them.
  std::function<void()> const derived = [] { throw Derived_error("linie 3: Kundenavn må ikke være tomt"); };
  std::function<void()> const other = [] { throw std::runtime_error("linie 3: Kundenavn må ikke være tomt"); };
  std::function<void()> const other_text = [] { throw std::runtime_error("noget andet"); };
  // Not a std::exception, so there is no what() to report or to match against a pattern.
  std::function<void()> const an_int = [] { throw 17; };
  std::string const pattern = "linie 3.*Kundenavn";

  struct Case {
    char const* name;
    std::function<bool()> check;
    char const* recorded;
  };
  Case const cases[] = {
      {"plain, returns", [&] { return test_utils::verify_throws<std::invalid_argument>("t", returns); },
       "test t failed: no exception caught"},
      {"plain, derived", [&] { return test_utils::verify_throws<std::invalid_argument>("t", derived); }, ""},
      {"plain, other", [&] { return test_utils::verify_throws<std::invalid_argument>("t", other); },
       "test t failed: unexpected exception type: std::exception caught: \"linie 3: Kundenavn må ikke være tomt\""},
      {"plain, int", [&] { return test_utils::verify_throws<std::invalid_argument>("t", an_int); },
       "test t failed: unexpected exception type caught"},
      {"pattern, returns", [&] { return test_utils::verify_throws<std::invalid_argument>("p", returns, pattern); },
       "test p failed: no exception caught"},
      {"pattern, match in the middle",
       [&] { return test_utils::verify_throws<std::invalid_argument>("p", derived, "3: Kunde"); }, ""},
      {"pattern, no match",
       [&] { return test_utils::verify_throws<std::invalid_argument>("p", derived, "Genvej"); },
       "test p failed: unexpected what(): \"linie 3: Kundenavn må ikke være tomt\", expected pattern \"Genvej\""},
      {"pattern, other type matching",
       [&] { return test_utils::verify_throws<std::invalid_argument>("p", other, pattern); },
       "test p failed: unexpected exception type std::exception, but correct what() pattern"},
      {"pattern, other type not matching",
       [&] { return test_utils::verify_throws<std::invalid_argument>("p", other_text, pattern); },
       "test p failed: unexpected exception type std::exception and unexpected pattern: \"noget andet\""},
      {"pattern, int", [&] { return test_utils::verify_throws<std::invalid_argument>("p", an_int, pattern); },
       "test p failed: unknown exception type caught"},
      {"nothrow, returns", [&] { return test_utils::verify_nothrow("n", returns); }, ""},
      {"nothrow, exception", [&] { return test_utils::verify_nothrow("n", other_text); },
       "test n failed: exception caught: noget andet"},
      {"nothrow, int", [&] { return test_utils::verify_nothrow("n", an_int); },
       "test n failed: unexpected exception type caught"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expected text marks a check that must pass, so the table needs no column for the
    // result: "plain, derived" gives true, "plain, returns" gives false.
    bool const passes = *c.recorded == '\0';
    EXPECT_EQ(recorded_by(c.check, passes), c.recorded);
  }
}

TEST(TestUtils, ABadPatternIsAProgrammingErrorThatLeavesTheCheck)
{
  // std::regex_error derives from std::runtime_error, the very type asked for here. The error in
  // the pattern must therefore come out of the call, not be taken for the expected exception or
  // recorded as a failed check.
  EXPECT_THROW(test_utils::verify_throws<std::runtime_error>(
                   "bad", [] { throw std::runtime_error("x"); }, "(unclosed"),
               std::regex_error);
}

TEST(TestUtils, VerboseSettingDecidesWhatReachesStandardOutput)
{
  struct Case {
    int verbose;
    char const* output;
  };
  // At 0 nothing is printed, at 1 only the failure, at 2 the pass as well.
  constexpr Case cases[] = {
      {0, ""},
      {1, "test v2 failed: lhs is \"1\", expected \"2\"\n"},
      {2, "test v1 passed\ntest v2 failed: lhs is \"1\", expected \"2\"\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.verbose);
    test_utils::verbose = c.verbose;
    testing::internal::CaptureStdout();
    test_utils::verify("v1", 1, 1);
    test_utils::verify("v2", 1, 2);
    // Taken before the comparison, so that a message from gtest itself cannot end up in the text.
    std::string const output = testing::internal::GetCapturedStdout();
    // Reset in each round, so the tests that follow run silently.
    test_utils::verbose = 0;
    EXPECT_EQ(output, c.output);
  }
}

TEST(TestUtils, PassesAreLoggedAtDebugLevelAndFailuresAtErrorLevel)
{
  auto& control = logging::logging_control::control;
  test_support::Log_capture log;
  for (auto level : {logging::severity_level::info, logging::severity_level::debug}) {
    SCOPED_TRACE(static_cast<int>(level));
    // Without this the second round would still hold the first round's line and count three
    // instead of two.
    log.clear();
    control.set_level(level);
    test_utils::verify("l1", 1, 1);
    test_utils::verify("l2", 1, 2);
    auto const& captured = log.lines();
    // At info the pass is filtered out and one line is left; at debug there are two. The assertion
    // stops the test here because front and back need a line to refer to.
    ASSERT_EQ(captured.size(), level == logging::severity_level::debug ? 2u : 1u);
    EXPECT_EQ(captured.back().level, logging::severity_level::error);
    EXPECT_NE(captured.back().text.find("test l2 failed: lhs is \"1\", expected \"2\""), std::string::npos);
    if (level == logging::severity_level::debug) {
      EXPECT_EQ(captured.front().level, logging::severity_level::debug);
      EXPECT_NE(captured.front().text.find("test l1 passed"), std::string::npos);
    }
  }
  control.set_level(logging::severity_level::info);
}
