/*
 * Drives the file choosers through their windows and checks the paths they return, including the
 * default extension, the question about an existing file, cancelling and the start folder. A
 * chooser call does not return until its window is closed, so each test first registers a
 * when_shown handler for the window's title and then makes the call; the handler answers from
 * inside the chooser's event loop. The handlers capture locals by reference, which hold what was
 * seen until the call returns and it can be checked.
 */
#include "ravnbok_gui_base/file_choosers.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>

#include "quorix/u8path.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

class Chooser_test : public test_support::Gui_test {
protected:
  test_support::Temp_dir folder;
};

// A null widget and a widget without a label both give an empty string, since std::string must not
// be built from a null pointer.
std::string label_of(Fl_Widget const* widget) { return widget && widget->label() ? widget->label() : ""; }

// The texts of the first modal window other than the chooser to come up,
// which is then closed.
class Alert_watch {
public:
  Alert_watch() { Fl::add_timeout(0.02, tick, this); }
  // The timer holds a bare pointer to this object, so a tick left pending would run on a destroyed
  // watch. Copying is ruled out for the same reason: only the original's address is registered.
  ~Alert_watch() { Fl::remove_timeout(tick, this); }
  Alert_watch(Alert_watch const&) = delete;
  Alert_watch& operator=(Alert_watch const&) = delete;

  std::vector<std::string> texts;

private:
  // Polls every 0.02 seconds, since the alert comes up inside a call that has not returned. The
  // chooser is itself modal and is told apart by its title, so the test using this class must open
  // its chooser as "Læs".
  static void tick(void* data)
  {
    auto* const self = static_cast<Alert_watch*>(data);
    auto* const window = Fl::modal();
    if (window && window->shown() && label_of(window) != "Læs") {
      // One entry is added for each direct child, empty for those without a label, so a reader
      // should search the list rather than rely on positions.
      for (int i = 0; i < window->children(); ++i) self->texts.push_back(label_of(window->child(i)));
      window->hide();
      // Returning without repeating the timer is what limits the watch to the first alert.
      return;
    }
    Fl::repeat_timeout(0.02, tick, data);
  }
};

}  // namespace

TEST_F(Chooser_test, SavedNameGetsTheDefaultExtensionOnlyWhenItHasNone)
{
  struct Case {
    std::string typed, expected;
  };
  // "rapport" and the long name have no extension and get ".pdf"; "rapport.txt" keeps its own,
  // although the filter asks for pdf files. The long name also takes spaces, an ampersand and
  // Danish letters through the chooser.
  Case const cases[] = {{"rapport", "rapport.pdf"},
                        {"rapport.txt", "rapport.txt"},
                        {"Årsopgørelse 2024 for Ærø & Søn", "Årsopgørelse 2024 for Ærø & Søn.pdf"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string shown_first;
    int menus_blocked = 0;
    when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) {
      shown_first = test_support::chooser_file_name(chooser);
      // Read while the chooser is open: the count must be above zero here and back at zero once
      // the call has returned.
      menus_blocked = common_callbacks::block_menu_callbacks;
      if (c.typed == "rapport") screenshot(chooser, "save");
      test_support::choose_in_chooser(chooser, folder / c.typed);
    });
    auto const chosen =
        choose_output_file(u8"Vælg destinationsfil", u8"pdf-fil\t*.pdf", u8"", u8".pdf", folder.path());
    EXPECT_EQ(chosen, folder / c.expected);
    // No file name was suggested, so the field holds just the start folder and its closing slash.
    EXPECT_EQ(shown_first, folder.path().string() + "/");
    EXPECT_GT(menus_blocked, 0);
    EXPECT_EQ(common_callbacks::block_menu_callbacks, 0);
  }
}

TEST_F(Chooser_test, ExistingFileIsKeptOnlyWhenTheUserSaysDelete)
{
  auto const existing = folder / "kontoplan.pdf";
  test_support::write_file(existing, "gammel");
  struct Case {
    char const* name;
    std::function<void(Choice_dialogue&)> answer;
    // True when the call should return the path. The file on disk is left alone in all three
    // cases.
    bool kept;
  };
  Case const cases[] = {
      {"Slet", [](Choice_dialogue& box) { click(*box.second_button()); }, true},
      {"Nej, fortryd", [](Choice_dialogue& box) { press_return(box); }, false},
      {"close box", [](Choice_dialogue& box) { box.do_callback(); }, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    // Two windows come up in one call: the chooser, then the question its answer gives rise to.
    // Both handlers must be in place beforehand.
    when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, existing); });
    when_shown("Ravnbok", [&](Fl_Window& window) {
      auto& box = dynamic_cast<Choice_dialogue&>(window);
      if (std::string(c.name) == "Slet") screenshot(box, "overwrite");
      EXPECT_EQ(u8string_to_string(box.given_text()),
                "Filen \"" + existing.string() + "\" findes allerede\nSkal den eksisterende fil slettes?");
      EXPECT_EQ(label_of(box.first_button()), "Nej, fortryd");
      EXPECT_EQ(label_of(box.second_button()), "Sle&t");
      EXPECT_EQ(box.third_button(), nullptr);
      // Without this flag a call that never asked would skip the checks in the handler unnoticed.
      asked = true;
      c.answer(box);
    });
    auto const chosen = choose_output_file(u8"Vælg destinationsfil", u8"pdf-fil\t*.pdf", u8"", u8".pdf", {});
    EXPECT_TRUE(asked);
    EXPECT_EQ(chosen, c.kept ? existing : fs::path());
    // Even after "Slet" the old content is still there: the chooser only obtains consent, and
    // replacing the file is left to the caller.
    EXPECT_EQ(test_support::read_file(existing), "gammel");
  }
}

TEST_F(Chooser_test, CancellingAnyChooserGivesAnEmptyResult)
{
  struct Case {
    char const* title;
    std::function<bool()> chosen_nothing;
  };
  auto const start = folder.path();
  Case const cases[] = {
      {"Gem", [&] { return choose_output_file(u8"Gem", u8"", u8"navn", u8".csv", start).empty(); }},
      {"Læs", [&] { return choose_input_file(u8"Læs", u8"csv-fil\t*.csv", start).empty(); }},
      {"Bilag", [&] { return choose_multiple_files(u8"Bilag", start).empty(); }},
      {"Mappe", [&] { return choose_directory(u8"Mappe", start).empty(); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.title);
    when_shown(c.title, [](Fl_Window& chooser) { test_support::cancel_chooser(chooser); });
    EXPECT_TRUE(c.chosen_nothing());
    // The block on menu callbacks has to be lifted on the cancelled path too, or the count would
    // stay raised after the chooser is gone.
    EXPECT_EQ(common_callbacks::block_menu_callbacks, 0);
  }
}

TEST_F(Chooser_test, InputChoosersGiveTheChosenFilesAndFolder)
{
  test_support::write_file(folder / "bilag 1.jpg", "1");
  test_support::write_file(folder / "bilag 2.pdf", "2");
  fs::create_directory(folder / "æøå");

  when_shown("Læs", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, folder / "bilag 2.pdf"); });
  EXPECT_EQ(choose_input_file(u8"Læs", u8"", folder.path()), folder / "bilag 2.pdf");

  // Both files are picked from the chooser's list by bare name; the result must hold them as full
  // paths, in this order.
  when_shown("Bilag", [](Fl_Window& chooser) {
    test_support::choose_listed_in_chooser(chooser, {"bilag 1.jpg", "bilag 2.pdf"});
  });
  EXPECT_EQ(choose_multiple_files(u8"Bilag", folder.path()),
            (std::vector<fs::path>{folder / "bilag 1.jpg", folder / "bilag 2.pdf"}));

  when_shown("Mappe", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, folder / "æøå"); });
  EXPECT_EQ(choose_directory(u8"Mappe", folder.path()), folder / "æøå");
}

// The program's own chooser, given the name of a file that is not there,
// said "Filen findes allerede. Vil du erstatte den?" (the file is there:
// replace it?) with nothing but "Luk" to answer: it asks for one that is.
TEST_F(Chooser_test, TheNameOfNoFileIsAnsweredWithAPleaForOneThatIsThere)
{
  danish_file_chooser_texts();
  std::vector<std::string> told;
  when_shown("Læs", [&](Fl_Window& chooser) {
    // Created before the name is entered, so that its timer is already running when the alert
    // appears and can close it.
    Alert_watch const alert;
    test_support::enter_in_chooser(chooser, folder / "findes ikke.pdf");
    // The watch dies with this handler, so its texts are copied out for the check below.
    told = alert.texts;
    // Closing the alert leaves the chooser open; it must be cancelled for choose_input_file to
    // return.
    test_support::cancel_chooser(chooser);
  });
  EXPECT_TRUE(choose_input_file(u8"Læs", u8"", folder.path()).empty());
  EXPECT_NE(std::find(told.begin(), told.end(), "Vælg en fil, der findes."), told.end())
      << testing::PrintToString(told);
}

// Without a folder the desktop's chooser opened on its list of recent
// files: it starts in the user's home instead.
TEST_F(Chooser_test, WithoutAnExistingStartFolderTheChooserStartsAtHome)
{
  // The temporary folder plays the user's home, so the expected start does not depend on who runs
  // the test.
  test_support::Scoped_env const home("HOME", folder.path().string());
  // An empty path and a path to a folder that does not exist must both fall back to the home
  // folder.
  for (auto const& start : {fs::path(), folder / "findes ikke"}) {
    SCOPED_TRACE(start.string());
    std::string shown;
    when_shown("Læs", [&shown](Fl_Window& chooser) {
      shown = test_support::chooser_file_name(chooser);
      test_support::cancel_chooser(chooser);
    });
    EXPECT_TRUE(choose_input_file(u8"Læs", u8"", start).empty());
    EXPECT_EQ(shown, folder.path().string() + "/");
  }
}
