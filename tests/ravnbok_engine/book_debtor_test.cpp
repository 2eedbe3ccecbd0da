/*
 * Exercises the debtor side of a Book: switching debtor accounting on, numbering invoices, and
 * keeping the registers of customers, products and company information. Tests build a book in the
 * fixture's home folder, change it, and check the book in memory, its journal comments and its
 * files. Where a test assigns an empty Book() before open(), the first book is closed, so that the
 * values compared afterwards come from the folder. expect_refused pairs a refusal with its exact
 * message and proves that neither folder nor memory moved, which lets several refusals follow each
 * other on one book. The last tests fail system calls one by one and call changes on a book that
 * holds nothing.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/book.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace quorix::book_edit_fixture;
using book_folders::tree;
using test_support::read_file;
using namespace std::literals;

namespace {

using Book_debtor_test = Book_edit_test;

// A new uuid on each call makes two customers with equal shortcuts different customers. A test
// that later updates or deletes one must therefore keep the returned object instead of calling
// this again.
Customer customer(std::u8string const& shortcut, std::u8string const& name)
{
  Customer c;
  c.assign_uuid();
  c.shortcut = shortcut;
  c.name = name;
  return c;
}

// The text has a default because most callers here care about the shortcut alone. As with
// customer(), the uuid is new on each call, so the object must be kept if the stored product is to
// be changed or deleted later.
Product product(std::u8string const& shortcut, std::u8string const& text = u8"Vare")
{
  Product p;
  p.assign_uuid();
  p.shortcut = shortcut;
  p.text = text;
  p.unit_price = Money(100);
  return p;
}

// Takes the journal's size from before a change as first, which is then the index of the first
// entry added by it. If nothing was added, the loop does not run and the result is empty.
std::vector<std::u8string> comments_after(Book const& book, std::size_t first)
{
  std::vector<std::u8string> texts;
  auto const& entries = book.cget_journal().get_all_entries();
  for (auto i = first; i < entries.size(); ++i) texts.push_back(entries[i].text);
  return texts;
}

// Keeps the order of the register, since the product test checks position as well as content.
std::vector<std::u8string> shortcuts_of(std::vector<Product> const& products)
{
  std::vector<std::u8string> shortcuts;
  for (auto const& p : products) shortcuts.push_back(p.shortcut);
  return shortcuts;
}

TEST_F(Book_debtor_test, ActivationMarksTheDebtorAccountAndTheFirstNumber)
{
  auto book = create();
  EXPECT_FALSE(book.is_debtor_account(Account(5600)));
  // A copy, not a reference: the comparison after activation needs the journal as it was before.
  auto const entries = book.cget_journal().get_all_entries();
  // "Fragt" begins with F, but not with F and a digit.
  book.activate_debtor_accounting(book.cget_layout().get_account_description(Account(5600)), Invoice_number(100));

  // The chart gave account 5600 the plain shortcut "deb". Activation turns it into the special
  // shortcut "&deb" and leaves the name, the type and the balance flag as they were.
  auto const debtor = book.get_debtor_account();
  EXPECT_EQ(debtor, Account_description(Account(5600), u8"Debitorer", Account_type::asset, u8"&deb", u8"", Account(),
                                        true, ERST_number()));
  EXPECT_TRUE(book.is_debtor_account(Account(5600)));
  // Account 5600 and invoice 5600 share their digits but are different kinds of number, and only
  // the account may match.
  EXPECT_FALSE(book.is_debtor_account(Account_or_invoice_number(Invoice_number(5600))));
  EXPECT_EQ(book.get_metadata().get(Metadata::debtor_accounting_label), u8"ja");
  EXPECT_EQ(book.get_metadata().get(Metadata::next_invoice_number_label), u8"F100");
  EXPECT_EQ(book.cget_journal().get_all_entries(), entries) << "activation leaves no comment";

  book = Book();
  auto const reopened = open(u8"Ravn ApS 2024");
  EXPECT_TRUE(reopened.debtor_accounting_is_used());
  EXPECT_EQ(reopened.get_debtor_account_number(), Account(5600));
  EXPECT_EQ(reopened.get_next_invoice_number(), Invoice_number(100));
}

// Walks through the refusals one at a time, removing each obstacle before the next is set up. An
// obstacle left in place could answer for a later case and hide the check meant there.
TEST_F(Book_debtor_test, ActivationIsRefusedInOrderAndChangesNothing)
{
  // post() books -100 on account 1000 and the counter-entry of 100 on account 5820. The
  // counter-entry is what makes 5820 an asset account with postings further down.
  auto book = post(create(), Simple_date(2024, 3, 1), Account_or_invoice_number(Account(1000)), Money(-100));
  // Looks the account up when called, through a reference to the book, so accounts added in the
  // course of the test are found too.
  auto const chart_account = [&book](long number) {
    return book.cget_layout().get_account_description(Account(number));
  };
  auto const named_like_invoice = [](std::string const& account) {
    return "Konto \"" + account +
           "\" har et navn eller genvej,\nder starter med 'F' efterfulgt af et ciffer.\n"
           "Dette fungerer ikke sammen med debitorsystemet, da konti med navne af denne type\n"
           "anvendes til fakturakonti.\nFor at kunne aktivere debitormodulet, må du derfor omdøbe kontoen.";
  };
  // Copies the account and number into the returned closure, because expect_refused runs it after
  // the arguments here are gone.
  auto const activate = [&](Account_description account, Invoice_number first = Invoice_number(1)) {
    return [account, first](Book& b) { b.activate_debtor_accounting(account, first); };
  };

  // The lower-case f shows that the check of names ignores case.
  book.add_account(account(1200, u8"f1 Porto"));
  expect_refused(book, activate(chart_account(5600)), named_like_invoice("1200, f1 Porto"));
  // Deleted so that the next refusal can only come from account 1210, whose shortcut F2 is at
  // fault while its name is harmless.
  book.delete_account(Account(1200));
  book.add_account(account(1210, u8"Porto", Account_type::expense, u8"F2"));
  expect_refused(book, activate(chart_account(5600)), named_like_invoice("1210, Porto"));
  book.delete_account(Account(1210));

  expect_refused(book, activate(Account_description()), "Ugyldig debitorkonto");
  // The description is complete and of the right type, but the chart has no account 5700 yet, and
  // that alone makes it invalid here.
  expect_refused(book, activate(account(5700, u8"Kasse", Account_type::asset)), "Ugyldig debitorkonto");
  expect_refused(book, activate(chart_account(5820)), "Der findes allerede posteringer på konto 5820");
  expect_refused(book, activate(chart_account(6000)), "Konto 6000 er ikke en aktivkonto");
  expect_refused(book, activate(chart_account(5600), Invoice_number()), "Første fakturanummer er ikke gyldigt");
  // With 5700 now in the chart and holding "&deb", activating 5600 would give the special shortcut
  // to two accounts.
  book.add_account(account(5700, u8"Kasse", Account_type::asset, u8"&deb"));
  expect_refused(book, activate(chart_account(5600)),
                 "Den specielle genvej '&deb' er allerede defineret for konto 5700, Kasse");

  // Tried with 5700, which is accepted a few lines below, so the write protection is the only
  // thing left to refuse it.
  book.set_read_only(true);
  expect_refused(book, activate(chart_account(5700)), "Regnskabet er skrivebeskyttet");
  book.set_read_only(false);
  // The account that carries the special shortcut already may become the
  // debtor account.
  book.activate_debtor_accounting(chart_account(5700), Invoice_number(1));
  EXPECT_EQ(book.get_debtor_account_number(), Account(5700));

  // Needs a name of its own, since the first book still exists in the same user folder.
  auto closed = create(u8"Lukket");
  closed.set_closed();
  expect_refused(closed, activate(closed.cget_layout().get_account_description(Account(5600))),
                 "Regnskabet er afsluttet");
}

TEST_F(Book_debtor_test, NextInvoiceNumberChangesWithAComment)
{
  auto book = create(u8"Ravn ApS 2024", true);
  expect_refused(book, [](Book& b) { b.change_next_invoice_number(Invoice_number()); },
                 "Ugyldig værdi for næste fakturanummer");
  // The fixture starts debtor books at invoice number 2, so setting 2 is no change. It must write
  // nothing, neither a comment nor a file.
  auto const folder = tree(home.path());
  book.change_next_invoice_number(Invoice_number(2));
  EXPECT_EQ(tree(home.path()), folder);

  book.change_next_invoice_number(Invoice_number(10));
  EXPECT_EQ(last_comment(book), u8"Næste fakturanummer ændret fra F2 til F10");
  book.set_read_only(true);
  expect_refused(book, [](Book& b) { b.change_next_invoice_number(Invoice_number(11)); },
                 "Regnskabet er skrivebeskyttet");
  book = Book();
  EXPECT_EQ(open(u8"Ravn ApS 2024").get_next_invoice_number(), Invoice_number(10));
}

TEST_F(Book_debtor_test, CompanyInformationIsReplacedWhole)
{
  auto book = create();
  // The fixture's book already has an official name. Comparing the whole object after reopening
  // would also reveal a key left over from the old information.
  Company_information information;
  information[Company_information::official_name_key] = u8"Ravn & Co. ApS";
  information[Company_information::cvr_key] = u8"12345678";
  book.update_company_information(information);
  book.set_read_only(true);
  expect_refused(book, [](Book& b) { b.update_company_information({}); }, "Regnskabet er skrivebeskyttet");
  book = Book();
  EXPECT_EQ(open(u8"Ravn ApS 2024").cget_company_information(), information);
}

TEST_F(Book_debtor_test, CustomersChangeWithCommentsAndNeverLoseTheirInvoices)
{
  // One invoice on the fixture's customer is what later prevents that customer from being deleted.
  std::map<Invoice_number, Invoice> invoices;
  add_invoice(invoices, Invoice(customer_uuid, Invoice_number(1), Simple_date(2024, 3, 1), Simple_date(2024, 3, 15),
                                Money(1250)));
  auto book = create(u8"Ravn ApS 2024", true, invoices);
  // Marks where the comments of this test begin, after those written when the book was created.
  auto const first = book.cget_journal().get_all_entries().size();
  auto const ravn = book.cget_customers().from_uuid(customer_uuid);

  auto const alfa = customer(u8"a", u8"Alfa ApS");
  book.add_customer(alfa);
  // Two new customers of one shortcut refuse the whole list.
  expect_refused(book, [](Book& b) { b.add_customers({customer(u8"g", u8"Gamma"), customer(u8"G", u8"Gamma 2")}); },
                 "Kunde med navn eller genvej 'G' findes allerede");
  auto beta = customer(u8"b", u8"Beta ApS");
  book.add_customers(std::vector<Customer>{beta, customer(u8"c", u8"Ceta ApS")});
  // A new phone number is stored without a comment, whereas the new name below gets one. The
  // expected list therefore has one line for Beta's two updates.
  beta.phone = u8"11223344";
  book.update_customer(beta);
  beta.name = u8"Beta A/S";
  book.update_customer(beta);

  // Alfa could be deleted alone, but the list also names a customer with an invoice. The whole
  // list is refused, and Alfa must still be there for the next call.
  expect_refused(book, [&](Book& b) { b.delete_customers({alfa, ravn}); },
                 "Kunde 'Ravn & Søn ApS' kan ikke slettes, da der er registreret fakturaer hørende til denne kunde");
  book.delete_customers({alfa});
  EXPECT_EQ(comments_after(book, first),
            (std::vector<std::u8string>{u8"Ny kunde 'Alfa ApS'", u8"Ny kunde 'Beta ApS'", u8"Ny kunde 'Ceta ApS'",
                                        u8"Kunde 'Beta ApS'->'Beta A/S'", u8"Slettet kunde 'Alfa ApS'"}));

  // Protecting the book adds a comment of its own, so this has to come after the comments were
  // compared.
  book.set_read_only(true);
  expect_refused(book, [](Book& b) { b.add_customer(customer(u8"d", u8"Delta")); }, "Regnskabet er skrivebeskyttet");
  auto const customers = text_of(book.cget_customers());
  book = Book();
  auto const reopened = open(u8"Ravn ApS 2024");
  EXPECT_EQ(text_of(reopened.cget_customers()), customers);
  EXPECT_EQ(reopened.cget_customers().from_uuid(beta.internal_uuid).phone, u8"11223344");
}

TEST_F(Book_debtor_test, ProductsKeepUniqueShortcutsAndAnUpdatedOneMovesLast)
{
  auto book = create();
  auto const km = product(u8"km", u8"Kørsel");
  book.add_product(km);
  expect_refused(book, [](Book& b) { b.add_products({product(u8"x"), product(u8"X")}); },
                 "En vare med genvej \"X\" findes allerede.");
  expect_refused(book, [](Book& b) { b.add_product(product(u8"")); }, "Varen skal have et navn");

  // The fixture's only product, "timer", stands first because "km" was added after it. The copy
  // keeps its uuid and so updates the stored product.
  auto timer = book.cget_products().front();
  timer.text = u8"Rådgivning";
  // The updated product goes to the end: timer, km becomes km, timer.
  book.update_product(timer);
  EXPECT_EQ(shortcuts_of(book.cget_products()), (std::vector<std::u8string>{u8"km", u8"timer"}));
  auto renamed = km;
  // Differs from "timer" in case alone, and that product has another uuid, so the rename is a
  // clash.
  renamed.shortcut = u8"TIMER";
  expect_refused(book, [&](Book& b) { b.update_product(renamed); }, "En vare med genvej \"TIMER\" findes allerede.");

  book.delete_products({km});
  book.delete_product(timer);
  // With both products gone the file keeps its heading line, so an empty register still has a file
  // with columns.
  EXPECT_EQ(read_file(folder_of(book) / "varer.csv"),
            "\"uuid\";\"genvej\";\"tekst\";\"enhedspris\";\"enhed\";\"konto\";\"momskode\";\"mere1\";\"mere2\";"
            "\"mere3\";\"mere4\"\n");
}

TEST_F(Book_debtor_test, InvoiceBalancesComeFromTheJournal)
{
  // Three kinds of invoice: an ordinary one of 1250, a credit of -250 without a due date, and one
  // whose customer is not in the register.
  std::map<Invoice_number, Invoice> invoices;
  add_invoice(invoices, Invoice(customer_uuid, Invoice_number(1), Simple_date(2024, 3, 1), Simple_date(2024, 3, 15),
                                Money(1250)));
  add_invoice(invoices, Invoice(customer_uuid, Invoice_number(2), Simple_date(2024, 3, 5), Simple_date(), Money(-250)));
  add_invoice(invoices, Invoice("en slettet kunde", Invoice_number(3), Simple_date(2024, 3, 9),
                                Simple_date(2024, 3, 23), Money(100)));
  auto book = create(u8"Ravn ApS 2024", true, invoices);
  // post() takes the book over, closes it and returns it opened again, hence the move in and the
  // assignment back. Invoices 1 and 2 get postings; invoice 3 gets none.
  book = post(std::move(book), Simple_date(2024, 3, 1), Account_or_invoice_number(Invoice_number(1)), Money(1250),
              u8"F1");
  book = post(std::move(book), Simple_date(2024, 3, 5), Account_or_invoice_number(Invoice_number(2)), Money(-250),
              u8"F2");

  auto const rows = book.get_invoice_balance_list();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].customer_name, u8"Ravn & Søn ApS");
  EXPECT_EQ(rows[0].balance, Money(1250));
  EXPECT_EQ(rows[1].invoice_number, Invoice_number(2));
  EXPECT_EQ(rows[1].balance, Money(-250));
  EXPECT_EQ(rows[2].customer_name, u8"");
  EXPECT_EQ(rows[2].total, Money(100));
  // No posting gives an invalid balance, which is something else than a balance of zero. The total
  // of 100 comes from the invoice itself and is present all the same.
  EXPECT_FALSE(rows[2].balance.is_valid()) << "nothing posted on it";
  // Without the settled ones: invoice 3 has nothing open.
  auto const open = book.get_invoice_balance_list(false);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].customer_name, u8"Ravn & Søn ApS");
  EXPECT_EQ(open[1].invoice_number, Invoice_number(2));
  EXPECT_EQ(open[1].balance, Money(-250));

  // The sum over the customer's two posted invoices: 1250 - 250 = 1000.
  EXPECT_EQ(book.get_balance_for_customer(customer_uuid), Money(1000));
  // An unknown customer gets a valid zero, unlike the invalid balance of an invoice without
  // postings.
  EXPECT_EQ(book.get_balance_for_customer("ingen"), Money::nullvalue());
  EXPECT_TRUE(book.get_balance_for_customer("ingen").is_valid());
  EXPECT_TRUE(create(u8"Uden fakturaer").get_invoice_balance_list().empty());
  // Listing is allowed on a book that holds nothing, while get_balance_for_customer on such a book
  // ends the program, as the last test shows.
  EXPECT_TRUE(Book().get_invoice_balance_list().empty());
}

// The list looks each customer's name up once and keeps it by uuid: every
// row must still carry its own customer's name, whatever the uuids look like
// and however many customers there are.
TEST_F(Book_debtor_test, EveryInvoiceRowNamesItsOwnCustomer)
{
  std::vector<Customer> customers;
  for (int i = 0; i < 150; ++i)
    customers.push_back(customer(u8"k" + to_u8string(std::to_string(i)), u8"Kunde " + to_u8string(std::to_string(i))));
  // Alike but for one character, first or last, and shorter than a word.
  for (auto const* uuid : {"00000000-0000-0000-0000-000000000001", "10000000-0000-0000-0000-000000000000", "k", "k2"}) {
    auto c = customer(u8"u" + to_u8string(uuid), u8"Kunde " + to_u8string(uuid));
    // Replaces the uuid assigned by customer(). The uuid "k2" is also the shortcut of another
    // customer above, so a lookup that mixed up the two would give a wrong name.
    c.internal_uuid = uuid;
    customers.push_back(c);
  }

  std::map<Invoice_number, Invoice> invoices;
  // Raised before each use, so numbering starts at 1. The 154 customers take 1 to 154 in the first
  // round and 155 to 308 in the second; the three unknown uuids follow, 311 invoices in all.
  long long number = 0;
  // Each customer twice, far apart; and uuids of no customer.
  for (int round = 0; round < 2; ++round)
    for (auto const& c : customers)
      add_invoice(invoices, Invoice(c.internal_uuid, Invoice_number(++number), Simple_date(2024, 3, 1), Simple_date(),
                                    Money(100)));
  for (auto const* unknown : {"ukendt", "00000000-0000-0000-0000-000000000002", ""})
    add_invoice(invoices,
                Invoice(unknown, Invoice_number(++number), Simple_date(2024, 3, 1), Simple_date(), Money(100)));
  auto book = create(u8"Ravn ApS 2024", true, invoices);
  // The invoices are in the book before their customers are registered, so names have to be found
  // when the list is made.
  book.add_customers(customers);

  auto const rows = book.get_invoice_balance_list();
  ASSERT_EQ(rows.size(), invoices.size());
  for (auto const& row : rows) {
    SCOPED_TRACE(row.customer_uuid);
    // The direct lookup in the register serves as the reference for the name that the list kept.
    EXPECT_EQ(row.customer_name, book.cget_customers().name_from_uuid(row.customer_uuid));
  }
  // Compared with the customer made above and not with the register, so this would still fail if
  // both lookups were wrong in the same way.
  EXPECT_EQ(rows.front().customer_name, customers.front().name);
  EXPECT_EQ(rows.back().customer_name, u8"");
}

TEST_F(Book_debtor_test, ActivationAndNextNumberAreAllOrNothing)
{
  // The book must be made from the files passed in, not from the fixture's user_files, because
  // each try runs in a user folder of its own.
  expect_all_or_nothing([this](Ravnbok_user_files& files) { return create(files); },
                        [](Book& b) {
                          b.activate_debtor_accounting(b.cget_layout().get_account_description(Account(5600)),
                                                       Invoice_number(1));
                        });
  // Debtor accounting is on and the number goes from 2 to 10. Setting 2 again would change nothing
  // and leave no write to fail.
  expect_all_or_nothing([this](Ravnbok_user_files& files) { return create(files, u8"Ravn ApS 2024", true); },
                        [](Book& b) { b.change_next_invoice_number(Invoice_number(10)); });
}

TEST_F(Book_debtor_test, RegisterChangesAreAllOrNothing)
{
  auto const make = [this](Ravnbok_user_files& files) { return create(files); };
  // Two customers in one call, so that a fault between them would show as a register with only the
  // first.
  expect_all_or_nothing(make, [](Book& b) {
    b.add_customers(std::vector<Customer>{customer(u8"a", u8"Alfa ApS"), customer(u8"b", u8"Beta ApS")});
  });
  expect_all_or_nothing(make, [](Book& b) {
    auto timer = b.cget_products().front();
    timer.unit_price = Money(900);
    b.update_product(timer);
  });
}

// Runs each change in a child process, since the expected outcome is the end of the program. Calls
// with empty lists are included: having nothing to do must not skip the check that the book is
// valid.
TEST_F(Book_debtor_test, EveryChangeOfTheEmptyBookIsAFatalErrorNamingItself)
{
  struct Case {
    std::string name;
    std::function<void(Book&)> change;
  };
  // The functions capture nothing; customer_uuid is within reach because it is a static member of
  // the fixture.
  Case const cases[] = {
      {"activate_debtor_accounting",
       [](Book& b) { b.activate_debtor_accounting(account(5600, u8"Debitorer"), Invoice_number(1)); }},
      {"change_next_invoice_number", [](Book& b) { b.change_next_invoice_number(Invoice_number(1)); }},
      {"update_company_information", [](Book& b) { b.update_company_information({}); }},
      {"add_customer", [](Book& b) { b.add_customer(customer(u8"a", u8"Alfa")); }},
      {"add_customers", [](Book& b) { b.add_customers(Customers()); }},
      {"update_customer", [](Book& b) { b.update_customer(customer(u8"a", u8"Alfa")); }},
      {"delete_customers", [](Book& b) { b.delete_customers({}); }},
      {"add_product", [](Book& b) { b.add_product(product(u8"km")); }},
      {"add_products", [](Book& b) { b.add_products({}); }},
      {"update_product", [](Book& b) { b.update_product(product(u8"km")); }},
      {"delete_product", [](Book& b) { b.delete_product(product(u8"km")); }},
      {"delete_products", [](Book& b) { b.delete_products({}); }},
      {"get_balance_for_customer", [](Book& b) { b.get_balance_for_customer(customer_uuid); }},
  };
  for (auto const& c : cases) {
    Book book;
    // The pattern is a regular expression matched against the error output, hence the escaped
    // parentheses. The name must match the method called, so a check reported under another
    // method's name fails the case.
    EXPECT_EXIT(c.change(book), testing::ExitedWithCode(1), "Fejl detekteret i " + c.name + ": .*is_valid\\(\\)");
  }
}

}  // namespace
