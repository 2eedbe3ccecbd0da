/*
 * Drives the form for the company's invoice data the way a user does. Each test hands when_shown a
 * callback that types, clicks or presses Escape, and then calls run_dialogue, during which the
 * callback meets the open form. The outcome is read from up to three places: the text of the error
 * box, the `completed` flag, and what the book holds once the form is gone. The cases within a
 * test share one book, so their order matters.
 */
#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

using Info = Company_information;

std::string const title = "Ravnbok - Redigér faste fakturadata - Ravn ApS 2024";
std::string const error_title = as_charptr(Edit_company_information_dialogue::error_title);

class Company_dialogue_test : public Shell_test {
protected:
  static Company_information complete() { return complete_company_information(); }

  // A key the form has no field for is passed over, and a field whose key is not in the map keeps
  // the text it opened with: leaving a key out does not clear its field.
  void fill(Edit_company_information_dialogue& dialogue, Company_information const& information)
  {
    for (auto const& [key, text] : information)
      if (auto* const field = dialogue.field(key)) type(*field, text);
  }

  Book book = create();
  // Starts as true, so a false seen later must have been written by the dialogue.
  bool completed = true;
};

}  // namespace

TEST_F(Company_dialogue_test, ABookWithoutDataOpensEmptyWithTheUsualPaymentTerm)
{
  when_shown(title, [this](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_company_information_dialogue&>(window);
    // The flag is already false while the form is up, before any button is used.
    EXPECT_FALSE(completed);
    for (auto const* key : {&Info::official_name_key, &Info::cvr_key, &Info::greeting_key, &Info::fik_creditor_key})
      EXPECT_EQ(text_of(*dialogue.field(*key)), "");
    EXPECT_EQ(dialogue.use_fik_check()->value(), 0);
    EXPECT_EQ(text_of(*dialogue.field(Info::respite_days_key)), "14");
    window.hide();
  });
  run_dialogue<Edit_company_information_dialogue>(book, &completed);
  EXPECT_FALSE(completed);
}

TEST_F(Company_dialogue_test, SavingStoresTheDataOnlyWhenTheRequiredOnesAreThere)
{
  struct Case {
    char const* name;
    std::u8string missing;
    bool fik;
    std::u8string term;
    std::string message;
  };
  // The three refused cases come before the one that saves. "no bank" needs a bank field that
  // opens empty, which the book gives only while nothing is stored in it.
  Case const cases[] = {
      {"no bank", Info::bank_name_key, false, u8"30", "Banknavn mangler"},
      {"FI without creditor", u8"", true, u8"30", "FI-kreditornummer mangler"},
      {"term too long", u8"", false, u8"366", "\"366\" er ikke en gyldig værdi for betalingsfrist"},
      {"all there", u8"", false, u8"30 dage", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    when_shown(title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Edit_company_information_dialogue&>(window);
      auto information = complete();
      information.erase(c.missing);
      fill(dialogue, information);
      // Typed after fill, so that the case's own term is the one that stands.
      type(*dialogue.field(Info::respite_days_key), c.term);
      dialogue.use_fik_check()->value(c.fik ? 1 : 0);
      // Arranged before the click, since the error box opens during it. With no message expected,
      // `shown` stays empty and still matches below.
      if (!c.message.empty()) answer_box(error_title, &shown);
      click(*labelled(dialogue, "&Gem"));
      // A refused save keeps the form open, and the hide below ends it; a successful one has
      // closed it already.
      EXPECT_EQ(dialogue.shown(), !c.message.empty());
      window.hide();
    });
    run_dialogue<Edit_company_information_dialogue>(book, &completed);
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(completed, c.message.empty());
  }
  // Only the last case got this far: its "30 dage" is stored as the bare number "30".
  auto const& stored = book.cget_company_information();
  EXPECT_EQ(stored.at(Info::bank_name_key), u8"Østjysk Bank");
  EXPECT_EQ(stored.at(Info::use_fik_key), u8"");
  EXPECT_EQ(stored.at(Info::respite_days_key), u8"30");
}

// Cancelling reports the required data as present when the book holds them.
// It used to judge the typed fields, which a failed save had copied into the
// form's working copy: an activation then went on without data in the book.
TEST_F(Company_dialogue_test, CancelJudgesWhatTheBookHoldsNotWhatWasTyped)
{
  struct Case {
    char const* name;
    bool stored_complete;
    bool expected;
  };
  // The case with nothing stored must run first, since the second fills the same book. The typing
  // is alike in both, so the book alone makes the flag false and then true.
  for (auto const& c : {Case{"nothing stored, all typed", false, false}, Case{"all stored", true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.stored_complete) book.update_company_information(complete());
    std::string shown;
    when_shown(title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Edit_company_information_dialogue&>(window);
      fill(dialogue, complete());
      // A save that fails after taking the typed texts into the working copy.
      type(*dialogue.field(Info::respite_days_key), u8"aldrig");
      answer_box(error_title, &shown);
      click(*labelled(dialogue, "&Gem"));
      press_escape(dialogue);
    });
    run_dialogue<Edit_company_information_dialogue>(book, &completed);
    EXPECT_EQ(shown, "\"aldrig\" er ikke en gyldig værdi for betalingsfrist");
    EXPECT_EQ(completed, c.expected);
  }
}

TEST_F(Company_dialogue_test, AWriteProtectedBookRefusesTheSaveAndTheFormStaysOpen)
{
  book.set_read_only(true);
  std::string shown;
  when_shown(title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_company_information_dialogue&>(window);
    // The data are complete, so the refusal comes from the book's protection and not from a
    // missing field.
    fill(dialogue, complete());
    answer_box(error_title, &shown);
    click(*labelled(dialogue, "&Gem"));
    EXPECT_TRUE(dialogue.shown());
    window.hide();
  });
  run_dialogue<Edit_company_information_dialogue>(book, &completed);
  EXPECT_EQ(shown, "Regnskabet er skrivebeskyttet");
  EXPECT_FALSE(completed);
  EXPECT_TRUE(book.cget_company_information().empty());
}
