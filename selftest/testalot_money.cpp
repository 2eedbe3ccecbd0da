/*
 * Checks Money through tables and single comparisons: Danish formatting, parsing, the empty
 * amount, refused texts, and arithmetic. The tables pair a label with an input and its expected
 * result, and a loop hands the rows to the helpers in test_utils. Each group builds its own
 * amounts, so the groups do not depend on the order in which they run. An empty amount is treated
 * as a state apart from zero.
 */
#include <stdexcept>
#include <string>
#include <string_view>

#include "quorix/money.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using test_utils::verify;

// Fixes the argument to std::string_view, so that a char pointer from a table reaches Money as
// text.
Money text_money(std::string_view text) { return Money(text); }

void text_output()
{
  struct Row {
    char const* label;
    Money amount;
    bool with_sign;
    char const* expected;
  };
  // Integer arguments are whole units: 17 gives 17,00. An amount between -1 and 0 keeps its minus
  // although its whole part is zero, so -0.8 gives -0,80, with the decimals filled up to two.
  Row const rows[] = {
      {"mc1", Money(20000000000.13), true, "20.000.000.000,13"},
      {"mc2", Money(2000000000.13), true, "2.000.000.000,13"},
      {"mc3", Money(200000000.13), true, "200.000.000,13"},
      {"mc4", Money(20000000.13), true, "20.000.000,13"},
      {"mc5", Money(2000000.13), true, "2.000.000,13"},
      {"mc6", Money(200000.13), true, "200.000,13"},
      {"mc7", Money(20000.13), true, "20.000,13"},
      {"mc8", Money(-1234.56), true, "-1.234,56"},
      {"mc8a", Money(-1234.56), false, "1.234,56"},
      {"mc9", Money(20000.13), true, "20.000,13"},
      {"mc10", Money(17), true, "17,00"},
      {"mc11", Money(200000000000LL), true, "200.000.000.000,00"},
      {"mc12", Money(12345678), true, "12.345.678,00"},
      {"mc12a", Money(0.89), true, "0,89"},
      {"mc12b", Money(-0.8), true, "-0,80"},
      {"mc12c", Money(0.8), true, "0,80"},
      {"mc12d", Money(-0.89), true, "-0,89"},
  };
  for (auto const& row : rows) verify<std::string>(row.label, row.amount.to_string(row.with_sign), row.expected);
}

void text_input()
{
  struct Row {
    char const* label;
    Money actual;
    Money expected;
  };
  // Point and comma can each be the decimal mark. When both occur, the last one is the mark and
  // the other groups thousands: 12,345,678.90 and 12.345.678,90 give the same amount. A single
  // decimal digit means tenths, so .8 is 0.80 and not 0.08.
  Row const rows[] = {
      {"mc13", Money(12), Money(12)},
      {"mc14", Money(12), Money(12)},
      {"mc15", text_money("1234.56"), Money(1234.56)},
      {"mc17", text_money("12345678"), Money(12345678)},
      {"mc18", text_money("12345678.90"), Money(12345678.9)},
      {"mc19", text_money("12345678.9"), Money(12345678.9)},
      {"mc20", text_money("12345678,90"), Money(12345678.9)},
      {"mc21", text_money("12345678,9"), Money(12345678.9)},
      {"mc22", text_money("12,345,678.90"), Money(12345678.9)},
      {"mc23", text_money("12.345.678,90"), Money(12345678.9)},
      {"mc23", text_money("-12.345.678,90"), Money(-12345678.9)},
      {"mc24", text_money(".89"), Money(0.89)},
      {"mc24a", text_money(",89"), Money(0.89)},
      {"mc24b", text_money(".8"), Money(0.8)},
      {"mc24c", text_money(",8"), Money(0.8)},
      {"mc24d", text_money("-.89"), Money(-0.89)},
      {"mc24e", text_money("-,89"), Money(-0.89)},
      {"mc24f", text_money("-.8"), Money(-0.8)},
      {"mc24g", text_money("-,8"), Money(-0.8)},
      {"mc25", text_money(""), Money()},
  };
  for (auto const& row : rows) verify(row.label, row.actual, row.expected);
}

void the_empty_amount()
{
  // Empty text is accepted and gives an amount that prints as nothing, where Money(0.0) prints
  // 0,00 in ws4.
  verify<std::string>("mc26", text_money("").to_string(true), "");
  verify("mc27", text_money("").is_valid(), false);
  verify("mc28", Money().empty(), true);
  verify("mc29", Money().is_valid(), false);
  verify("mc30", Money().is_null(), true);
  verify("mc31", text_money(".89").is_null(), false);
}

void refused_input()
{
  struct Row {
    char const* label;
    char const* text;
  };
  // The first three rows break the grouping by three: 67 has two digits, 3 has one, 2019 has four.
  // A minus without digits is refused too, although wholly empty text is not.
  static constexpr Row rows[] = {
      {"money ctor fail 01", "12.345.67,89"}, {"money ctor fail 02", "12.345.67"},
      {"money ctor fail 03", "12.3.2019"},    {"money ctor fail 04", "junk"},
      {"money ctor fail 05", "1234!56"},      {"money ctor fail 06", "-"},
  };
  for (auto const& row : rows)
    test_utils::verify_throws<std::invalid_argument>(row.label, [&row] { (void)text_money(row.text); });
}

void arithmetic_signs_and_parts()
{
  verify("madd1", Money(2) + Money(3), Money(5));
  verify("madd2", Money(2) + Money(-3), Money(-1));
  // An empty operand adds nothing, but the sum stays empty when both are empty.
  verify("madd3", Money() + Money(17), Money(17));
  verify("madd4", (Money() + Money()).empty(), true);
  verify("meq1", Money() == text_money(""), true);
  verify("meq2", Money() != Money(0), true);
  verify("mumin1", -Money(-1234.56), Money(1234.56));
  verify("mumin2", (-Money()).empty(), true);
  verify("mumin3", -Money(0), Money(0));
  // Half of 0.13 is 0.065, which the division rounds to 0.07. Doubling that gives 0.14, so
  // dividing and multiplying back need not return the first amount.
  verify("mdiv1", Money(0.13) / 2.0, Money(0.07));
  verify("mdivmul", (Money(0.13) / 2.0) * 2.0, Money(0.14));
  verify("debcr1", Money(0).is_credit(), false);
  verify("debcr2", Money(0).is_debit(), true);
  verify<std::string>("ws1", text_money("  -1234.56").to_string(true), "-1.234,56");
  verify<std::string>("ws2", text_money("-1234.56  ").to_string(true), "-1.234,56");
  verify<std::string>("ws3", text_money(" 200000000000 ").to_string(true), "200.000.000.000,00");
  verify<std::string>("ws4", Money(0.0).to_string(true), "0,00");
  verify<std::string>("ws5", Money(0.0).to_string(false), "0,00");
  // The fraction carries the amount's sign, as whole() does: -1.17 splits into -1 and -17, which
  // add up again to -117 hundredths.
  verify("mfrac1", Money(1.17).fraction(), 17);
  verify("mfrac2", Money(-1.17).fraction(), -17);
  verify<long long>("mwhol1", Money(1.17).whole(), 1);
  verify<long long>("mwhol2", Money(-1.17).whole(), -1);
  verify("mroun1", Money(1.17).round(), Money(1.0));
  verify("mroun2", Money(1.49).round(), Money(1.0));
  // Halves go away from zero on both sides: 1.5 becomes 2 and -1.5 becomes -2.
  verify("mroun3", Money(1.5).round(), Money(2.0));
  verify("mroun4", Money(-1.17).round(), Money(-1.0));
  verify("mroun5", Money(-1.49).round(), Money(-1.0));
  verify("mroun6", Money(-1.5).round(), Money(-2.0));
}

}  // namespace

namespace testalot {

void testalot_money()
{
  text_output();
  text_input();
  the_empty_amount();
  refused_input();
  arithmetic_signs_and_parts();
}

}  // namespace testalot
