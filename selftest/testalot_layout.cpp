/*
 * Checks number parsing and the reading of account charts: numbers with and without a leading F,
 * small charts that must be refused for a given line and reason, and charts whose accounts are
 * looked up and classified. Chart texts go through string streams to the Layout constructor, which
 * throws std::runtime_error when it refuses one. The main chart is written out and read again
 * before it is queried, so those checks cover the writer as well as the reader. The groups share
 * no mutable state and do not depend on their order.
 */
#include <sstream>
#include <stdexcept>
#include <string>

#include "quorix/bounded_int.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace {

using namespace std::string_literals;
using test_utils::verify;

// Chart texts: TAB between the seven columns, LF after every line. The
// reader takes columns by position, so the header's names do not matter.
#define CHART_HEADER "konto\tnavn\ttype\tgenvej\tmoms\tsumfra\tvis\n"

constexpr char b1[] = CHART_HEADER "\n"
                                   "5\t\tt\t\tS\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\t\t10\t\n";
constexpr char b2[] = CHART_HEADER "5\ttekst\tt\t\t\t\t\n"
                                   "1000\tsalg1\tz\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\t\t10\t\n";
constexpr char b3[] = CHART_HEADER "5\ttekst\tt\tg\t\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\t\t10\t\n";
// The one chart of this group that is accepted: a sum account, unlike a text account, may have a
// shortcut.
constexpr char b4[] = CHART_HEADER "5\ttekst\tt\t\t\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\tg\t\t10\t\n";
// A VAT code is refused on a text account here, and in the next three charts on a sum, an asset
// and a liability account. The S on income account 1000 is allowed, as the accepted chart above
// shows.
constexpr char b5[] = CHART_HEADER "5\ttekst\tt\t\tS\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\t\t10\t\n";
constexpr char b6[] = CHART_HEADER "5\ttekst\tt\t\t\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\tS\t10\t\n";
constexpr char b7[] = CHART_HEADER "56000\tdebitorer\ta\t\tS\t\tx\n";
constexpr char b8[] = CHART_HEADER "86000\tsalgsmoms\tp\t\tS\t\t\n";
// The VAT code of the sum account is one blank.
constexpr char b9[] = CHART_HEADER "5\ttekst\tt\t\t\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\t \t\t\n";
// A sum-from of 0 is filled in but is no valid account number, so the message differs from the one
// for the empty field in the chart above.
constexpr char b10[] = CHART_HEADER "5\ttekst\tt\t\t\t\t\n"
                                    "1000\tsalg1\ti\to\tS\t\t\n"
                                    "1996\tsum omsæt\tsi\t\t \t0\t\n";
// A sum has to start from an account below its own number, and 2000 is above 1996.
constexpr char b11[] = CHART_HEADER "1996\tsum omsæt\tsi\t\t\t2000\t\n";
// Names and shortcuts form one common set in which a text can be used once. Here two accounts have
// the same name, though their shortcuts o and p differ.
constexpr char b12[] = CHART_HEADER "1000\tsalg1\ti\to\tS\t\t\n"
                                    "1001\tsalg1\ti\tp\tS\t\t\n";
// The shortcut of 1001 repeats the name of 1000.
constexpr char b13[] = CHART_HEADER "1000\tsalg1\ti\to\tS\t\t\n"
                                    "1001\tsalg2\ti\tsalg1\tS\t\t\n";
// The reverse case: the name of 1001 repeats the shortcut o of 1000.
constexpr char b14[] = CHART_HEADER "1000\tsalg1\ti\to\tS\t\t\n"
                                    "1001\to\ti\tq\tS\t\t\n";

// Every type with a sum-from of 1, which only the sum types keep.
constexpr char c1[] = CHART_HEADER "5\tk5\tt\t\t\t1\t\n"
                                   "6\tk6\ti\t\t\t1\t\n"
                                   "7\tk7\tu\t\t\t1\t\n"
                                   "8\tk8\ta\t\t\t1\t\n"
                                   "9\tk9\tp\t\t\t1\t\n"
                                   "10\tk10\tsi\t\t\t1\t\n"
                                   "11\tk11\tsu\t\t\t1\t\n"
                                   "12\tk12\tsa\t\t\t1\t\n"
                                   "13\tk13\tsp\t\t\t1\t\n";

// The chart for the lookups. The name of account 5 holds a semicolon, a comma and non-ASCII
// letters, which have to come through writing and reading unchanged.
constexpr char d1[] = CHART_HEADER "5\ttekst;,æø\tt\t\t\t\t\n"
                                   "1000\tsalg1\ti\to\tS\t\t\n"
                                   "1996\tsum omsæt\tsi\t\t\t10\t\n"
                                   "7400\tsmå\tu\ts\tK\t\t\n"
                                   "7995\tsum kontor\tsu\t\t\t5700\t\n"
                                   "56000\tdebitorer\ta\t\t\t\tx\n"
                                   "58000\tbank\ta\tb\t\t\tx\n"
                                   "58995\tsum3\tsa\t\t\t54999\t\n"
                                   "86000\tsalgsmoms\tp\t\t\t\t\n"
                                   "86200\tkøbsmoms\tp\t\t\t\t\n"
                                   "86900\tmomsafregning\tp\t\t\t\t\n"
                                   "99999\tbalancekontrol\tsk\t\t\t1\tx\n";

#undef CHART_HEADER

// Guards the texts against a lost or added TAB or blank, which could shift a column and make a
// chart fail for another reason than the intended one. The lengths are UTF-8 bytes without the
// closing zero: b11 has 39 for the header and 27 for its row, where æ takes two.
static_assert(sizeof b1 - 1 == 94 && sizeof b2 - 1 == 97 && sizeof b3 - 1 == 98 && sizeof b4 - 1 == 98);
static_assert(sizeof b5 - 1 == 98 && sizeof b6 - 1 == 98 && sizeof b7 - 1 == 63 && sizeof b8 - 1 == 62);
static_assert(sizeof b9 - 1 == 96 && sizeof b10 - 1 == 97 && sizeof b11 - 1 == 66 && sizeof b12 - 1 == 77);
static_assert(sizeof b13 - 1 == 81 && sizeof b14 - 1 == 73 && sizeof c1 - 1 == 159 && sizeof d1 - 1 == 313);

// A leading F marks an invoice, digits alone a regular number. Text that does not fit gives an
// invalid object and no exception, so validity has to be asked for.
void account_or_invoice_numbers()
{
  using N = Account_or_invoice_number;
  auto const n = [](char const* text) { return N(std::string(text)); };

  verify("layout 00a.1", n("12345").is_valid(), true);
  verify("layout 00a.2", n("12345").is_regular(), true);
  verify("layout 00a.3", n("12345").is_invoice(), false);
  // The value holds the number without its kind, so it can be handed on to Account_number here and
  // to Invoice_number in 00a.9.
  verify("layout 00a.4", Account_number(n("12345").get_value()).is_valid(), true);
  verify("layout 00a.5", n("12345").get_value(), 12345LL);
  verify("layout 00a.6", n("F12345").is_valid(), true);
  verify("layout 00a.7", n("F12345").is_regular(), false);
  verify("layout 00a.8", n("F12345").is_invoice(), true);
  verify("layout 00a.9", Invoice_number(n("12345").get_value()).is_valid(), true);
  verify("layout 00a.10", n("F12345").get_value(), 12345LL);
  verify("layout 00a.11", n("12345").to_string(), "12345"s);
  // The text form puts back the F that the value leaves out.
  verify("layout 00a.12", n("F1234567").to_string(), "F1234567"s);
  // A default object is invalid but still counts as regular, so is_regular() cannot stand in for
  // is_valid(). Its value gives an invalid number of either kind.
  verify("layout 00a.13", N().is_valid(), false);
  verify("layout 00a.14", N().is_regular(), true);
  verify("layout 00a.15", Account_number(N().get_value()).is_valid(), false);
  verify("layout 00a.16", Invoice_number(N().get_value()).is_valid(), false);
  // An F without digits is not an invoice, and the cast gives an invalid Invoice_number whose text
  // is empty.
  verify("layout 00a.17", n("F").is_invoice(), false);
  verify("layout 00a.18", static_cast<Invoice_number>(n("F")).is_valid(), false);
  verify("layout 00a.19", static_cast<Invoice_number>(n("F")).to_string(), ""s);
  // Length limits: a regular number is valid with five digits but not with six, an invoice number
  // with five but not with nine.
  verify("layout 00a.20", n("123456").is_valid(), false);
  verify("layout 00a.21", n("F123456789").is_valid(), false);
}

// Expects a std::runtime_error whose message fits the pattern. The patterns passed in name a line,
// counted with the header as 1, so they also fix which row gets the blame.
void refused(char const* label, char const* chart, char const* pattern)
{
  std::istringstream in{std::string(chart)};
  // The chart is read inside the lambda because the constructor itself has to throw; the object
  // has no further use.
  test_utils::verify_throws<std::runtime_error>(label, [&in] { Layout const layout(in); }, pattern);
}

void refused_and_accepted_charts()
{
  refused("layout0.1", b1, "linie 3.*Kontonavn");
  refused("layout0.2", b2, "linie 3.*Ukendt kontotype");
  refused("layout0.3", b3, "linie 2.*Genvej");
  {
    std::istringstream in{std::string(b4)};
    test_utils::verify_nothrow("layout0.4", [&in] { Layout const layout(in); });
  }
  refused("layout0.5", b5, "linie 2.*Momskode");
  refused("layout0.6", b6, "linie 4.*Momskode");
  refused("layout0.7", b6, "linie 4.*Momskode");
  refused("layout0.8", b6, "linie 4.*Momskode");
  refused("layout0.9", b5, "linie 2.*Momskode");
  refused("layout0.10", b7, "linie 2.*Momskode");
  refused("layout0.11", b8, "linie 2.*Momskode");
  // The blank VAT code passes as no code: the complaint is about the missing sum-from and not
  // about Momskode.
  refused("layout0.12", b9, "linie 4.*manglende sum-fra");
  refused("layout0.13", b10, "linie 4.*Ugyldigt.*sum-fra");
  refused("layout0.17", b11, "linie 2.*Sum-fra er ikke lavere");
  refused("layout0.18", b12, "linie 3.*allerede brugt");
  refused("layout0.19", b13, "linie 3.*allerede brugt");
  refused("layout0.20", b14, "linie 3.*allerede brugt");
}

// A sum-from on a type that has no use for it does not make the reader refuse the chart. The value
// is dropped, and get_sum_from() gives an invalid number for accounts 5 to 9.
void sum_from_by_type()
{
  std::istringstream in{std::string(c1)};
  Layout const chart(in);
  auto const sum_from = [&chart](long long number) {
    return chart.get_account_description(Account_number(number)).get_sum_from();
  };
  verify("layout0.14a", sum_from(5).is_valid(), false);
  verify("layout0.14b", sum_from(6).is_valid(), false);
  verify("layout0.14c", sum_from(7).is_valid(), false);
  verify("layout0.14d", sum_from(8).is_valid(), false);
  verify("layout0.14e", sum_from(9).is_valid(), false);
  verify("layout0.14e", sum_from(10), Account_number(1));
  verify("layout0.14f", sum_from(11), Account_number(1));
  verify("layout0.14g", sum_from(12), Account_number(1));
  verify("layout0.14h", sum_from(13), Account_number(1));
}

// The chart of d1 after it has been written and read back.
Layout written_and_reread()
{
  std::istringstream in{std::string(d1)};
  Layout chart(in);
  std::stringstream out;
  // The output has to be a complete chart that the reader accepts, since reread is built from
  // nothing else.
  out << chart;
  out.seekg(0);
  Layout reread(out);
  // Move assignment replaces the first chart, so the caller gets what survived the round trip, and
  // the later checks also cover a moved Layout.
  chart = std::move(reread);
  return chart;
}

void lookups_stepping_and_properties(Layout const& chart)
{
  auto const by_text = [&chart](char8_t const* text) { return chart.get_account_description(std::u8string(text)); };

  // Proper accounts leave out text and sum accounts: the first is 1000 and not 5, the last is
  // 86900 and not 99999, and the step on from 1000 skips 1996 to reach 7400.
  verify("layout1.1", chart.first_proper_account(), Account_number(1000));
  verify("layout1.2", chart.last_proper_account(), Account_number(86900));
  verify("layout1.3", chart.next_proper_account(Account_number(1000)), Account_number(7400));
  // A step past either end gives the default Account_number and no exception, so a loop over the
  // accounts has to test for it.
  verify("layout1.4", chart.next_proper_account(chart.last_proper_account()), Account_number());
  verify("layout1.5", chart.previous_proper_account(chart.first_proper_account()), Account_number());
  verify("layout1.6", chart.previous_proper_account(chart.last_proper_account()), Account_number(86200));
  verify("layout1.7", by_text(u8"b").get_account_number(), Account_number(58000));
  // Case is ignored for shortcuts and names alike. An unknown text, as in 1.10, gives a
  // description whose account number is invalid.
  verify("layout1.8", by_text(u8"B").get_account_number(), Account_number(58000));
  verify("layout1.9", by_text(u8"bAnk").get_account_number(), Account_number(58000));
  verify("layout1.10", by_text(u8"nemo").get_account_number().is_valid(), false);

  // Digits given as text are looked up as an account number.
  auto const text = by_text(u8"5");
  verify("layout2.1", text.get_account_number(), Account_number(5));
  verify("layout2.2", text.get_account_name(), std::u8string(u8"tekst;,æø"));
  verify("layout2.3", text.is_text_account(), true);
  // The predicates are joined by "or", so a single true one makes the check fail, though the label
  // does not tell which.
  verify("layout2.4",
         text.is_sum_account() || text.is_debit_account() || text.is_income_account() || text.is_expense_account() ||
             text.is_operating_account() || text.is_asset_account() || text.is_liability_account() ||
             text.is_proper_account(),
         false);

  auto const income = by_text(u8"1000");
  verify("layout3.1", income.get_account_number(), Account_number(1000));
  verify("layout3.2", income.get_account_name(), std::u8string(u8"salg1"));
  verify("layout3.3", income.is_income_account(), true);
  verify("layout3.3", income.is_operating_account(), true);
  verify("layout3.4", income.is_proper_account(), true);
  verify("layout3.5",
         income.is_text_account() || income.is_sum_account() || income.is_debit_account() ||
             income.is_expense_account() || income.is_asset_account() || income.is_liability_account(),
         false);

  auto const sum_income = by_text(u8"1996");
  verify("layout4.1", sum_income.get_account_number(), Account_number(1996));
  verify("layout4.2", sum_income.get_account_name(), std::u8string(u8"sum omsæt"));
  verify("layout4.3", sum_income.is_sum_account(), true);
  // A sum of income accounts is a kind of its own: is_income_account() and is_operating_account()
  // are both false for it, so code that selects by those passes over the sums.
  verify("layout4.4", sum_income.is_sum_income_account(), true);
  verify("layout4.5", sum_income.is_operating_account(), false);
  verify("layout4.6", sum_income.is_proper_account(), false);
  verify("layout4.7",
         sum_income.is_income_account() || sum_income.is_text_account() || sum_income.is_debit_account() ||
             sum_income.is_expense_account() || sum_income.is_asset_account() || sum_income.is_liability_account(),
         false);

  auto const expense = by_text(u8"7400");
  verify("layout5.1", expense.get_account_number(), Account_number(7400));
  verify("layout5.2", expense.get_account_name(), std::u8string(u8"små"));
  verify("layout5.3", expense.is_expense_account(), true);
  verify("layout5.5", expense.is_operating_account(), true);
  verify("layout5.6", expense.is_proper_account(), true);
  // Expense and asset accounts count as debit accounts, while income and liability accounts do
  // not.
  verify("layout5.7", expense.is_debit_account(), true);
  verify("layout5.8",
         expense.is_income_account() || expense.is_sum_account() || expense.is_text_account() ||
             expense.is_asset_account() || expense.is_liability_account(),
         false);

  auto const asset = by_text(u8"56000");
  verify("layout6.1", asset.get_account_number(), Account_number(56000));
  verify("layout6.2", asset.get_account_name(), std::u8string(u8"debitorer"));
  verify("layout6.3", asset.is_asset_account(), true);
  verify("layout6.5", asset.is_balance_sheet_account(), true);
  verify("layout6.6", asset.is_proper_account(), true);
  verify("layout6.7", asset.is_debit_account(), true);
  verify("layout6.8",
         asset.is_income_account() || asset.is_expense_account() || asset.is_sum_account() ||
             asset.is_text_account() || asset.is_liability_account(),
         false);
  // Follows the x in the last column of the row. Account 86000 has that column empty and gives
  // false in 7.8.
  verify("layout 6.9", asset.get_display_balance_in_daybook(), true);

  auto const liability = by_text(u8"86000");
  verify("layout7.1", liability.get_account_number(), Account_number(86000));
  verify("layout7.2", liability.get_account_name(), std::u8string(u8"salgsmoms"));
  verify("layout7.3", liability.is_liability_account(), true);
  verify("layout7.5", liability.is_balance_sheet_account(), true);
  verify("layout7.6", liability.is_proper_account(), true);
  verify("layout7.7",
         liability.is_income_account() || liability.is_expense_account() || liability.is_sum_account() ||
             liability.is_text_account() || liability.is_asset_account() || liability.is_debit_account(),
         false);
  verify("layout 7.8", liability.get_display_balance_in_daybook(), false);

  // Type sk is a further sum type beside the four that c1 covers.
  verify("layout 100", by_text(u8"99999").is_sum_account(), true);
}

}  // namespace

namespace testalot {

void testalot_layout()
{
  account_or_invoice_numbers();
  refused_and_accepted_charts();
  sum_from_by_type();
  // The temporary chart lives until the call has returned, so the reference parameter stays valid
  // throughout.
  lookups_stepping_and_properties(written_and_reread());
}

}  // namespace testalot
