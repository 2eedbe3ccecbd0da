/*
 * Decides without any widget whether the form's input may become a book, and which source a
 * position in the chart list stands for.
 */
#include "ravnbok_gui/shell/new_book_rules.hpp"

namespace quorix {

void check_new_book(std::u8string const& name, Simple_date const& first_day, Simple_date const& last_day)
{
  if (name.empty()) throw New_book_refused(New_book_field::name, "Regnskabet skal have et navn");
  // Counts UTF-8 bytes, not letters: 60 times "å" is 120 bytes and refused.
  if (name.size() > new_book_name_max_bytes)
    throw New_book_refused(New_book_field::name,
                           "Regnskabets navn er temmelig langt - brug venligst et kortere navn");
  if (!first_day.is_valid()) throw New_book_refused(New_book_field::start, "Ugyldig startdato");
  if (!last_day.is_valid()) throw New_book_refused(New_book_field::end, "Ugyldig slutdato");
  if (!(first_day < last_day))
    throw New_book_refused(New_book_field::end, "Slutdato skal være senere end startdato");
}

Chart_source chart_source(std::size_t entry, std::size_t installed_charts)
{
  // With no installed charts, entry 0 is already the copy; whatever lies past the copy counts as
  // the user's own file.
  if (entry < installed_charts) return Chart_source::installed;
  return entry == installed_charts ? Chart_source::copy_of_book : Chart_source::own_file;
}

}  // namespace quorix
