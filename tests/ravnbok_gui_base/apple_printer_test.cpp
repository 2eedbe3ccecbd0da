/*
 * Tests printing through an `lp` program by putting a recording shell script of that name first in
 * PATH and reading back what it was given. The fixture sets up the home and bin folders, a fixed
 * printer list and the process's temp folder; print_line then drives the printer choice, prints
 * one line, destroys the printer and returns the text of the result box. Handlers for windows are
 * registered before the call that opens them. The last test does without the fixture and asks the
 * CUPS listing itself.
 */
#include "ravnbok_gui_base/apple_printer.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Choice.H>

#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui_base/available_cups_printers.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/select_printer_dialogue.hpp"
#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

// A printer name that a shell would take for a command.
std::string const hostile_printer = "a\"$(touch $HOME/owned)\"b";

// Records its arguments, keeps a copy of the file it was given and answers
// as the spooler does; FAKE_LP_STATUS makes it fail.
constexpr char const* fake_lp = R"lp(#!/bin/sh
printf '%s\n' "$@" > "$HOME/lp-args"
for last; do :; done
cp -- "$last" "$HOME/printed.pdf"
if [ -n "$FAKE_LP_STATUS" ]; then
  echo "lp: Printeren eller klassen findes ikke." >&2
  exit "$FAKE_LP_STATUS"
fi
echo "anmodnings-id er kontor-7 (1 fil(er))"
)lp";


class Printer_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    test_support::write_file(bin / "lp", fake_lp);
    // The execute bit matters: a search of PATH passes over a file without it and could go on to a
    // real lp in /usr/bin.
    fs::permissions(bin / "lp", fs::perms::owner_all);
    // set_printer_lister hands back the lister it replaces, which TearDown needs. The hostile name
    // is also the default, so a plain Enter in the dialogue picks it.
    previous_lister = set_printer_lister([] {
      return Printer_list{{"Alpha", hostile_printer, "kontor", "lager|2@1&b"}, hostile_printer};
    });
  }
  void TearDown() override
  {
    set_printer_lister(previous_lister);
    Gui_test::TearDown();
  }

  // Splits the file the script wrote into one entry per argument: "-c\n-d\n" gives {"-c", "-d"}.
  // It relies on the newline printf puts after each argument, the last included, since npos + 1
  // would wrap to 0 and start the loop over. An argument holding a newline would come back as two.
  std::vector<std::string> recorded_arguments() const
  {
    std::vector<std::string> lines;
    std::string const text = test_support::read_file(home / "lp-args");
    for (std::size_t at = 0; at < text.size();) {
      auto const end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

  // Runs the printer choice with the step and prints one line; the text of
  // the box that follows, with the title expected, when one is.
  std::string print_line(Text_printer::Orientation orientation, std::function<void(Select_printer_dialogue&)> choose,
                         char const* box_title, fs::path* folder)
  {
    // Must be registered before platform_user_select, which opens the dialogue. The cast to a
    // reference throws if a window of another type carries this title.
    when_shown("Ravnbok - vælg printer",
               [&](Fl_Window& window) { choose(dynamic_cast<Select_printer_dialogue&>(window)); });
    auto printer = Text_printer::platform_user_select(80, orientation);
    *folder = dynamic_cast<Apple_printer&>(*printer).folder();
    std::string text;
    // The handler has to stand ready before the printer is written to and destroyed, as the box
    // comes up during that. Without a box_title the returned text stays empty.
    if (box_title)
      when_shown(box_title, [&text](Fl_Window& window) {
        text = u8string_to_string(dynamic_cast<Choice_dialogue&>(window).given_text());
        press_return(window);
      });
    *printer << "Kontoplan\n";
    printer.reset();
    return text;
  }

  // Members are destroyed in reverse order, so the two folders outlive the environment settings
  // that point into them.
  test_support::Temp_dir home;
  test_support::Temp_dir bin;
  test_support::Scoped_env const home_env{"HOME", home.path().string()};
  // The fake lp comes first, but the system folders stay in the path because the script itself
  // needs cp. They also hold touch, so a shell that did run the hostile name would leave a trace.
  test_support::Scoped_env const path_env{"PATH", bin.path().string() + ":/usr/bin:/bin"};
  Process_tempdir const tempdir{u8"ravnbok-temp-"};
  Printer_lister previous_lister;
};

}  // namespace

TEST_F(Printer_test, LpGetsExactlyItsArgumentsAndNoShellEverSeesThem)
{
  struct Case {
    Text_printer::Orientation orientation;
    std::vector<std::string> orientation_options;
    std::string media_box;
  };
  // The media boxes are A4 in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.276 and 297 mm /
  // 25.4 * 72 = 841.89. Landscape swaps the two and adds an option; portrait adds none.
  Case const cases[] = {{Text_printer::landscape, {"-o", "orientation-requested=4"}, "/MediaBox [0 0 841.89 595.276]"},
                        {Text_printer::portrait, {}, "/MediaBox [0 0 595.276 841.89]"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.orientation);
    fs::path folder;
    auto const text = print_line(
        c.orientation,
        [](Select_printer_dialogue& dialogue) {
          // The default printer is chosen from the start; a name is one entry
          // whatever it holds.
          EXPECT_EQ(dialogue.choice()->value(), 1);
          // FLTK's size() counts the terminating item too, so four names give 5. Had "lager|2@1&b"
          // been split at its bar, there would be 6.
          EXPECT_EQ(dialogue.choice()->size(), 4 + 1);
          screenshot(dialogue, "printers");
          press_return(dialogue);
        },
        "Ravnbok", &folder);

    std::vector<std::string> expected = {"-c", "-d", hostile_printer, "-t", "Ravnbok", "-o", "media=a4"};
    expected.insert(expected.end(), c.orientation_options.begin(), c.orientation_options.end());
    // "--" ends the options, so what follows can only be a file name. The file has to come last,
    // since the script copies its last argument.
    expected.push_back("--");
    expected.push_back((folder / "ravnbok_udskrift.pdf").string());
    EXPECT_EQ(recorded_arguments(), expected);
    // lp_arguments starts with the program's name, which "$@" in the script leaves out; hence it
    // is checked apart from the recorded ones.
    EXPECT_EQ(lp_arguments(hostile_printer, folder / "ravnbok_udskrift.pdf", c.orientation).front(), "lp");
    EXPECT_FALSE(fs::exists(home / "owned"));

    EXPECT_EQ(text, "anmodnings-id er kontor-7 (1 fil(er))");
    // The file lay in the process's own folder, which is gone with the print.
    EXPECT_EQ(folder.parent_path(), Process_tempdir::get());
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // "macprint".
    EXPECT_EQ(folder.filename().string().rfind("macprint", 0), 0u);
    EXPECT_FALSE(fs::exists(folder));
    print_test::expect_sound_pdf(home / "printed.pdf");
    EXPECT_NE(test_support::read_file(home / "printed.pdf").find(c.media_box), std::string::npos);
  }
}

TEST_F(Printer_test, FailingLpShowsWhatWentWrong)
{
  test_support::Temp_dir const empty_bin;
  struct Case {
    char const* name;
    std::optional<std::string> status;
    std::string path;
    std::string expected;
  };
  // In the first case the script writes to stderr and exits with 2, and the box must show that
  // line followed by the exit code. In the second, PATH holds just an empty folder, so no lp can
  // be found at all.
  Case const cases[] = {
      {"lp fails", "2", bin.path().string() + ":/usr/bin:/bin", "lp: Printeren eller klassen findes ikke.\nlp sluttede med fejlkode 2"},
      {"no lp", std::nullopt, empty_bin.path().string(), "Udskriftsprogrammet \"lp\" findes ikke på denne computer"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::Scoped_env const status("FAKE_LP_STATUS", c.status);
    test_support::Scoped_env const path("PATH", c.path);
    fs::path folder;
    auto const text = print_line(
        Text_printer::portrait, [](Select_printer_dialogue& dialogue) { press_return(dialogue); },
        "Fejl ved udskrift", &folder);
    EXPECT_EQ(text, c.expected);
    EXPECT_FALSE(fs::exists(folder));
  }
}

TEST_F(Printer_test, CancelledPrinterChoicePrintsNothing)
{
  // Replaces the fixture's list; the lister returned here is dropped, so TearDown still restores
  // the one from before SetUp.
  set_printer_lister([] { return Printer_list{}; });
  fs::path folder;
  print_line(
      Text_printer::portrait,
      [](Select_printer_dialogue& dialogue) {
        // Without printers the user can only cancel.
        EXPECT_EQ(dialogue.choice(), nullptr);
        EXPECT_FALSE(dialogue.print_button()->active());
        screenshot(dialogue, "no-printers");
        // Enter must leave the dialogue open, as its print button is inactive; Escape then closes
        // it. print_line still expects a printer object after the cancelling, since it asks it for
        // its folder.
        press_return(dialogue);
        EXPECT_TRUE(dialogue.shown());
        press_escape(dialogue);
      },
      nullptr, &folder);
  // Recording the arguments is the first thing the script does, so a missing file shows that lp
  // was never started, not merely that it failed.
  EXPECT_FALSE(fs::exists(home / "lp-args"));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(Process_tempdir::get()));
}

TEST_F(Printer_test, ListingErrorFailsThePrinterChoice)
{
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit a lister.
  set_printer_lister([]() -> Printer_list { throw std::runtime_error("CUPS fejlmelding: Forbindelsen blev afvist"); });
  EXPECT_THROW_MSG(Text_printer::platform_user_select(80, Text_printer::portrait), std::runtime_error,
                   "CUPS fejlmelding: Forbindelsen blev afvist");
  EXPECT_TRUE(fs::is_empty(Process_tempdir::get()));
}

TEST(Cups_printers, NoSchedulerGivesAnEmptyList)
{
  test_support::Temp_dir const folder;
  // CUPS takes a server name that starts with a slash as a local socket. None exists in this new
  // folder, so no scheduler answers, whatever runs on the machine.
  test_support::Scoped_env const server("CUPS_SERVER", (folder / "ingen-cups.sock").string());
  Printer_list printers;
  EXPECT_NO_THROW(printers = list_cups_printers());
  EXPECT_TRUE(printers.names.empty());
  EXPECT_EQ(printers.default_name, "");
}
