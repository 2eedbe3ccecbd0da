// A small book for the tests of the book's editing operations, with the
// check that a change is all or nothing: under a failing write the folder
// stays byte for byte and the book in memory as they were, and a change that
// succeeds leaves a folder that opens as the book in memory.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/support/test_support.hpp"

namespace quorix::book_edit_fixture {

using Account = Account_number;
using Voucher = Transaction_number;

inline constexpr std::string_view chart_text =
    "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
    "1000;Salg;i;s;S\n"
    "1100;Fragt;o\n"
    "1500;Overskrift;t\n"
    "1900;Periodens resultat;si;&pr;;1000\n"
    "5600;Debitorer;a;deb;;;ja\n"
    "5820;Bank;a;b\n"
    "6000;Salgsmoms;p\n"
    "7000;Årets resultat;p;&or\n";

inline constexpr std::string_view vat_text =
    "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
    "S;6000;2020-01-01;25;1;Salgsmoms\n";

inline Layout chart(std::string_view text = chart_text)
{
  std::istringstream in{std::string(text)};
  return Layout(in);
}

inline Vat_codes vat_codes()
{
  std::istringstream in{std::string(vat_text)};
  return Vat_codes(in);
}

inline Account_description account(long number, std::u8string const& name, Account_type type = Account_type::expense,
                                   std::u8string const& shortcut = u8"")
{
  std::vector<std::u8string> shortcuts;
  if (!shortcut.empty()) shortcuts.push_back(shortcut);
  return Account_description(Account(number), name, type, shortcuts, u8"", Account(), false,
                             ERST_number());
}

inline std::u8string last_comment(Book const& book) { return book.cget_journal().get_all_entries().back().text; }

template <typename T>
std::string text_of(T const& value)
{
  std::ostringstream out;
  out << value;
  return out.str();
}

// Everything of the book that its files hold, as one text; the changed flag
// is left out, since a book read from its folder starts unchanged.
inline std::string memory_image(Book const& book)
{
  std::ostringstream out;
  out << u8string_to_string(book.get_book_name()) << '|' << u8string_to_string(book.cget_owner().get_book_name())
      << '|' << book.get_date_from().iso() << '|' << book.get_date_to().iso() << '|' << book.is_closed()
      << book.is_read_only() << book.debtor_accounting_is_used() << '|'
      << book.get_debtor_account_number().to_string() << '|' << book.get_next_invoice_number().to_string() << '\n';
  // A key written without a value is not read back.
  for (auto const& [key, value] : book.get_metadata().metadata_map)
    if (!value.empty()) out << u8string_to_string(key) << '=' << u8string_to_string(value) << '\n';
  out << book.cget_layout() << book.cget_vat_codes() << book.cget_journal() << book.cget_daybook()
      << book.cget_journaled_daybook_entries() << book.cget_customers() << book.cget_products()
      << book.cget_invoices() << book.cget_company_information();
  return out.str();
}

inline std::string const ravn_customer_uuid = "7d1e4a52-9c3b-4f6e-8a21-0b5c3d9e6f10";

// The register of one customer, "Ravn & Søn ApS", shortcut "ravn".
inline Customers one_customer()
{
  Customer customer;
  customer.internal_uuid = ravn_customer_uuid;
  customer.shortcut = u8"ravn";
  customer.name = u8"Ravn & Søn ApS";
  Customers customers;
  customers.add(customer);
  return customers;
}

class Book_edit_test : public testing::Test {
protected:
  static inline std::string const customer_uuid = ravn_customer_uuid;

  // A book of 2024 whose chart has the result accounts, with one customer,
  // one product and no debtor accounting unless asked.
  Book create(Ravnbok_user_files& files, std::u8string const& name = u8"Ravn ApS 2024", bool debtor = false,
              std::map<Invoice_number, Invoice> const& invoices = {})
  {
    auto const customers = one_customer();

    Product product;
    product.assign_uuid();
    product.shortcut = u8"timer";
    product.text = u8"Konsulenttimer";
    product.unit_price = Money(850);
    product.account = Account(1000);

    Layout layout = chart();
    Book::Debtor_accounting_info debtor_info;
    if (debtor) {
      std::string text(chart_text);
      text.replace(text.find(";deb;"), 5, ";&deb;");
      layout = chart(text);
      debtor_info = {true, Account(5600), Invoice_number(2)};
    }
    Company_information company;
    company[Company_information::official_name_key] = u8"Ravn ApS";
    return Book(files, general, temporary, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), layout,
                vat_codes(), {}, customers, {product}, invoices, debtor_info, company);
  }
  Book create(std::u8string const& name = u8"Ravn ApS 2024", bool debtor = false,
              std::map<Invoice_number, Invoice> const& invoices = {})
  {
    return create(user_files, name, debtor, invoices);
  }

  Book open(Ravnbok_user_files& files, std::u8string const& name)
  {
    return Book(files, general, temporary, name);
  }
  Book open(std::u8string const& name) { return open(user_files, name); }

  static std::filesystem::path folder_of(Book const& book) { return book.cget_owner().get_book_folder(); }

  // Writes a posting of the amount from the bank to the account, dated as
  // given, and opens the book again to read it.
  Book post(Book book, Simple_date date, Account_or_invoice_number account, Money amount,
            std::u8string const& voucher = u8"1")
  {
    auto journal = book.cget_journal();
    auto const number = Transaction_or_invoice_number(voucher);
    journal.add(Accounting_entry{number, date, u8"Postering", account, amount}, u8"2024-03-01T10:00:00");
    journal.add(Accounting_entry{number, date, u8"Postering", Account_or_invoice_number(Account(5820)),
                                 -amount},
                u8"2024-03-01T10:00:00");
    book.save(journal);
    auto const name = book.get_book_name();
    book = Book();
    return open(name);
  }

  // Edits the master data on disk, keeping the checksum valid.
  static void edit_metadata(std::filesystem::path const& folder, std::function<void(Metadata&)> const& edit)
  {
    auto metadata = get_fingerprint_protected_metadata(Book_paths(folder).metadata());
    edit(metadata);
    save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(folder).metadata());
  }

  // A refused change throws exactly the message and changes neither the
  // folder nor the book.
  void expect_refused(Book& book, std::function<void(Book&)> const& change, std::string const& message)
  {
    auto const folder = book_folders::tree(home.path());
    auto const image = memory_image(book);
    EXPECT_THROW_MSG(change(book), std::runtime_error, message);
    EXPECT_EQ(book_folders::tree(home.path()), folder);
    EXPECT_EQ(memory_image(book), image);
  }

  // Runs the change on a new book, in a user folder of its own, with the
  // n-th hooked system call failing, for n = 1, 2, ... until the change no
  // longer meets the fault. Returns the number of tries.
  int expect_all_or_nothing(std::function<Book(Ravnbok_user_files&)> const& make,
                            std::function<void(Book&)> const& change)
  {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      test_support::Temp_dir home;
      Ravnbok_user_files files{home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
      auto book = make(files);
      auto const folder_before = book_folders::tree(home.path());
      auto const memory_before = memory_image(book);
      bool met = false;
      bool failed = false;
      {
        system_calls::scoped_fault_hook hook([&met, n, calls = 0](system_calls::call) mutable {
          if (++calls != n) return 0;
          met = true;
          return EIO;
        });
        try {
          change(book);
        } catch (std::runtime_error const&) {
          failed = true;
        }
      }
      if (failed) {
        if (!met) {
          ADD_FAILURE() << "the change failed without the fault";
          return n;
        }
        if (book_folders::tree(home.path()) != folder_before || memory_image(book) != memory_before) {
          ADD_FAILURE() << "a failed change left the folder or the book changed";
          return n;
        }
        continue;
      }
      auto const image = memory_image(book);
      auto const name = book.get_book_name();
      auto const folder = folder_of(book);
      book = Book();
      // The closed book's folder holds its files alone.
      for (auto const& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().front(), '~') << entry.path();
      EXPECT_EQ(memory_image(open(files, name)), image) << "the folder does not hold the book in memory";
      if (!met) return n;
    }
  }

  // The tests write and sync many small files; in memory the syncs cost
  // nothing, so the books live there where the system offers it.
  static std::optional<std::string> memory_backed_temporary_folder()
  {
    if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    char const* configured = std::getenv("TMPDIR");
    return configured ? std::optional<std::string>(configured) : std::nullopt;
  }

  test_support::Scoped_env temporary_folder{"TMPDIR", memory_backed_temporary_folder()};
  test_support::Temp_dir home;
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
};

}  // namespace quorix::book_edit_fixture
