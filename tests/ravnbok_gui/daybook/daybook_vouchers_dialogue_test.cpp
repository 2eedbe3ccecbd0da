/*
 * Drives the dialogue for voucher files as a user would, with drops, keys, buttons, choosers and
 * message boxes, and compares the rows shown with the stored records and the files on disk. A
 * dialogue or box blocks its caller until it is closed, so what is to happen in it is registered
 * by title with when_shown before the action that opens it. The fixture's run() does this for the
 * dialogue itself and hides it when the step is done. The last tests open the note editor alone,
 * and therefore set up display, look and temporary folder themselves.
 */
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

#include <FL/Fl_Text_Editor.H>
#include <FL/x.H>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui/daybook/create_note_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/support_gui/copied_elsewhere.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

// FLTK's grab while a drag of text runs: in no header, but exported.
extern int (*fl_local_grab)(int);

using namespace quorix;
using shell_test::labelled;
using shell_test::shown_text;
namespace fs = std::filesystem;

namespace {

// Has to match the window's title exactly, including the name that Test_book gives its book.
std::string const daybook_title = "Ravnbok - Ravn ApS 2024 - Bilagsfiler hørende til kassekladden";

std::string text(std::u8string const& t) { return u8string_to_string(t); }

Transaction_or_invoice_number number(std::string const& t) { return Transaction_or_invoice_number(t); }

// A path as a file manager puts it in a text/uri-list.
std::string file_uri(fs::path const& path)
{
  static char const hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, because a negative char would be invalid for isalnum and a wrong index into hex. The
  // path is escaped byte by byte, so "ø", the bytes C3 B8, becomes "%C3%B8".
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The upper four bits, then the lower four: a space, 0x20, becomes "%20".
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// Joins the test book with a folder for the user's own files, and wraps the keys, drops and boxes
// that the tests have in common.
class Voucher_files_dialogue_test : public test_support::Gui_test {
protected:
  using Step = std::function<void(Daybook_vouchers_dialogue&, Daybook_vouchers_table&)>;

  // The book's own dialogue, as the daybook runs it.
  void run(Step const& step)
  {
    // The handler may capture by reference, since run_dialogue below does not return before it has
    // run.
    when_shown(daybook_title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Daybook_vouchers_dialogue&>(window);
      step(dialogue, dialogue.table());
      // Ends run_dialogue. A failed ASSERT in the step leaves just the step, so this is still
      // reached and the test does not hang on an open window.
      window.hide();
    });
    run_dialogue<Daybook_vouchers_dialogue>(book);
  }

  fs::path user_file(std::string const& name, std::string_view bytes = voucher_fixtures::pdf_bytes)
  {
    test_support::write_file(files / name, bytes);
    return files / name;
  }

  // The three steps of a drop as FLTK delivers them.
  static int drop(Daybook_vouchers_table& table, std::vector<std::string> const& lines)
  {
    // Static, because Fl::e_text still points at it after the return.
    static std::string uri_list;
    uri_list.clear();
    // Lines of a text/uri-list end in CR LF.
    for (auto const& line : lines) uri_list += line + "\r\n";
    // A table that does not accept the drag gets no further events, and 0 tells the caller that
    // nothing was used.
    if (!table.handle(FL_DND_ENTER)) return 0;
    table.handle(FL_DND_DRAG);
    table.handle(FL_DND_RELEASE);
    // FLTK hands over dropped text through these two globals, which must be set before FL_PASTE is
    // sent.
    Fl::e_text = uri_list.data();
    Fl::e_length = static_cast<int>(uri_list.size());
    int const used = table.handle(FL_PASTE);
    pump();
    return used;
  }

  // Each row's cells joined by "|".
  static std::vector<std::string> shown_rows(Daybook_vouchers_table const& table)
  {
    std::vector<std::string> rows;
    for (long r = 0; r < table.rows(); ++r) {
      std::string row;
      // A file without a voucher number has an empty first cell, so its row begins with "|". The
      // type has a column of its own, after the name.
      for (long c = 0; c < table.columns(); ++c) row += (c ? "|" : "") + text(table.get_canonical(r, c, true));
      rows.push_back(row);
    }
    return rows;
  }

  // Types into the cell as the user does: F2, the text, Enter.
  void edit(Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table, long row, long column,
            std::u8string const& typed)
  {
    table.take_focus();
    table.cursor_to(row, column);
    press_key(dialogue, FL_F + 2);
    // A failure here leaves this helper only; the test that called it goes on.
    ASSERT_NE(table.get_current_input_field(), nullptr);
    // Replaces the whole content of the field, so the old text need not be deleted first.
    table.get_current_input_field()->set_value(typed);
    press_return(dialogue);
  }

  // The next box with this title gets the button pressed and its text is
  // kept.
  void answer(std::string const& title, std::string* shown, int button = 1)
  {
    // The pointer and the button are captured by value, as the box opens after answer() has
    // returned. The string pointed to must live until then.
    when_shown(title, [shown, button](Fl_Window& window) {
      *shown = shown_text(window);
      // The cast to a reference throws if the window with this title is of another kind.
      auto& box = dynamic_cast<Choice_dialogue&>(window);
      if (button == 2)
        box.second_button()->do_callback();
      else
        box.first_button()->do_callback();
    });
  }

  // The store's own set, not a copy, so each call shows the current records.
  std::set<Daybook_voucher_record> const& stored() const { return book.cget_daybook_vouchers().get_list(); }
  // Each stored file as "number sequence name".
  std::vector<std::string> stored_names() const
  {
    std::vector<std::string> names;
    // A file without a number gives a line that begins with a space, as in " 2 bon 2.jpg".
    for (auto const& r : stored())
      names.push_back(r.transaction_number.to_string() + " " + std::to_string(r.sequence) + " " +
                      r.original_filename.string());
    return names;
  }

  daybook_test::Test_book test_book;
  Book& book = test_book.book;
  // Declared after test_book, so it is created while the book's TMPDIR is in force. Files to be
  // shown are copied into it.
  Process_tempdir process_tempdir{u8"ravnbok-temp-"};
  test_support::Temp_dir files;
};

// A desktop opener of our own on PATH: it writes the path it was given to a
// file, as xdg-open would hand it to the viewer.
class Fake_opener {
public:
  // The script appends its first argument as a line of its own, so several openings can be told
  // apart. The single quotes keep the shell from splitting the record's path.
  Fake_opener()
  {
    test_support::write_file(folder / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    // Without the execute bit the search through PATH would not take the script.
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
  }

  // Waits for the opener to have run `count` times.
  std::vector<std::string> opened(std::size_t count) const
  {
    std::vector<std::string> lines;
    // The opener runs in a process of its own, so its record is read afresh until enough lines
    // have arrived. Before the first run there is no file at all.
    test_support::Gui_test::run_until([&] {
      lines.clear();
      std::error_code error;
      if (!fs::exists(record, error)) return false;
      auto const all = test_support::read_file(record);
      for (std::size_t start = 0; start < all.size();) {
        auto const end = all.find('\n', start);
        // A line without its newline may still be in the middle of being written and is left for
        // the next round.
        if (end == std::string::npos) break;
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
      }
      return lines.size() >= count;
    });
    return lines;
  }

private:
  // The order matters: the record's path and the new PATH are both built from this folder.
  test_support::Temp_dir folder;
  fs::path const record = folder / "opened.txt";
  // Our folder is put first and the old PATH kept behind it, so other commands are still found.
  test_support::Scoped_env path{"PATH", folder.path().string() + ":" + std::getenv("PATH")};
};

}  // namespace

// The way of a voucher file from the desktop into the posted books: dropped
// on the list, given its voucher number, shown in the viewer and posted with
// its line, into the book's own voucher files with the fingerprint that
// md5sum gives.
TEST_F(Voucher_files_dialogue_test, ADroppedFileIsListedShownAndPostedWithItsVoucherNumber)
{
  auto const receipt = user_file("Kvittering for æøå 12.pdf", "%PDF-1.4\nkvittering for æøå\n");
  auto const scan = user_file("bon 2.jpg", voucher_fixtures::jpeg_bytes);
  Fake_opener opener;
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    // The second item is a folder. It is passed over without a box, and the two files around it
    // are added.
    EXPECT_EQ(drop(table, {file_uri(receipt), file_uri(files.path()), file_uri(scan)}), 1);
    EXPECT_EQ(shown_rows(table), (std::vector<std::string>{"|Kvittering for æøå 12|.pdf", "|bon 2|.jpg"}));

    edit(dialogue, table, 0, table.voucher_number_column(), u8"12");
    // Without numbers the files had sequences 1 and 2. The first moved to voucher 12 and starts at
    // 1 there; the other keeps its 2. Records without a number sort first.
    EXPECT_EQ(stored_names(), (std::vector<std::string>{" 2 bon 2.jpg", "12 1 Kvittering for æøå 12.pdf"}));
    EXPECT_EQ(shown_rows(table)[0], "12|Kvittering for æøå 12|.pdf");

    table.cursor_to(0, 1);
    click(*labelled(dialogue, "&Vis fil (nyt vindue)"));
    auto const opened = opener.opened(1);
    // Must be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    fs::path const copy(opened[0]);
    EXPECT_EQ(copy.filename(), receipt.filename());
    // The viewer is given a copy under the original name, in a subfolder of the process's
    // temporary folder: hence two steps up.
    EXPECT_EQ(copy.parent_path().parent_path(), Process_tempdir::get());
    EXPECT_EQ(test_support::read_file(copy), test_support::read_file(receipt));
  });

  bool posted = false;
  std::set<Daybook_voucher_record> moved;
  // Posts a line for voucher 12, so the file with that number moves and the one without stays in
  // the daybook. The last two arguments bring back the outcome.
  book.commit_daybook_and_vouchers({daybook_test::row("12", "2024-03-08", "1300", "", "100,00", "", "5820")}, posted,
                                   moved);
  ASSERT_TRUE(posted);
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(stored_names(), std::vector<std::string>{" 2 bon 2.jpg"});
  auto const folder = book.cget_owner().get_book_folder();
  auto const& posted_files = book.cget_vouchers().get_list();
  ASSERT_EQ(posted_files.size(), 1u);
  auto const& voucher = *posted_files.begin();
  // The stored name is built from the number padded to four digits, the sequence and the original
  // name: 12 and 1 give "0012-1".
  EXPECT_EQ(text(voucher.filename), "bilag 0012-1 Kvittering for æøå 12.pdf");
  auto const posted_file = folder / "bilag" / fs::path(voucher.filename);
  EXPECT_EQ(test_support::read_file(posted_file), test_support::read_file(receipt));
  // The fingerprint covers more than the bare file, so the helper adds the salt before it runs
  // md5sum.
  auto const md5 = test_support::md5sum_of_salted(posted_file);
  EXPECT_EQ(voucher.check, md5);
  // In the list on disk the fingerprint must stand in the field right after the file's name.
  EXPECT_NE(test_support::read_file(folder / "bilag.csv").find("bilag 0012-1 Kvittering for æøå 12.pdf\";\"" + md5),
            std::string::npos);
}

TEST_F(Voucher_files_dialogue_test, AFileThatCannotBeShownIsToldOf)
{
  book.add_daybook_voucher(number("3"), user_file("bon.pdf"));
  test_support::Temp_dir empty;
  // With an empty folder as the whole PATH, xdg-open cannot be found.
  test_support::Scoped_env path{"PATH", empty.path().string()};
  std::string shown;
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table&) {
    answer("Bilagsfilen kunne ikke vises", &shown);
    click(*labelled(dialogue, "&Vis fil (nyt vindue)"));
  });
  // The subfolder in the middle of the path differs from run to run, so the text is compared on
  // either side of it.
  EXPECT_TRUE(shown.starts_with("Filen \"" + Process_tempdir::get().string())) << shown;
  EXPECT_NE(shown.find("/bon.pdf\" kunne ikke vises:\nProgrammet \"xdg-open\", der åbner filer i deres program, findes ikke på "
                      "maskinen"), std::string::npos) << shown;
}

TEST_F(Voucher_files_dialogue_test, ANewNameKeepsTheTypeAndAnUnusableNameIsRefused)
{
  book.add_daybook_voucher({}, user_file("a.pdf"));
  book.add_daybook_voucher({}, user_file("b.pdf"));
  book.add_daybook_voucher(number("3"), user_file("faktura marts.pdf"));
  book.add_daybook_voucher(number("9"), user_file("scan.jpg", voucher_fixtures::jpeg_bytes));
  struct Case {
    long row;
    std::u8string typed;
    std::string box;
    std::string told;
    std::string name;
  };
  // With ".pdf" the name would be 74 characters. It is cut to 70, and the type is kept at the
  // stem's expense: 66 + 4.
  std::string const long_stem(70, 'n');
  // Rows follow the store's order: a.pdf and b.pdf without numbers are 0 and 1, voucher 3 is row 2
  // and voucher 9 is row 3. The boxes count lines from 1.
  Case const cases[] = {
      {2, u8"faktura/marts", "Problematisk filnavn",
       "Linje 3:\n\"faktura/marts\"\ner ikke et anvendeligt filnavn\nkun disse specialtegn samt mellemrum kan "
       "anvendes:\n!#$%&'()+,-.;=@[]_`{}",
       "faktura marts.pdf"},
      {0, u8"", "Fejl ved ændring af navn", "Linje 1: Navnet må ikke være tomt", "a.pdf"},
      {3, u8"kvittering", "", "", "kvittering.jpg"},
      {1, string_to_u8string(long_stem), "Filnavnet var for langt",
       "Filnavnet \"" + long_stem + ".pdf\"\ner blevet forkortet til \"" + std::string(66, 'n') + ".pdf\"",
       std::string(66, 'n') + ".pdf"},
  };
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.row);
      std::string shown;
      // A box is awaited just where one is due. In the case without one, shown stays empty and
      // equals the empty text expected.
      if (!c.box.empty()) answer(c.box, &shown);
      edit(dialogue, table, c.row, table.file_name_column(), c.typed);
      EXPECT_EQ(shown, c.told);
      auto const& record = table.row_records()[static_cast<std::size_t>(c.row)];
      EXPECT_EQ(record.original_filename.string(), c.name);
      // The cell shows the name without its type, and after a refusal it must be back at the old
      // name.
      EXPECT_EQ(text(table.get_canonical(c.row, table.file_name_column(), true)), fs::path(c.name).stem().string());
      // The table holds its own list of records, which must agree with the store after each
      // change, also a refused one.
      EXPECT_TRUE(stored().contains(record));
    }
  });
  EXPECT_EQ(stored_names(), (std::vector<std::string>{" 1 a.pdf", " 2 " + std::string(66, 'n') + ".pdf",
                                                       "3 1 faktura marts.pdf", "9 1 kvittering.jpg"}));
}

TEST_F(Voucher_files_dialogue_test, ANewNumberTakesTheNextSequenceThere)
{
  book.add_daybook_voucher(number("12"), user_file("første.pdf"));
  book.add_daybook_voucher({}, user_file("ny.pdf"));
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    EXPECT_EQ(shown_rows(table), (std::vector<std::string>{"|ny|.pdf", "12|første|.pdf"}));
    // Sequence 1 of voucher 12 is taken by første.pdf, so this file becomes number 2 there.
    edit(dialogue, table, 0, table.voucher_number_column(), u8"12");
    // The rows keep their order until the user asks for the store's.
    EXPECT_EQ(shown_rows(table), (std::vector<std::string>{"12|ny|.pdf", "12|første|.pdf"}));
    // F5 puts the rows in the order of the store, where sequence 1 comes before 2.
    press_key(dialogue, FL_F + 5);
    EXPECT_EQ(shown_rows(table), (std::vector<std::string>{"12|første|.pdf", "12|ny|.pdf"}));
  });
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"12 1 første.pdf", "12 2 ny.pdf"}));
}

// A store that cannot take a change (a write-protected book, a full disk)
// leaves the files as they were, says why, and the rows show the store.
TEST_F(Voucher_files_dialogue_test, AChangeTheStoreRefusesIsToldOfAndTheRowsShowTheStore)
{
  book.add_daybook_voucher(number("5"), user_file("bon.pdf"));
  book.add_daybook_voucher(number("6"), user_file("scan.pdf"));
  auto const list = book.cget_owner().get_book_folder() / "kladdebilag.csv";
  // Kept byte by byte, to show at the end that no refused change touched the list.
  auto const before = test_support::read_file(list);
  auto const rows_before = std::vector<std::string>{"5|bon|.pdf", "6|scan|.pdf"};

  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    std::string shown;
    {
      // While this object lives, write calls fail with ENOSPC. The braces end it before the next
      // part, which tests another reason for refusal.
      system_calls::scoped_fault_hook const full_disk(
          [](system_calls::call c) { return c == system_calls::call::write ? ENOSPC : 0; });
      answer("Fejl ved ændring af bilagsnummer", &shown);
      edit(dialogue, table, 0, table.voucher_number_column(), u8"7");
    }
    EXPECT_TRUE(shown.starts_with("Linje 1: ")) << shown;
    EXPECT_NE(shown.find("der er ikke mere plads på disken"), std::string::npos) << shown;
    // The typed 7 must be gone from the cell, as the store still says 5.
    EXPECT_EQ(shown_rows(table), rows_before);

    book.set_read_only(true);
    struct Case {
      std::function<void()> action;
      std::string box;
      std::string told;
    };
    // The actions are stored as functions and run later, when the box that each one leads to has
    // been registered.
    Case const cases[] = {
        {[&] { edit(dialogue, table, 0, table.voucher_number_column(), u8"7"); }, "Fejl ved ændring af bilagsnummer",
         "Linje 1: Regnskabet er skrivebeskyttet"},
        {[&] { edit(dialogue, table, 1, table.file_name_column(), u8"kvittering"); }, "Fejl ved ændring af navn",
         "Linje 2: Regnskabet er skrivebeskyttet"},
        {[&] {
           // Deleting opens two boxes: first the question, answered here with its second button,
           // and then the refusal, which the loop below answers.
           table.set_selection(0, 0, 1, 0);
           answer("Ravnbok", &shown, 2);
           click(*labelled(dialogue, "Sle&t valgte"));
         },
         "Fejl ved sletning af bilagsfil", "Regnskabet er skrivebeskyttet"},
        {[&] { drop(table, {file_uri(user_file("ny.pdf"))}); }, "Fejl ved tilføjelse af bilag",
         "Regnskabet er skrivebeskyttet"},
    };
    for (auto const& c : cases) {
      SCOPED_TRACE(c.box);
      std::string told;
      // Comes before the action, which does not return until this box is closed.
      answer(c.box, &told);
      c.action();
      EXPECT_EQ(told, c.told);
      EXPECT_EQ(shown_rows(table), rows_before);
    }

    // A name still being typed is applied before a button acts on the rows;
    // refused, it leaves the button nothing to act on, not the first row.
    table.cursor_to(1, table.file_name_column());
    // Opens the field and leaves the new name unconfirmed.
    press_key(dialogue, FL_F + 2);
    table.get_current_input_field()->set_value(u8"ny");
    std::string told;
    answer("Fejl ved ændring af navn", &told);
    // Asking for the selection is what applies the open field. The store refuses the name, and the
    // answer is an empty selection.
    EXPECT_TRUE(table.get_selected().empty());
    EXPECT_EQ(told, "Linje 2: Regnskabet er skrivebeskyttet");
  });
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"5 1 bon.pdf", "6 1 scan.pdf"}));
  EXPECT_EQ(test_support::read_file(list), before);
}

TEST_F(Voucher_files_dialogue_test, DeletingAsksFirstAndListsEachFile)
{
  book.add_daybook_voucher(number("7"), user_file("bon.pdf"));
  book.add_daybook_voucher({}, user_file("scan.jpg", voucher_fixtures::jpeg_bytes));
  auto const kept = book.cget_owner().get_book_folder() / "kladdebilag";
  // The files come in the order of the rows, and one without a number is listed by its name alone.
  std::string const question = "Bekræft fjernelse af disse kladdebilag:\nscan.jpg\nbilag 7, bon.pdf\n";
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    std::string shown;
    // The arguments are the top row, left column, bottom row and right column, so both files are
    // selected.
    table.set_selection(0, 0, 1, 0);
    // The first button declines, and rows and store must both stay at two files.
    answer("Ravnbok", &shown, 1);
    click(*labelled(dialogue, "Sle&t valgte"));
    EXPECT_EQ(shown, question);
    EXPECT_EQ(table.rows(), 2);
    EXPECT_EQ(stored().size(), 2u);

    table.set_selection(0, 0, 1, 0);
    // The second button confirms the deletion.
    answer("Ravnbok", &shown, 2);
    click(*labelled(dialogue, "Sle&t valgte"));
    EXPECT_EQ(table.rows(), 0);
  });
  EXPECT_TRUE(stored().empty());
  // The stored copies must go along with the records; the folder itself stays.
  EXPECT_TRUE(fs::is_empty(kept));
}

// A file deleted outside the program, then deleted in the dialogue: the
// record went, but "Ups... Intern fejl!" asked the user to write to support
// about what the user had done.
TEST_F(Voucher_files_dialogue_test, DeletingAFileDeletedOutsideTellsSoPlainlyAndNotAsAnInternalError)
{
  // Collects what is reported as errors during the test, so that the end can show there were none.
  voucher_fixtures::User_notices notices;
  book.add_daybook_voucher(number("4"), user_file("kvittering.png", voucher_fixtures::png_bytes));
  book.add_daybook_voucher(number("5"), user_file("bon.pdf"));
  book.add_daybook_voucher({}, user_file("scan.jpg", voucher_fixtures::jpeg_bytes));
  auto const kept = book.cget_owner().get_book_folder() / "kladdebilag";
  auto const gone = [&](std::string const& name) {
    // Files are stored under names of their own, so the record is looked up by its original name.
    // Removing the file on disk leaves the set being walked unchanged.
    for (auto const& record : stored())
      if (record.original_filename == name) fs::remove(kept / fs::path(record.storage_filename));
  };
  gone("kvittering.png");
  struct Case {
    int row_top;
    int row_bottom;
    std::string told;
  };
  // After the first case two rows are left, scan.jpg without a number and bon.pdf, which the
  // second case selects as 0 to 1.
  Case const cases[] = {
      // Row 1 is "4|kvittering|.png", below the file without a number.
      {1, 1,
       "Bilagsfilen \"kvittering.png\" hørende til bilag 4 var slettet uden for Ravnbok.\n"
       "Den er nu også fjernet fra listen over bilagsfiler."},
      // Both left, one of them gone too: the other is deleted as asked.
      {0, 1,
       "Bilagsfilen \"scan.jpg\" var slettet uden for Ravnbok.\n"
       "Den er nu også fjernet fra listen over bilagsfiler."},
  };
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.told);
      // The loop variable is a reference, so its address tells which case is running. scan.jpg
      // disappears just before the case that is about it.
      if (&c == &cases[1]) gone("scan.jpg");
      std::string question;
      std::string told;
      std::string box_title;
      when_shown("Ravnbok", [&](Fl_Window& box) {
        question = shown_text(box);
        // The question and the notice share the title "Ravnbok". The second handler is therefore
        // registered inside the first, before the button that leads to the notice is pressed.
        when_shown("Ravnbok", [&](Fl_Window& notice) {
          told = shown_text(notice);
          box_title = notice.label();
          // The distance from the start of the array is the number of the case.
          screenshot(notice, "deleted-outside-" + std::to_string(&c - cases));
          auto& plain = dynamic_cast<Choice_dialogue&>(notice);
          EXPECT_STREQ(plain.first_button()->label(), "OK");
          plain.first_button()->do_callback();
        });
        dynamic_cast<Choice_dialogue&>(box).second_button()->do_callback();
      });
      table.set_selection(c.row_top, 0, c.row_bottom, 0);
      click(*labelled(dialogue, "Sle&t valgte"));
      EXPECT_TRUE(question.starts_with("Bekræft fjernelse af disse kladdebilag:\n")) << question;
      EXPECT_EQ(box_title, "Ravnbok");
      EXPECT_EQ(told, c.told);
    }
    EXPECT_EQ(table.rows(), 0);
  });
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(fs::is_empty(kept));
  // Just the header line is left: the records of the files that were already gone have been
  // removed as well.
  EXPECT_EQ(test_support::read_file(book.cget_owner().get_book_folder() / "kladdebilag.csv"),
            "\"bilagsnummer\";\"sekvens\";\"oprindeligt filnavn\";\"lagringsfilnavm\"\n");
  EXPECT_TRUE(notices.errors().empty()) << notices.errors().front();
  EXPECT_EQ(shown_window("Ups... Intern fejl!"), nullptr);
}

TEST_F(Voucher_files_dialogue_test, TheRightClickMenuOffersWhatTheSelectionAllows)
{
  book.add_daybook_voucher(number("7"), user_file("bon.pdf"));
  book.add_daybook_voucher(number("8"), user_file("scan.pdf"));
  auto const labels = [](Popup_menu const& menu) {
    std::vector<std::string> result;
    for (auto const& item : menu.get_items()) result.push_back(item.label);
    return result;
  };
  run([&](Daybook_vouchers_dialogue&, Daybook_vouchers_table& table) {
    table.cursor_to(1, 1);
    // Kept in a variable, because the second item's action is run further down.
    auto const single = table.build_context_menu({}, table.get_selected_area());
    EXPECT_EQ(labels(single),
              (std::vector<std::string>{"&Vis fil", "&Ret bilagsnummer", "Om&døb fil", "Sle&t fil"}));
    table.set_selection(0, 1, 1, 1);
    // Showing, renaming and renumbering apply to one file, so a selection of two rows leaves
    // deletion alone.
    EXPECT_EQ(labels(table.build_context_menu({}, table.get_selected_area())),
              std::vector<std::string>{"Sle&t valgte filer"});

    // "&Ret bilagsnummer" starts editing the row's number with its text.
    table.cursor_to(1, 1);
    // The item's user_data points to a std::function<void()>. Calling it does what choosing the
    // item would do. Index 1 is "&Ret bilagsnummer".
    auto const* action = static_cast<std::function<void()>*>(single.get_items()[1].user_data);
    (*action)();
    EXPECT_EQ(table.get_editing_cell(), (rc_pair{1, table.voucher_number_column()}));
    // The editor opens with the row's present number and not empty.
    EXPECT_EQ(text(table.get_current_input_field()->get_value()), "8");
    table.end_editing(true);
  });
}

// The invoice dialogues run the same dialogue on the invoice's own store,
// where every file takes the invoice's number.
TEST_F(Voucher_files_dialogue_test, AnInvoiceStoreGivesEveryFileItsNumberAndHasNoNumberColumn)
{
  // A store of its own, outside the book's folder.
  Daybook_vouchers invoice_files(files / "faktura.csv", files / "faktura", 0);
  auto const scan = user_file("følgeseddel.pdf");
  // Read again at the end: running the dialogue on another store must leave the book's metadata
  // untouched.
  auto const metadata_before = test_support::read_file(book.cget_owner().get_book_folder() / "stamdata.csv");
  // run() is no help here, as the title and the arguments differ, so this handler has to hide the
  // window itself.
  when_shown("Ravnbok - Faktura F8", [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Daybook_vouchers_dialogue&>(window);
    auto& table = dialogue.table();
    EXPECT_EQ(table.columns(), Daybook_vouchers_table::number_columns_fixed_transaction);
    // -1 says that there is no such column; without it the name is column 0.
    EXPECT_EQ(table.voucher_number_column(), -1);
    drop(table, {file_uri(scan)});
    EXPECT_EQ(shown_rows(table), std::vector<std::string>{"følgeseddel|.pdf"});
    table.cursor_to(0, 0);
    auto const menu = table.build_context_menu({}, table.get_selected_area());
    std::vector<std::string> items;
    for (auto const& item : menu.get_items()) items.push_back(item.label);
    EXPECT_EQ(items, (std::vector<std::string>{"&Vis fil", "Om&døb fil", "Sle&t fil"}));
    auto const* help = labelled<Label>(dialogue, "F2: redigér felt\nF5: ordn efter bilagsnummer\n"
                                                 "Esc: tilbage til fakturaen");
    EXPECT_NE(help, nullptr);
    // Looks through the groups directly in the window. None of their active labels may have F5 as
    // its shortcut.
    for (int i = 0; i < dialogue.children(); ++i)
      if (auto* const group = dialogue.child(i)->as_group())
        for (int j = 0; j < group->children(); ++j)
          if (auto* const key = dynamic_cast<Active_label*>(group->child(j))) {
            EXPECT_NE(key->shortcut(), FL_F + 5);
          }
    window.hide();
  });
  run_dialogue<Daybook_vouchers_dialogue>(book, &invoice_files, u8"Ravnbok - Faktura F8", number("F8"),
                                          u8"Esc: tilbage til fakturaen");
  ASSERT_EQ(invoice_files.get_list().size(), 1u);
  // Nobody typed this number: it comes from the dialogue's fourth argument.
  EXPECT_EQ(invoice_files.get_list().begin()->transaction_number, number("F8"));
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(test_support::read_file(book.cget_owner().get_book_folder() / "stamdata.csv"), metadata_before);
}

TEST_F(Voucher_files_dialogue_test, FilesChosenInTheChooserAreAddedAndTheirFolderRemembered)
{
  auto& settings = book.get_user_files();
  test_support::Temp_dir earlier;
  // A known folder to begin with, so that a change, or the lack of one, can be seen.
  settings.set_latest_voucher_load_directory(earlier.path());
  user_file("bon æ.pdf");
  user_file("scan.jpg", voucher_fixtures::jpeg_bytes);
  // Reading a pipe that has no writer blocks, so this would hang the test if the program tried to
  // copy it.
  ASSERT_EQ(::mkfifo((files / "rør.pdf").c_str(), 0600), 0);
  std::string const chooser = "Vælg fil(er), der skal tilføjes som bilag";

  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    // A cancelled choice must neither add a row nor change the remembered folder.
    when_shown(chooser, [&](Fl_Window& window) { test_support::cancel_chooser(window); });
    press_key(dialogue, FL_F + 4);
    EXPECT_EQ(settings.get_latest_voucher_load_directory(), earlier.path());
    EXPECT_EQ(table.rows(), 0);

    // The first file's folder is remembered, and the next choice starts there.
    when_shown(chooser, [&](Fl_Window& window) { test_support::choose_in_chooser(window, files / "bon æ.pdf"); });
    press_key(dialogue, FL_F + 4);
    EXPECT_EQ(shown_rows(table), std::vector<std::string>{"|bon æ|.pdf"});
    EXPECT_EQ(settings.get_latest_voucher_load_directory(), files.path());

    // A named pipe is no file to copy: reading it would wait for ever.
    std::string shown;
    answer("Fejl ved tilføjelse af bilag", &shown);
    // Two files are chosen together. The pipe is refused with a box, and scan.jpg must be added
    // all the same.
    when_shown(chooser,
               [&](Fl_Window& window) { test_support::choose_listed_in_chooser(window, {"rør.pdf", "scan.jpg"}); });
    press_key(dialogue, FL_F + 4);
    EXPECT_EQ(shown, "Filen \"" + (files / "rør.pdf").string() + "\" er ikke en almindelig fil");
    EXPECT_EQ(shown_rows(table), (std::vector<std::string>{"|bon æ|.pdf", "|scan|.jpg"}));
  });
  // The refused pipe used no sequence number: scan.jpg follows directly with 2.
  EXPECT_EQ(stored_names(), (std::vector<std::string>{" 1 bon æ.pdf", " 2 scan.jpg"}));
}

TEST_F(Voucher_files_dialogue_test, AnExportKeepsTheFilesAlreadyInTheFolder)
{
  book.add_daybook_voucher(number("4"), user_file("faktura.pdf", "%PDF-1.4\nbogens\n"));
  test_support::Temp_dir target;
  // Has the same name as the file to be exported but other content, so an overwrite would show.
  test_support::write_file(target / "faktura.pdf", "%PDF-1.4\nden gamle\n");
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table&) {
    when_shown("Vælg den mappe hvortil bilagsfilerne skal kopieres",
               [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, target.path()); });
    click(*labelled(dialogue, "&Eksportér filer"));
  });
  EXPECT_EQ(test_support::read_file(target / "faktura.pdf"), "%PDF-1.4\nden gamle\n");
  // The exported file gets a number before its type when the name is taken.
  EXPECT_EQ(test_support::read_file(target / "faktura(1).pdf"), "%PDF-1.4\nbogens\n");
  EXPECT_EQ(book.get_user_files().get_latest_voucher_save_directory(), target.path());
}

// The folders the two choosers start in were looked at on the window's
// thread, where a share that has stopped answering held it for good, and
// so was the folder chosen, as it was remembered. The start folder is
// asked behind "Venter på folderen" now, at "Afbryd" the chooser starts in
// the home folder, and the folder chosen is remembered without a look.
TEST_F(Voucher_files_dialogue_test, FoldersOnAShareThatStoppedAnsweringAreAskedBehindABox)
{
  book.add_daybook_voucher(number("4"), user_file("faktura.pdf", "%PDF-1.4\nbogens\n"));
  user_file("bon.pdf");
  auto& settings = book.get_user_files();
  test_support::Temp_dir shared;
  test_support::Temp_dir target;
  // Both choosers would start in this folder, which is neither the home folder nor one of those
  // chosen below.
  settings.set_latest_voucher_load_directory(shared.path());
  settings.set_latest_voucher_save_directory(shared.path());
  test_support::Start_folders_asked_behind_a_box const asked;
  test_support::Hung_share share;
  struct Case {
    char const* what;
    std::string chooser;
    fs::path chosen;
    std::function<void(Daybook_vouchers_dialogue&)> choose;
    std::u8string key;
    fs::path remembered;
  };
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    Case const cases[] = {
        {"files to add", "Vælg fil(er), der skal tilføjes som bilag", files / "bon.pdf",
         [](Daybook_vouchers_dialogue& d) { press_key(d, FL_F + 4); }, Ravnbok_user_files::latest_voucher_load_key,
         files.path()},
        {"the export", "Vælg den mappe hvortil bilagsfilerne skal kopieres", target.path(),
         [](Daybook_vouchers_dialogue& d) { click(*labelled(d, "&Eksportér filer")); },
         Ravnbok_user_files::latest_voucher_save_key, target.path()},
    };
    for (auto const& c : cases) {
      SCOPED_TRACE(c.what);
      std::string opened_in;
      // Registers the whole course before the chooser is opened: the box is answered with
      // "Afbryd", the chooser's start folder is noted in opened_in, and the given path is chosen.
      test_support::after_afbryd_at_the_box(c.chooser, opened_in, c.chosen);
      c.choose(dialogue);
      // The chooser has given up the remembered folder and starts at home, written with a closing
      // slash.
      EXPECT_EQ(opened_in, std::string(std::getenv("HOME")) + "/");
      // Reads the setting by its key, to see what was stored for this chooser. For the files to
      // add, it is the folder of the file chosen.
      EXPECT_EQ(settings.stored_dir(c.key), c.remembered);
    }
    // The file from the start of the test and the one chosen; the export adds none.
    EXPECT_EQ(table.rows(), 2);
  });
  EXPECT_EQ(test_support::read_file(target / "faktura.pdf"), "%PDF-1.4\nbogens\n");
  // Two choosers were opened, but the share was looked at just once.
  EXPECT_EQ(share.looks(), 1);
}

// Typed in the editor, a note becomes a PDF that reads back word for word.
// A file deleted outside the program, shown or exported: the box named only
// the stored copy's name, under a title ending in ": ", and the export
// stopped at it without saying which files it left out.
TEST_F(Voucher_files_dialogue_test, AFileDeletedOutsideIsNamedAsTheUserKnowsItWhenShownOrExported)
{
  book.add_daybook_voucher(number("4"), user_file("Kvittering A.png", voucher_fixtures::png_bytes));
  book.add_daybook_voucher(number("5"), user_file("bon.pdf", "%PDF-1.4\nbon\n"));
  // A reference into the store's set, valid as long as this record stays. Voucher 4 sorts before
  // 5, which the assertion below confirms.
  auto const& gone = *stored().begin();
  ASSERT_EQ(gone.original_filename, "Kvittering A.png");
  auto const stored_copy = book.cget_daybook_vouchers().stored_file(gone);
  fs::remove(stored_copy);
  // The reason is the same in both boxes; what stands before it differs.
  std::string const missing = "Filen \"" + stored_copy.string() + "\" kunne ikke læses: filen findes ikke";
  test_support::Temp_dir target;
  std::string shown;
  std::string exported;
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    when_shown("Bilagsfilen kunne ikke vises", [&](Fl_Window& box) {
      shown = shown_text(box);
      screenshot(box, "not-shown");
      dynamic_cast<Choice_dialogue&>(box).first_button()->do_callback();
    });
    table.cursor_to(0, 1);
    click(*labelled(dialogue, "&Vis fil (nyt vindue)"));

    when_shown("Vælg den mappe hvortil bilagsfilerne skal kopieres",
               [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, target.path()); });
    // The chooser and this box have different titles, so both can be registered ahead of the one
    // click that leads to them.
    when_shown("Eksport af bilagsfiler mislykkedes", [&](Fl_Window& box) {
      exported = shown_text(box);
      screenshot(box, "not-exported");
      dynamic_cast<Choice_dialogue&>(box).first_button()->do_callback();
    });
    click(*labelled(dialogue, "&Eksportér filer"));
  });
  EXPECT_EQ(shown, "Bilagsfilen \"Kvittering A.png\" hørende til bilag 4 kunne ikke vises:\n" + missing);
  // The text first names the file left out, then says where the others went.
  EXPECT_EQ(exported, "Bilagsfilen \"Kvittering A.png\" hørende til bilag 4 blev ikke eksporteret:\n" + missing +
                          "\n\nDe øvrige bilagsfiler er kopieret til folderen\n\"" + target.path().string() + "\"");
  // The export goes on past the file it cannot read, which comes first in the list.
  EXPECT_EQ(test_support::read_file(target / "bon.pdf"), "%PDF-1.4\nbon\n");
  EXPECT_FALSE(fs::exists(target / "Kvittering A.png"));
}

TEST_F(Voucher_files_dialogue_test, ATypedNoteIsAddedAsAPdfVoucher)
{
  std::string const note = "Kaffe til mødet på Ærø\nbetalt kontant, ingen bon";
  auto const type_note = [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Create_note_dialogue&>(window);
    for (std::size_t i = 0; i < note.size();) {
      // A set high bit marks a letter of more than one byte in UTF-8. Two bytes are enough for
      // "ø", "å" and "Æ"; a character of three bytes in the note would be cut in two.
      auto const length = (static_cast<unsigned char>(note[i]) & 0x80) ? 2 : 1;
      auto const typed = note.substr(i, length);
      // Enter is sent with "\r" as its text, not with the "\n" in the string.
      if (typed == "\n")
        press_key(dialogue, FL_Enter, 0, "\r");
      else
        press_key(dialogue, static_cast<unsigned char>(typed[0]), 0, typed);
      i += length;
    }
    // F10 saves the note and closes the editor.
    press_key(dialogue, FL_F + 10);
  };
  run([&](Daybook_vouchers_dialogue& dialogue, Daybook_vouchers_table& table) {
    when_shown("Opret notat", type_note);
    press_key(dialogue, FL_F + 8);
    when_shown("Opret notat", type_note);
    press_key(dialogue, FL_F + 8);
    // The two notes have the same name; in the store their sequences, 1 and 2, keep them apart.
    EXPECT_EQ(shown_rows(table), (std::vector<std::string>{"|notat|.pdf", "|notat|.pdf"}));

    // Nothing typed, or left with Esc: no note.
    std::string shown;
    // Registered before the editor is opened, since F10 on an empty note leads straight to this
    // box.
    answer("Ravnbok", &shown);
    when_shown("Opret notat", [](Fl_Window& window) { press_key(window, FL_F + 10); });
    press_key(dialogue, FL_F + 8);
    EXPECT_EQ(shown, "Ingen tekst? - Ingen note oprettet");
    // Something is typed first, so that Esc really has a text to discard.
    when_shown("Opret notat", [](Fl_Window& window) {
      press_key(window, 'x', 0, "x");
      press_escape(window);
    });
    press_key(dialogue, FL_F + 8);
    EXPECT_EQ(table.rows(), 2);
  });
  ASSERT_EQ(stored_names(), (std::vector<std::string>{" 1 notat.pdf", " 2 notat.pdf"}));
  for (auto const& record : stored()) {
    auto const file = book.cget_daybook_vouchers().stored_file(record);
    auto const read = test_support::run_command("pdftotext -layout -enc UTF-8 '" + file.string() + "' -");
    // Just the beginning is compared, as pdftotext ends each page with a form feed.
    EXPECT_TRUE(read.starts_with("Kaffe til mødet på Ærø\nbetalt kontant, ingen bon\n")) << read;
  }
}

TEST(Create_note_dialogue_alone, LeftWithoutSavingTheCallersPathStaysEmptyAndNothingIsWritten)
{
  // A plain TEST has no Gui_test fixture behind it, so display and look are prepared here.
  test_support::open_display_patiently();
  test_support::use_program_look_and_feel();
  Process_tempdir const tempdir{u8"ravnbok-temp-"};
  // Passed to the dialogue, which would return the path of a saved note in it.
  fs::path note;
  test_support::Gui_test::when_shown("Opret notat", [](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Create_note_dialogue&>(window);
    // Set directly in the buffer, so there is an unsaved text to drop when the button is clicked.
    dialogue.editor().buffer()->text("et notat");
    test_support::Gui_test::click(*labelled(dialogue, "Fortryd (Esc)"));
  });
  run_dialogue<Create_note_dialogue>(note);
  EXPECT_TRUE(note.empty());
  // An empty folder shows that no half-finished file was left behind either.
  EXPECT_TRUE(fs::is_empty(Process_tempdir::get()));
}

// Text another program copied reaches the note whole, however large: FLTK's
// own reading of a text sent in parts crashed or lost it.
TEST(Create_note_dialogue_alone, ALargeTextCopiedElsewhereIsPastedWhole)
{
  test_support::open_display_patiently();
  test_support::use_program_look_and_feel();
  Process_tempdir const tempdir{u8"ravnbok-temp-"};
  std::string copied;
  // At least 1.5 million bytes, more than fits in one piece of an X selection. The numbered lines
  // differ, so a part lost or repeated would show.
  for (int i = 0; copied.size() < 1'500'000; ++i) copied += "Linje " + std::to_string(i) + " af notatet\n";
  // Must stay alive until the text has been pasted, as the owner of an X selection delivers it on
  // request.
  test_support::Copied_elsewhere const copy(copied);
  std::string pasted;
  fs::path note;
  test_support::Gui_test::when_shown("Opret notat", [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Create_note_dialogue&>(window);
    // "\026" is octal for 22, the control character that Ctrl+V produces.
    test_support::Gui_test::press_key(dialogue, 'v', FL_COMMAND, "\026");
    // Fl_Text_Buffer::text() returns memory from malloc that the caller has to free.
    std::unique_ptr<char, decltype(&std::free)> const text(dialogue.editor().buffer()->text(), &std::free);
    pasted = text.get();
    test_support::Gui_test::press_escape(dialogue);
  });
  run_dialogue<Create_note_dialogue>(note);
  EXPECT_EQ(pasted.size(), copied.size());
  // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
  EXPECT_TRUE(pasted == copied);
}

// FLTK's own words ended at "ø": a double click on "Købmand" took "bmand",
// and a drag of it left "Kø" behind. The step that clicks came at times
// before the dialogue was on the screen, and the clicks were lost: it waits
// for the text drawn, and counts the double click as FLTK does, whatever the
// time between the clicks.
TEST(Create_note_dialogue_alone, ADoubleClickTakesAWholeDanishWordThatADragMovesWhole)
{
  using test_support::Gui_test;
  test_support::open_display_patiently();
  test_support::use_program_look_and_feel();
  serve_fltk_copies();
  Process_tempdir const tempdir{u8"ravnbok-temp-"};
  std::string taken;
  std::string after_the_drag;
  Gui_test::when_shown("Opret notat", [&](Fl_Window& window) {
    auto& editor = dynamic_cast<Create_note_dialogue&>(window).editor();
    auto& buffer = *editor.buffer();
    // Positions are counted in bytes. "Købmand" fills 0 to 7, with "ø" at 1 and 2 and "b" at 3.
    buffer.text("Købmand Århus ærø");
    ASSERT_TRUE(Gui_test::wait_until_drawn(window)) << "the note was not drawn";
    auto const text_of = [](char* text) {
      // Takes over the malloc'ed text that the buffer returns, so it is freed once it has been
      // copied.
      std::unique_ptr<char, decltype(&std::free)> const owned(text, &std::free);
      return std::string(owned.get());
    };
    // The middle of the character at that position, in the window.
    auto const point_of = [&](int position) {
      int x = 0;
      int y = 0;
      EXPECT_TRUE(editor.position_to_xy(position, &x, &y)) << position;
      // position_to_xy gives the left edge and top of the character; two pixels in and half the
      // text size down is inside it.
      return std::pair{x + 2, y + editor.textsize() / 2};
    };
    // xdotool's step there.
    auto const pointer_to = [&](int position) {
      auto const [x, y] = point_of(position);
      // With --window the coordinates are relative to the window. The trailing space lets another
      // xdotool command be added, as is done with "mousedown 1" below.
      return "mousemove --window " + std::to_string(fl_xid(&window)) + " " + std::to_string(x) + " " +
             std::to_string(y) + " ";
    };
    // Position 1 is the "ø" itself, the letter at which the word could be split.
    auto const [x, y] = point_of(1);
    Gui_test::click_at(window, x, y, 2);
    taken = text_of(buffer.selection_text());
    Gui_test::screenshot(window, "word");

    // Dragged to the end of the line, the button let go from FLTK's loop of
    // the drag once it runs.
    ASSERT_TRUE(Gui_test::send_mouse(pointer_to(3) + "mousedown 1", 0));
    // The press comes from another program, so FLTK has to have seen it before the pointer moves
    // on.
    ASSERT_TRUE(Gui_test::run_until([] { return Fl::event_state(FL_BUTTON1) != 0; }));
    bool let_go = false;
    // Captures nothing, so that it converts to the function pointer Fl::add_check takes. What it
    // has to remember comes through the void pointer.
    auto const let_go_when_dragging = [](void* sent) {
      // Waits until FLTK's grab shows that the drag is running, and sends the release just once.
      if (fl_local_grab == nullptr || *static_cast<bool*>(sent)) return;
      *static_cast<bool*>(sent) = true;
      test_support::run_command("xdotool mouseup 1");
    };
    // While the drag runs its own loop the test's code is held up, but FLTK still calls the
    // checks. The release therefore has to come from one.
    Fl::add_check(let_go_when_dragging, &let_go);
    ASSERT_TRUE(Gui_test::send_mouse(pointer_to(buffer.length()), 0));
    // Any change of the text counts as the drop having happened; the exact result is compared at
    // the end. On failure, let_go tells whether the drag had begun.
    EXPECT_TRUE(Gui_test::run_until([&] { return text_of(buffer.text()) != "Købmand Århus ærø"; }))
        << (let_go ? "the drag moved nothing" : "no drag began");
    // The same function and pointer as when it was added. let_go is a local variable, so the check
    // must not outlive it.
    Fl::remove_check(let_go_when_dragging, &let_go);
    Gui_test::pump();
    after_the_drag = text_of(buffer.text());
    Gui_test::press_escape(window);
  });
  fs::path note;
  run_dialogue<Create_note_dialogue>(note);
  EXPECT_EQ(taken, "Købmand");
  // The whole word has moved from the front to the end. The space that followed it stays, and none
  // is added before it at its new place.
  EXPECT_EQ(after_the_drag, " Århus ærøKøbmand");
}
