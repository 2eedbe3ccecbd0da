#include <gtest/gtest.h>

#include "ravnbok_gui/shell/main_window.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/fl_draw.H>

#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/uploader_test_seam.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::Temp_dir;

struct Seen_entry {
  std::string path;
  std::string shortcut;
  bool active;
  bool operator==(Seen_entry const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Seen_entry const& e)
{
  return out << e.path << " [" << e.shortcut << "]" << (e.active ? "" : " inactive");
}

// Every entry of the bar as the user sees it: submenu titles and label joined
// by " > ", the shortcut as FLTK writes it beside the label.
std::vector<Seen_entry> seen_entries(Fl_Menu_ const& menu)
{
  std::vector<Seen_entry> seen;
  std::vector<std::string> submenus;
  auto const* const items = menu.menu();
  for (int i = 0; i < menu.size(); ++i) {
    auto const& item = items[i];
    if (!item.label()) {
      if (!submenus.empty()) submenus.pop_back();
      continue;
    }
    if (item.submenu()) {
      submenus.push_back(item.label());
      continue;
    }
    std::string path;
    for (auto const& submenu : submenus) path += submenu + " > ";
    std::string const shortcut = item.shortcut() ? fl_shortcut_label(item.shortcut()) : "";
    seen.push_back({path + item.label(), shortcut, item.active() != 0});
  }
  return seen;
}

class Main_window : public test_support::Gui_test {
protected:
  Ravnbok_main_window& open(std::u8string const& options_summary = u8"")
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general_settings, temporary_settings,
                                                    uploader, options_summary);
    // A configuration without the shared text makes the uploader say at
    // once that it is not set up; taken here, the message does not
    // interrupt the test.
    EXPECT_TRUE(run_until([&] { return uploader.has_concluded(); }));
    (void)uploader.pull_error_messages();
    pump();
    return window;
  }

  // As an uploader configuration file without the shared text leaves it.
  void configure_uploader() { parameters.configured = true; }

  Temp_dir home;
  Ravnbok_installation_files installation{u8"ravnbok", home / ".ravnbok", u8"Ravnbok version 1.0.22, Linux\n",
                                          u8"Ravnbok version 1.0.22, Linux"};
  Ravnbok_user_files user_files{home / ".ravnbok", u8"Ravnbok version 1.0.22, Linux\n",
                                u8"Ravnbok version 1.0.22, Linux"};
  General_settings const general_settings;
  Temporary_settings temporary_settings;
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general_settings};
};

TEST_F(Main_window, StartsOnTheBookSelectionWithTheWholeMenu)
{
  auto& window = open();
  EXPECT_TRUE(window.shown());
  EXPECT_STREQ(window.label(), "Ravnbok - Vælg regnskab");
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  // Without a book: closing, a new book, the backups and restores, the
  // settings, printing and help; the entries whose handlers are not bound
  // yet stay inactive.
  std::vector<Seen_entry> const expected{
      {"&Filer > Åbn &eksisterende regnskab", "Ctrl+O", false},
      {"&Filer > Opret &nyt regnskab", "Ctrl+N", true},
      {"&Filer > Opret s&ikkerhedskopi > Enkelt &regnskab", "", true},
      {"&Filer > Opret s&ikkerhedskopi > S&ystem", "", true},
      {"&Filer > In&dlæs fra sikkerhedskopi > Enkelt &regnskab", "", true},
      {"&Filer > In&dlæs fra sikkerhedskopi > Enkelt regnskab fra s&ystemsikkerhedskopi", "", true},
      {"&Filer > In&dlæs fra sikkerhedskopi > Gendan &alt fra systemsikkerhedskopi", "", true},
      {"&Filer > &Luk", "", true},
      {"&Vis > Stamdata for regnskab", "Ctrl+1", false},
      {"&Vis > Kassekladde", "Ctrl+2", false},
      {"&Vis > Kontoplan", "Ctrl+3", false},
      {"&Vis > Kontokort", "Ctrl+4", false},
      {"&Vis > Posteringsjournal", "Ctrl+5", false},
      {"&Vis > Resultat og balance", "Ctrl+6", false},
      {"&Vis > Fakturaer/Kreditnotaer", "Ctrl+7", false},
      {"&Vis > Bilagsfiler", "Ctrl+9", false},
      {"&Vis > Bogførte kladdeposteringer", "Ctrl+0", false},
      {"&Vis > &Momskoder", "", false},
      {"&Vis > O&versigt over anvendte bilagsnumre", "", false},
      {"F&unktioner > &Afslut regnskab", "", false},
      {"F&unktioner > &Eksportér fil med efterposteringer", "", false},
      {"F&unktioner > &Importér fil med efterposteringer fra foregående regnskabsperiode", "", false},
      {"&Debitormodul > &Aktivér debitormodul", "", false},
      {"&Debitormodul > &Varer", "", false},
      {"&Debitormodul > &Kunder", "", false},
      {"&Debitormodul > K&undekonto", "", false},
      {"&Debitormodul > &Ny faktura/kreditnota", "", false},
      {"&Debitormodul > &Bogfør eksisterende faktura/kreditnota", "", false},
      {"&Debitormodul > &Redigér faste fakturadata", "", false},
      {"&Indstillinger > &Midlertidige indstillinger", "", true},
      {"&Indstillinger > &Opsætning af automatisk sikkerhedskopiering", "", true},
      {"&Indstillinger > Større/mindre &tekst", "", true},
      {"Ud&skriv > Udskriv", "Ctrl+P", true},
      {"Ud&skriv > Udskriv &kontokort fra-til", "", false},
      {"&Hjælp > Hjælp til Ravnbok (åbner i browservindue)", "F1", true},
      {"&Hjælp > Om Ravnbok", "", true},
  };
  EXPECT_EQ(seen_entries(*window.get_menu_bar()), expected);
  screenshot(window, "book-selection");
}

TEST_F(Main_window, EntriesWithoutAHandlerStayInactiveWhateverTheView)
{
  auto& window = open();
  window.adapt_menu(now_showing_type::daybook);
  window.activate_menu_item(window.handler_of(Menu_command::show_metadata));
  // The entries that need no book stay as they were; the ones bound so far
  // are on.
  auto const always = [](std::string const& path) {
    return path == "&Filer > &Luk" || path.starts_with("&Indstillinger > ") || path.starts_with("&Hjælp > ") ||
           path == "Ud&skriv > Udskriv";
  };
  std::set<std::string> const with_handler{"&Filer > Åbn &eksisterende regnskab", "&Filer > Opret &nyt regnskab",
                                           "&Vis > Stamdata for regnskab"};
  for (auto const& entry : seen_entries(*window.get_menu_bar()))
    EXPECT_EQ(entry.active, always(entry.path) || with_handler.contains(entry.path) ||
                                entry.path.starts_with("&Filer > Opret s&ikkerhedskopi") ||
                                entry.path.starts_with("&Filer > In&dlæs fra sikkerhedskopi"))
        << entry;
  // Their shortcuts do nothing either.
  press_key(window, '2', FL_CTRL, "2");
  press_key(window, '1', FL_CTRL, "1");
  EXPECT_TRUE(window.shown());
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
}

namespace {

// The letter a user types for the label's underlined one; 0 for none.
char typed_letter(char const* label)
{
  auto const letter = label ? shortcut_letter(label) : std::nullopt;
  if (!letter || letter->length != 1) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(letter->line[letter->at])));
}

int shown_menu_windows()
{
  int shown = 0;
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (dynamic_cast<Fl_Menu_Window*>(window) && window->visible()) ++shown;
  return shown;
}

// The letters after the first, each typed into the open menu once the menu
// it is meant for is shown: the menu runs an event loop of its own.
struct Typing {
  std::vector<char> letters;
  // Alt still held, or let go.
  int state = 0;
  std::size_t next = 0;
  int menus = 0;
  std::chrono::steady_clock::time_point give_up;
  bool given_up = false;
};

void type_into_open_menu(void* data)
{
  auto& typing = *static_cast<Typing*>(data);
  auto* const grab = Fl::grab();
  if (grab && shown_menu_windows() > typing.menus) {
    typing.menus = shown_menu_windows();
    static char text[2];
    text[0] = typing.letters[typing.next++];
    Fl::e_keysym = static_cast<unsigned char>(text[0]);
    Fl::e_state = typing.state;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, grab);
  } else if (std::chrono::steady_clock::now() > typing.give_up) {
    typing.given_up = true;
    if (grab) {
      static char escape[] = "\033";
      Fl::e_keysym = FL_Escape;
      Fl::e_text = escape;
      Fl::e_length = 1;
      Fl::handle(FL_KEYBOARD, grab);
    }
    return;
  }
  if (typing.next < typing.letters.size()) Fl::add_timeout(0.005, type_into_open_menu, data);
}

}  // namespace

// "Filer" then the underlined letter of an entry, of a submenu and then of
// its entry: every underlined letter of the bar picks its entry while its
// menu is open, each letter unique in its menu.
TEST_F(Main_window, EveryUnderlinedLetterPicksItsEntryInItsOpenMenu)
{
  auto& window = open();
  auto* const bar = window.get_menu_bar();
  std::optional<Menu_command> picked;
  std::vector<Menu_command> commands;
  for (auto const& entry : main_menu_entries()) {
    auto const command = entry.command;
    commands.push_back(command);
    *window.handler_of(command) = [&picked, command] { picked = command; };
    window.activate_menu_item(window.handler_of(command));
  }
  auto const command_of = [&](void const* handler) -> std::optional<Menu_command> {
    for (auto const command : commands)
      if (window.handler_of(command) == handler) return command;
    return std::nullopt;
  };

  // Each entry with a letter at every step of its path.
  struct Path {
    std::vector<char> letters;
    std::string labels;
    Menu_command command;
  };
  std::vector<Path> paths;
  std::vector<char> letters;
  std::vector<std::string> labels;
  std::vector<std::set<char>> levels(1);
  auto const* const items = bar->menu();
  for (int i = 0; i < bar->size(); ++i) {
    auto const& item = items[i];
    if (!item.label()) {
      if (!letters.empty()) {
        letters.pop_back();
        labels.pop_back();
        levels.pop_back();
      }
      continue;
    }
    char const letter = typed_letter(item.label());
    if (letter) {
      EXPECT_TRUE(levels.back().insert(letter).second) << item.label() << ": '" << letter << "' twice in its menu";
    }
    if (item.submenu()) {
      letters.push_back(letter);
      labels.emplace_back(item.label());
      levels.emplace_back();
      continue;
    }
    auto const command = command_of(item.user_data());
    ASSERT_TRUE(command) << item.label();
    auto path = letters;
    path.push_back(letter);
    std::string shown;
    for (auto const& label : labels) shown += label + " > ";
    if (std::find(path.begin(), path.end(), 0) == path.end()) paths.push_back({path, shown + item.label(), *command});
  }
  EXPECT_EQ(paths.size(), 24u) << "the entries with a letter at every step";

  for (int const state : {0, FL_ALT}) {
    for (auto const& path : paths) {
      SCOPED_TRACE(path.labels + (state ? " with Alt held" : ""));
      picked.reset();
      Typing typing;
      typing.letters.assign(path.letters.begin() + 1, path.letters.end());
      typing.state = state;
      typing.give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      Fl::add_timeout(0.0, type_into_open_menu, &typing);
      // Alt and the title's letter opens the menu, as X delivers it.
      press_key(window, path.letters[0], FL_ALT, std::string(1, path.letters[0]));
      Fl::remove_timeout(type_into_open_menu, &typing);
      EXPECT_FALSE(typing.given_up) << "a menu did not open";
      EXPECT_EQ(typing.next, typing.letters.size());
      EXPECT_EQ(shown_menu_windows(), 0) << "the menu stayed open";
      ASSERT_TRUE(picked.has_value()) << "nothing was picked";
      EXPECT_EQ(*picked, path.command);
    }
  }
}

TEST_F(Main_window, EscapeNeitherClosesTheWindowNorLeavesTheBookSelection)
{
  auto& window = open();
  EXPECT_EQ(press_escape(window), 1);
  EXPECT_TRUE(window.shown());
  EXPECT_STREQ(window.label(), "Ravnbok - Vælg regnskab");
}

TEST_F(Main_window, LukEndsTheRunAndStopsTheUploader)
{
  configure_uploader();
  auto& window = open();
  EXPECT_TRUE(uploader.is_started());
  auto* const bar = window.get_menu_bar();
  auto const* const luk = &bar->menu()[find_menu_index(*bar, window.handler_of(Menu_command::file_close))];
  EXPECT_STREQ(luk->label(), "&Luk");

  // Not while a modal window is up.
  {
    quorix::Window modal(100, 50, u8"Modal");
    modal.end();
    modal.set_modal();
    show(modal);
    bar->picked(luk);
    EXPECT_TRUE(window.shown());
    modal.hide();
  }
  bar->picked(luk);
  EXPECT_FALSE(window.shown());
  EXPECT_FALSE(uploader.is_started());
}

TEST_F(Main_window, TheCloseBoxEndsTheRunAsLukDoes)
{
  auto& window = open();
  window.do_callback();
  EXPECT_FALSE(window.shown());
  EXPECT_FALSE(uploader.is_started());
}

// Every user without a configuration met the uploader's "not set up" alert
// at every start, and it swallowed the end of a book name being typed.
TEST_F(Main_window, WithoutAnUploaderConfigurationRemoteBackupIsOffAndSilent)
{
  auto& window = make_window<Ravnbok_main_window>(installation, user_files, general_settings, temporary_settings,
                                                  uploader, u8"");
  EXPECT_FALSE(uploader.is_started());
  EXPECT_FALSE(run_until([] { return shown_window("Problem ved fjernsikkerhedskopiering") != nullptr; }, 2.5));
  window.hide();
  EXPECT_FALSE(window.shown());
}

TEST_F(Main_window, TheUploadersMessagesComeInAnAlert)
{
  configure_uploader();
  auto& window = open();
  Uploader::Test_seam(uploader).push_error_message(u8"Serveren svarer ikke");
  std::string seen;
  when_shown("Problem ved fjernsikkerhedskopiering", [&](Fl_Window& alert) {
    seen = alert.label();
    screenshot(alert, "upload-message");
    alert.hide();
  });
  EXPECT_TRUE(run_until([&] { return !seen.empty(); }, 10));
  EXPECT_TRUE(window.shown());
}

TEST_F(Main_window, TheOptionsSummaryIsShownAtStart)
{
  std::string text;
  when_shown("Ravnbok", [&](Fl_Window& box) {
    if (auto* const shown = shown_window("Ravnbok - Vælg regnskab")) text = shown->label();
    screenshot(box, "options-summary");
    box.hide();
  });
  auto& window = open(u8"--log /tmp/ravnbok.log\n--trace\n");
  EXPECT_EQ(text, "Ravnbok - Vælg regnskab") << "the summary is shown over the main window";
  EXPECT_TRUE(window.shown());
}

// The PDF folder was looked at in the window's constructor: stored on a
// share that has stopped answering, it kept the program from showing any
// window, deaf to a signal. The window takes it as stored; only the PDF
// chooser asks whether it is there, behind "Venter på folderen", and at
// "Afbryd" it starts in the home folder.
TEST_F(Main_window, ThePdfFolderOnAShareThatStoppedAnsweringHoldsNeitherTheStartNorThePrintout)
{
  auto const shared = home / "deling";
  fs::create_directory(shared);
  user_files.set_latest_pdf_print_directory(shared);
  auto const before = Text_printer::pdf_output_directory;
  On_scope_exit const restored([&] { Text_printer::pdf_output_directory = before; });
  test_support::Hung_share share;
  auto& window = open();
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  EXPECT_EQ(Text_printer::pdf_output_directory, shared);
  EXPECT_EQ(share.looks(), 0);

  std::string opened_in;
  when_shown("Ravnbok - udskrift", [&](Fl_Window& dialogue) {
    test_support::after_afbryd_at_the_box("Vælg destinationsfil", opened_in);
    press_return(dialogue);
  });
  EXPECT_EQ(Text_printer::user_select_pdf_or_printer(80, Text_printer::portrait), nullptr);
  EXPECT_EQ(opened_in, std::string(std::getenv("HOME")) + "/");
  EXPECT_EQ(share.looks(), 1);
}

// The start sets its core check going once the window is mapped and before
// it handles any event; a failure there leaves no window behind.
TEST_F(Main_window, TheStartsCheckStartsOnceShownAndItsFailureLeavesNoWindow)
{
  int checks = 0;
  bool shown_then = false;
  auto const check = [&] {
    ++checks;
    shown_then = shown_window("Ravnbok - Vælg regnskab") != nullptr;
    return true;
  };
  auto& window = make_window<Ravnbok_main_window>(installation, user_files, general_settings, temporary_settings,
                                                  uploader, u8"", Ravnbok_main_window::Start_checks{check, {}});
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(shown_then);
  window.hide();

  auto const failing = []() -> bool { throw std::runtime_error("Fejl ved intern test - POST: 1 tests failed"); };
  EXPECT_THROW(Ravnbok_main_window(installation, user_files, general_settings, temporary_settings, uploader, u8"",
                                   Ravnbok_main_window::Start_checks{failing, {}}),
               std::runtime_error);
  pump();
  EXPECT_EQ(shown_window("Ravnbok - Vælg regnskab"), nullptr);
}

// The check keeps no key from the book list, yet every action waits for it,
// so that no book is touched before it has passed; so does the remote
// backup, which reads the books.
TEST_F(Main_window, ActionsWaitForTheStartsCheckAndTypingDoesNot)
{
  int checks = 0;
  auto& window = make_window<Ravnbok_main_window>(
      installation, user_files, general_settings, temporary_settings, uploader, u8"",
      Ravnbok_main_window::Start_checks{{}, [&] { ++checks; }});
  pump();
  press_key(window, 'x', 0, "x");
  press_key(window, FL_Down);
  EXPECT_EQ(checks, 0);

  int checks_when_shown = -1;
  when_shown("Ravnbok - Om Ravnbok", [&](Fl_Window& box) {
    checks_when_shown = checks;
    box.hide();
  });
  auto* const bar = window.get_menu_bar();
  bar->picked(&bar->menu()[find_menu_index(*bar, window.handler_of(Menu_command::help_about))]);
  EXPECT_EQ(checks_when_shown, 1);
  window.hide();

  configure_uploader();
  checks = 0;
  make_window<Ravnbok_main_window>(installation, user_files, general_settings, temporary_settings, uploader, u8"",
                                   Ravnbok_main_window::Start_checks{{}, [&] {
                                                                       EXPECT_FALSE(uploader.is_started());
                                                                       ++checks;
                                                                     }});
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(uploader.is_started());
  EXPECT_TRUE(run_until([&] { return uploader.has_concluded(); }));
  (void)uploader.pull_error_messages();
}

// A close while the book list is being drawn ends the start there: the close
// sequence runs and nothing that follows (the options summary, the uploader).
TEST_F(Main_window, AStartClosedBeforeItsCheckStartedRunsOnlyTheCloseSequence)
{
  configure_uploader();
  bool summary_shown = false;
  when_shown("Ravnbok", [&](Fl_Window& box) {
    summary_shown = true;
    box.hide();
  });
  Ravnbok_main_window window(installation, user_files, general_settings, temporary_settings, uploader,
                             u8"--trace\n", Ravnbok_main_window::Start_checks{[] { return false; }, {}});
  pump();
  EXPECT_FALSE(window.shown());
  EXPECT_FALSE(summary_shown);
  EXPECT_FALSE(uploader.is_started());
}

}  // namespace
}  // namespace quorix
