// Copying the standard-chart (ERST) numbers of another chart into the open
// book's chart: the accounts matched by number whose ERST number differs,
// and the run that fills in a missing number at once and asks before it
// overwrites one. Every account is saved as it is changed, so a run the user
// stops keeps what it already wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_gui/user_question.hpp"

namespace quorix {

class Book;
class ERST_layout;
class Ravnbok_user_files;

// The first choice of the source list, which leads on to the user's books.
inline constexpr std::u8string_view other_book_chart_choice = u8"-- Opdatér fra kontoplan i et eksisterende regnskab";

// The other-book choice, then the installed charts' names in descending
// byte order.
std::vector<std::u8string> erst_source_choices(std::vector<std::u8string> installed_charts);

// The chart of another of the user's books, read under its folder's lock,
// which is let go before this returns. The open book's own folder is locked
// too, so it is refused like a book in use elsewhere.
Layout read_other_book_chart(Ravnbok_user_files& user_files, std::u8string const& name);

struct Erst_number_change {
  Account_description account;  // as the book has it
  ERST_number source;           // the other chart's number for it

  // An account without a number of its own is filled in without a question.
  bool asks() const { return account.erst_account_number_mapping().is_valid(); }
};

// The proper accounts of the chart, in number order, that the source chart
// has under the same number with an ERST number other than theirs.
std::vector<Erst_number_change> plan_erst_numbers(Layout const& chart, Layout const& source);

// Saves the plan's accounts one by one with Book::update_account, asking
// where an account has a number of its own and where saving fails. Returns
// false when the user stopped the run.
bool apply_erst_numbers(Book& book, std::vector<Erst_number_change> const& plan, ERST_layout const& erst,
                        User_question const& ask);

}  // namespace quorix
