/*
 * Shows whether automatic backup is on and lets the user turn it on or off by storing or clearing
 * one folder in the user's settings. The constructor builds the form and then calls show_state,
 * which sets both state labels and decides which of the two buttons can be pressed. Both actions
 * change the setting first and call show_state afterwards, so the window follows the stored value
 * and keeps no copy of it. Changes take effect at once, which is why the closing button just hides
 * the window.
 */
#include "ravnbok_gui/shell/edit_autobackup_dialogue.hpp"

#include "quorix/logging.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/folder_question.hpp"
#include "ravnbok_gui/shell/remembered_folder.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Edit_autobackup_dialogue::Edit_autobackup_dialogue(Ravnbok_user_files& user_files_)
    : Dialogue_window(15, u8"Ravnbok - opsætning af automatisk sikkerhedskopiering", true, -1),
      user_files(user_files_),
      activate_action([this] { activate_autobackup(); }),
      deactivate_action([this] { deactivate_autobackup(); }),
      close_action([this] { hide(); })
{
  logging::Log_trace() << "Edit_autobackup_dialogue " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  Place place;
  place.next_line();
  // The text runs over nine lines, two of them blank; eleven font sizes and a row leave room for
  // the spacing between them. A longer text needs a larger factor.
  int const explanation_height = 11 * look_and_feel.scaled_font_size + factory.bh();
  factory.create<Label>(&place, inner.w, explanation_height,
                        u8"Du kan sætte Ravnbok op til at automatisk sikkerhedskopiere regnskaber,\n"
                        u8"du har ændret, når du lukker Ravnbok.\n\n"
                        u8"Se automatisk sikkerhedskopiering som et supplement til din almindelige rutine\n"
                        u8"omkring sikkerhedskopiering: Sørg stadig for at lagre sikkerhedskopier flere\n"
                        u8"forskellige steder - og brug gerne USB-pinde.\n\n"
                        u8"Når du aktiverer automatisk sikkerhedskopiering, vælger du den mappe,\n"
                        u8"hvori sikkerhedskopierne skal placeres");
  place.down(explanation_height).to_leftmargin();
  state_label = factory.create<Label>(&place, inner.w, factory.bh());
  place.next_line();
  folder_label = factory.create<Label>(&place, inner.w, factory.bh());
  place.next_line().next_line();
  activate = factory.create<Button>(&place, factory.extra_wide(), factory.bh(),
                                    u8"&Aktivér automatisk sikkerhedskopering", &activate_action);
  deactivate = factory.create<Button>(&place, factory.extra_wide(), factory.bh(),
                                      u8"&Deaktivér automatisk sikkerhedskopering", &deactivate_action);
  place.next_line();
  factory.create<OK_button>(&place, factory.general(), factory.bh(), &close_action);
  end();
  // Comes last because it writes to both labels and both buttons, which are null until they are
  // created above.
  show_state();
}

Edit_autobackup_dialogue::~Edit_autobackup_dialogue() = default;

void Edit_autobackup_dialogue::show_state()
{
  // The user comes here to move the backup off a share that has stopped
  // answering: such a folder is waited for a few seconds at most, and then
  // shown as one that is gone.
  auto const folder = user_files.stored_dir(Ravnbok_user_files::autoback_key);
  // An empty path means that no folder is chosen, and testing it first spares a question about it.
  // A stored folder that is gone also shows as off, while the setting itself stays as it was.
  bool const on = !folder.empty() && is_chosen_folder_there(folder);
  state_label->set_value(on ? u8"Automatisk sikkerhedskopiering er aktiveret; valgt mappe er:"
                            : u8"Automatisk sikkerhedskopiering er deaktiveret");
  folder_label->set_value(on ? folder.u8string() : std::u8string());
  if (on) {
    activate->deactivate();
    deactivate->activate();
  } else {
    activate->activate();
    deactivate->deactivate();
  }
}

void Edit_autobackup_dialogue::activate_autobackup()
{
  auto const folder = choose_directory(u8"Vælg mappe til automatiske sikkerhedskopier", {});
  // An empty path here means that nothing was chosen. Storing it would turn the backup off, so the
  // old folder is kept instead.
  if (!folder.empty()) remember_folder(user_files, Ravnbok_user_files::autoback_key, folder);
  show_state();
}

void Edit_autobackup_dialogue::deactivate_autobackup()
{
  // The empty path is the value show_state takes for off.
  remember_folder(user_files, Ravnbok_user_files::autoback_key, {});
  show_state();
}

}  // namespace quorix
