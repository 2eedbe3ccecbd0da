/*
 * Operates the dialogues for temporary permissions, the automatic backup folder and the text size
 * in their windows, and checks what they show and what they leave behind. Actions are registered
 * with when_shown before the dialogue is run, and registrations made inside them answer the file
 * chooser that a click opens. The permissions live only in the temporary settings object, whereas
 * the folder and the text size are stored through user_files, from which the tests read them back.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl.H>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/edit_autobackup_dialogue.hpp"
#include "ravnbok_gui/shell/edit_settings_dialogue.hpp"
#include "ravnbok_gui/shell/edit_zoom_level_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

std::string const settings_title = "Ravnbok - midlertidige indstillinger";
std::string const autobackup_title = "Ravnbok - opsætning af automatisk sikkerhedskopiering";
std::string const zoom_title = "Ravnbok - Større/mindre tekst";

using Settings_dialogue_test = Shell_test;

// The state and folder shown, and whether activate and deactivate are on.
std::string state_of(Edit_autobackup_dialogue const& dialogue)
{
  // With no folder chosen the text ends in "||10": an empty folder, activate on and deactivate
  // off. With a folder the last two digits are "01".
  return label_of(dialogue.state()) + "|" + label_of(dialogue.folder()) + "|" +
         std::to_string(dialogue.activate_button()->active()) + std::to_string(dialogue.deactivate_button()->active());
}

// The order matters, since the expected arrays are written in it. Places 1 and 3 are also the
// places of the matching check boxes in the dialogue.
std::array<bool, 5> permissions(Temporary_settings const& t)
{
  return {t.allow_transaction_number_reuse, t.allow_first_and_last_day, t.allow_closed_book_changes,
          t.allow_late_entries, t.allow_account_type_change};
}

}  // namespace

TEST_F(Settings_dialogue_test, TemporaryPermissionsChangeOnlyWhenSaved)
{
  struct Case {
    char const* name;
    std::function<void(Edit_settings_dialogue&)> act;
    std::array<bool, 5> expected;
  };
  // Every case starts with only the second permission granted. Escape must leave just that one,
  // saving swaps it for the fourth, and F12 grants all five and closes the dialogue without a
  // click on the save button.
  Case const cases[] = {
      {"Escape", [](Edit_settings_dialogue& d) { press_escape(d); }, {false, true, false, false, false}},
      {"two ticked and saved",
       [](Edit_settings_dialogue& d) {
         d.check_boxes()[1]->value(0);
         d.check_boxes()[3]->value(1);
         click(*labelled(d, "&Gem"));
       },
       {false, false, false, true, false}},
      {"F12", [](Edit_settings_dialogue& d) { press_key(d, FL_F + 12); }, {true, true, true, true, true}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings belong to the fixture and would otherwise carry the result of one case into the
    // next.
    temporary = Temporary_settings();
    temporary.allow_first_and_last_day = true;
    when_shown(settings_title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Edit_settings_dialogue&>(window);
      EXPECT_EQ(dialogue.check_boxes()[1]->value(), 1);
      EXPECT_EQ(label_of(dialogue.check_boxes()[3]), "Tillad postering af bilag ældre end 60 dage");
      c.act(dialogue);
      EXPECT_FALSE(dialogue.shown());
    });
    run_dialogue<Edit_settings_dialogue>(general, temporary);
    EXPECT_EQ(permissions(temporary), c.expected);
  }
}

// The permissions are the run's own record, which every open book reads:
// granting them in the dialogue lets the daybook check pass a line it
// refused, and nothing of them is stored.
TEST_F(Settings_dialogue_test, GrantedPermissionsReachTheDaybookCheckOfAnOpenBook)
{
  auto book = create();
  std::vector<Daybook_entry> const first_day = {
      {u8"1", u8"2024-01-01", u8"Fragt", u8"1100", u8"", u8"100,00", u8"", u8"5820"}};
  // The same lines are checked again after the dialogue, so the granted permissions are what makes
  // the difference.
  EXPECT_THROW(book.check(first_day, nullptr), std::exception);
  auto const settings_file = home / "indstillinger.csv";
  EXPECT_FALSE(std::filesystem::exists(settings_file));

  when_shown(settings_title, [](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_settings_dialogue&>(window);
    // Posting on the first day of a period that lies long back.
    dialogue.check_boxes()[1]->value(1);
    // A line dated 2024-01-01 needs both permissions, because the day is the first of the period
    // and also more than 60 days back.
    dialogue.check_boxes()[3]->value(1);
    click(*labelled(dialogue, "&Gem"));
  });
  run_dialogue<Edit_settings_dialogue>(general, temporary);
  // The book was opened before the permissions were granted and has not been reopened.
  EXPECT_EQ(book.check(first_day, nullptr).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(settings_file));
}

TEST_F(Settings_dialogue_test, TheAutomaticBackupFolderIsChosenAndClearedAtOnce)
{
  auto const folder = home / "sikkerhedskopier";
  std::filesystem::create_directory(folder);
  when_shown(autobackup_title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_autobackup_dialogue&>(window);
    // Reads the labels and buttons afresh on each call, so it can be used again after every click.
    auto const state = [&] { return state_of(dialogue); };
    EXPECT_EQ(state(), "Automatisk sikkerhedskopiering er deaktiveret||10");

    // A cancelled chooser changes nothing.
    when_shown("Vælg mappe til automatiske sikkerhedskopier",
               [](Fl_Window& chooser) { test_support::cancel_chooser(chooser); });
    // The chooser opens and closes within the click, which is why its answer is registered first
    // and the new state can be checked straight after.
    click(*dialogue.activate_button());
    EXPECT_EQ(state(), "Automatisk sikkerhedskopiering er deaktiveret||10");

    when_shown("Vælg mappe til automatiske sikkerhedskopier",
               [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, folder); });
    click(*dialogue.activate_button());
    EXPECT_EQ(state(), "Automatisk sikkerhedskopiering er aktiveret; valgt mappe er:|" + folder.string() + "|01");
    // Checked while the dialogue is still open: the folder is stored by the choice itself, not by
    // closing the window.
    EXPECT_EQ(user_files.get_autoback_directory(), folder);

    click(*dialogue.deactivate_button());
    EXPECT_EQ(state(), "Automatisk sikkerhedskopiering er deaktiveret||10");
    EXPECT_EQ(user_files.get_autoback_directory(), std::filesystem::path());
    press_return(dialogue);
  });
  run_dialogue<Edit_autobackup_dialogue>(user_files);
  // Stored, not only shown.
  Ravnbok_user_files const again{home.path(), u8"Ravnbok version 2.0\n", u8"Ravnbok 2.0"};
  // A second user files object on the same home folder has to find the cleared value on disk.
  EXPECT_EQ(again.get_autoback_directory(), std::filesystem::path());
}

// The dialogue looked at the automatic backup's folder on the window's
// thread: on a share that has stopped answering it never showed, though it
// is where the user goes to move the backup off that share. The folder is
// waited for behind "Venter på folderen" until the bound, with nobody to
// free the window, and then shown as one that is gone; the log says it
// did not answer. Another folder is chosen at once.
TEST_F(Settings_dialogue_test, AnAutomaticBackupFolderThatDoesNotAnswerShowsAsGone)
{
  test_support::Temp_dir outside;
  auto const shared = outside / "deling";
  auto const local = outside / "sikkerhedskopier";
  std::filesystem::create_directory(shared);
  std::filesystem::create_directory(local);
  // Set while the folder still answers; the share hangs from the next statement on.
  user_files.set_autoback_directory(shared);
  // Held in an optional so that the test can end the hang in the middle, from inside the dialogue.
  std::optional<test_support::Hung_share> share(std::in_place);
  test_support::Log_capture log;
  bool waited = false;
  // Only notes that the box came up and presses nothing, so the wait has to end by itself.
  when_shown("Venter på folderen", [&](Fl_Window& box) {
    waited = true;
    screenshot(box, "waiting");
  });
  when_shown(autobackup_title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Edit_autobackup_dialogue&>(window);
    auto const state = [&] { return state_of(dialogue); };
    // The same state as with no folder chosen, which leaves the activate button on for picking
    // another one.
    EXPECT_EQ(state(), "Automatisk sikkerhedskopiering er deaktiveret||10");
    screenshot(dialogue, "not-answering");
    // The share answers again before the chooser is opened.
    share.reset();
    when_shown("Vælg mappe til automatiske sikkerhedskopier",
               [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, local); });
    click(*dialogue.activate_button());
    EXPECT_EQ(state(), "Automatisk sikkerhedskopiering er aktiveret; valgt mappe er:|" + local.string() + "|01");
    press_return(dialogue);
  });
  run_dialogue<Edit_autobackup_dialogue>(user_files);
  // Without this the test could pass though the waiting box never appeared, since its handler
  // would simply not run.
  EXPECT_TRUE(waited);
  EXPECT_TRUE(log.contains("the folder \"" + shared.string() + "\" does not answer; the bound stopped the wait"));
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::autoback_key), local);
}

TEST_F(Settings_dialogue_test, TheZoomDialogueOpensOnTheCurrentSizeAndAChangeIsStored)
{
  struct Case {
    double current;
    std::string opens_on;
    int chosen;  // 0 to 4, or -1 to cancel
    bool changed;
  };
  // The size 1.1 is not among the choices and opens on the ordinary one. Choosing place 3 at 1.2
  // picks the size already in use, so it counts as no change.
  Case const cases[] = {{1.0, "&almindelig", 3, true},   {1.2, "&stor", 3, false}, {1.1, "&almindelig", -1, false},
                        {0.8, "&forsikringspoliceskrift", 4, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.current);
    // Both the size in use and the stored one are set to the same value, as the dialogue has to
    // leave the two in agreement.
    test_support::use_program_look_and_feel(c.current);
    user_files.set_zoom_factor(non_negative_double(c.current, non_negative_double()));
    when_shown(zoom_title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Edit_zoom_level_dialogue&>(window);
      auto const& records = dialogue.records();
      // Ensures that the places 0 to 4 used below exist.
      ASSERT_EQ(records.size(), 5u);
      // Checks every button, so that the expected one is on and all the others are off.
      for (auto const& record : records)
        EXPECT_EQ(record.button->value() != 0, record.label == string_to_u8string(c.opens_on))
            << u8string_to_string(record.label);
      // Each choice is drawn in its own size.
      EXPECT_LT(records[0].button->labelsize(), records[4].button->labelsize());
      if (c.chosen < 0) {
        press_escape(dialogue);
        // Leaves only this handler; the checks after the dialogue still run for the cancelled
        // case.
        return;
      }
      // Turns off the other radio buttons of the group, as a click by the user would.
      records[c.chosen].button->setonly();
      click(*labelled(dialogue, "&Gem"));
    });
    bool const changed = run_zoom_level_dialogue(user_files);
    EXPECT_EQ(changed, c.changed);
    // Place 3 stands for 1.2 and place 4 for 1.4. Without a change the old factor must remain
    // exactly, so a cancelled 1.1 is not rounded to the size the dialogue opened on.
    double const expected = c.changed ? (c.chosen == 3 ? 1.2 : 1.4) : c.current;
    EXPECT_EQ(look_and_feel.zoom_factor.value(), expected);
    EXPECT_EQ(user_files.get_zoom_factor().value(), expected);
  }
}
