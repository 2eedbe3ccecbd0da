/*
 * Takes a snapshot of a book's editable master data, checks it, and applies it to the book when it
 * differs from an older snapshot. The question about lifting write protection is asked through a
 * callback from the caller. Two free functions word the remote backup status and the printed
 * summary, the second using the first.
 */
#include "ravnbok_gui/shell/metadata_settings.hpp"

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/metadata.hpp"

namespace quorix {
namespace {

// Every label is plain ASCII, so bytes are columns.
std::u8string column(std::u8string label)
{
  // Pads with spaces, or cuts a longer label. "Startdato:" has 10 characters and gets 19 spaces,
  // so the values line up from the 30th column.
  label.resize(29, u8' ');
  return label;
}

}  // namespace

Metadata_settings::Metadata_settings(Book const& book)
    : name(book.get_book_name()),
      start(book.get_date_from()),
      end(book.get_date_to()),
      next_invoice_number(book.get_next_invoice_number()),
      write_protected(book.is_read_only())
{
}

bool Metadata_settings::is_valid(Book const& book) const
{
  // The invoice number counts only with debtor accounting; otherwise the form has no field to mend
  // it in.
  return !name.empty() && start.is_valid() && end.is_valid() &&
         (!book.debtor_accounting_is_used() || next_invoice_number.is_valid());
}

// Returns true only when the values were handed to the book; equal settings and a declined
// question both give false.
bool Metadata_settings::commit_changed_with_respect_to(Metadata_settings const& old, Book& book,
                                                       User_question const& ask) const
{
  if (*this == old) return false;
  // Only going from protected to unprotected asks; setting the protection does not.
  bool const lifts_protection = !write_protected && old.write_protected;
  if (lifts_protection &&
      ask(u8"Du er i gang med at ophæve skrivebeskyttelsen af regnskabet\nEr du helt sikker på, det er meningen?",
          u8"Nej! (Esc)", u8"Ja, &fjern skrivebeskyttelsen", u8"") != 2)
    return false;
  // All five values go in one call, unchanged ones included. After a no to the question none of
  // them is applied.
  book.change_master_data({name, start, end, next_invoice_number, write_protected});
  return true;
}

std::u8string remote_backup_text(Metadata const& metadata)
{
  auto const file = metadata.get_upload_filename();
  auto const time = metadata.get_upload_timestamp();
  // A file name gives the fuller text; with a time alone the shorter one is used. With neither,
  // the text is empty and the callers leave it out.
  if (!file.empty()) return u8"Sikkerhedskopien '" + file + u8"' blev fjernkopieret " + time;
  if (!time.empty()) return u8"Seneste fjernsikkerhedskopi: " + time;
  return {};
}

std::u8string metadata_printout(Book const& book, bool remote_backup)
{
  std::u8string text = u8"\n";
  auto const line = [&text](std::u8string const& label, std::u8string const& value) {
    text += column(label) + value + u8"\n";
  };
  line(u8"Regnskabsnavn:", book.get_book_name());
  line(u8"Startdato:", book.get_date_from().iso_u8string());
  line(u8"Slutdato:", book.get_date_to().iso_u8string());
  line(u8"Senest opdateret:", book.get_last_update_time().iso_u8string());
  line(u8"Senest sikkerhedskopieret:", book.get_last_backup_time().iso_u8string());
  // Shown under the same conditions as in the form: remote backup is in use and there is something
  // to tell.
  if (remote_backup)
    if (auto const remote = remote_backup_text(book.get_metadata()); !remote.empty()) text += remote + u8"\n";
  if (book.debtor_accounting_is_used()) {
    text += u8"Debitorregnskab benyttes\n";
    text += u8"Næste fakturanummer er " + book.get_next_invoice_number().to_u8string() + u8"\n";
  }
  if (book.is_closed()) text += u8"Regnskabet er afsluttet\n";
  if (book.is_read_only()) text += u8"Regnskabet er skrivebeskyttet\n";
  return text;
}

}  // namespace quorix
