/*
 * Wraps a short-lived Daybook_voucher_store round the book and the store pointer, adds one file
 * through it, and speaks to the user only when something other than a plain addition came of it.
 */
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue_common.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "ravnbok_gui/daybook/daybook_voucher_store.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

void Daybook_vouchers_dialogue_common::add_daybook_voucher(Book& book, Daybook_vouchers* store,
                                                           Transaction_or_invoice_number number,
                                                           std::filesystem::path const& file)
{
  try {
    auto const result = Daybook_voucher_store(book, store).add(number, file);
    if (result.truncated) {
      // The file has been added by now, so this is a notice and not a refusal. Only the last part
      // of the path is shown: scan/bon.pdf gives bon.pdf.
      auto const name = file.filename().u8string();
      logging::Log_debug() << "add_daybook_voucher: name " << name << " shortened to " << result.stem;
      alert(u8"Filnavnet var for langt", shortened_name_text(name, result.stem));
    }
  } catch (std::exception const& e) {
    logging::Log_error() << "Fejl ved tilføjelse af bilag: " << e.what();
    alert(u8"Fejl ved tilføjelse af bilag", e);
  }
}

}  // namespace quorix
