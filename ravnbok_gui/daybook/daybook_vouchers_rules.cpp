/*
 * Holds the wording and the small decisions behind the voucher files dialogue, as functions that
 * work on their arguments alone and touch no window, store or file. The messages about files are
 * put together from a record's number and original file name, and leave the number out when it is
 * not valid. Two local helpers name a file inside a sentence or as a line of a list, so that the
 * messages about one file and about several agree.
 */
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"

#include "quorix/u8string.hpp"
#include "ravnbok_engine/valid_filename.hpp"

namespace quorix {

// The file bon.pdf on voucher 4 gives the cells 4, bon and .pdf, the dot staying with the
// extension. Without the number there are two cells, and the name moves to the first.
std::vector<std::u8string> voucher_file_row(Daybook_voucher_record const& record, bool with_number)
{
  std::vector<std::u8string> row;
  if (with_number) row.push_back(record.transaction_number.to_u8string());
  row.push_back(record.original_filename.stem().u8string());
  row.push_back(record.original_filename.extension().u8string());
  return row;
}

Transaction_or_invoice_number typed_voucher_number(std::u8string const& text)
{
  // Any text that makes no valid number gives the same default number, so callers never see what a
  // failed reading left behind.
  Transaction_or_invoice_number const number(text);
  return number.is_valid() ? number : Transaction_or_invoice_number();
}

bool same_voucher_number(Transaction_or_invoice_number const& a, Transaction_or_invoice_number const& b)
{
  // Two numbers that are not valid count as the same, and one that is not valid differs from
  // voucher 4. The comparison below is thus reached only with two valid numbers.
  if (!a.is_valid() || !b.is_valid()) return a.is_valid() == b.is_valid();
  return a == b;
}

std::u8string voucher_deletion_question(std::set<Daybook_voucher_record> const& records)
{
  std::u8string text = u8"Bekræft fjernelse af disse kladdebilag:\n";
  for (auto const& record : records) {
    if (record.transaction_number.is_valid()) text += u8"bilag " + record.transaction_number.to_u8string() + u8", ";
    text += record.original_filename.u8string() + u8"\n";
  }
  return text;
}

namespace {

// "Bilagsfilen "bon.pdf" hørende til bilag 4", the voucher left out when
// the file has none yet.
std::u8string the_file(Daybook_voucher_record const& record)
{
  std::u8string text = u8"Bilagsfilen \"" + record.original_filename.u8string() + u8"\"";
  if (record.transaction_number.is_valid()) text += u8" hørende til bilag " + record.transaction_number.to_u8string();
  return text;
}

// "bilag 4, bon.pdf", as a line of a list.
std::u8string listed(Daybook_voucher_record const& record)
{
  std::u8string text;
  if (record.transaction_number.is_valid()) text += u8"bilag " + record.transaction_number.to_u8string() + u8", ";
  return text + record.original_filename.u8string();
}

}  // namespace

std::u8string deleted_outside_text(std::vector<Daybook_voucher_record> const& gone)
{
  // An empty list would give the plural heading with nothing under it, so callers should have at
  // least one record.
  if (gone.size() == 1)
    return the_file(gone.front()) + u8" var slettet uden for Ravnbok.\nDen er nu også fjernet fra listen over bilagsfiler.";
  std::u8string text = u8"Disse bilagsfiler var slettet uden for Ravnbok:\n";
  for (auto const& record : gone) text += listed(record) + u8"\n";
  return text + u8"De er nu også fjernet fra listen over bilagsfiler.";
}

std::u8string not_shown_text(Daybook_voucher_record const& record, std::string_view reason)
{
  return the_file(record) + u8" kunne ikke vises:\n" + string_to_u8string(std::string(reason));
}

std::u8string not_exported_text(std::vector<Daybook_vouchers::Not_copied> const& left_out, bool others_exported,
                                std::filesystem::path const& folder)
{
  std::u8string text;
  // A single file is told of in one sentence; from two on, each file gets its own paragraph with
  // its reason.
  if (left_out.size() == 1) {
    text = the_file(left_out.front().record) + u8" blev ikke eksporteret:\n" +
           string_to_u8string(left_out.front().reason);
  } else {
    text = u8"Disse bilagsfiler blev ikke eksporteret:";
    for (auto const& file : left_out) text += u8"\n\n" + listed(file.record) + u8":\n" + string_to_u8string(file.reason);
  }
  if (others_exported) text += u8"\n\nDe øvrige bilagsfiler er kopieret til folderen\n\"" + folder.u8string() + u8"\"";
  return text;
}

std::optional<std::u8string> filename_problem(std::u8string const& name)
{
  // Tested first, so that an empty name gets its own message and not the list of permitted
  // characters.
  if (name.empty()) return u8"Filnavnet må ikke være tomt";
  if (!is_valid_filename(name))
    return u8"\"" + name + u8"\"\ner ikke et anvendeligt filnavn\nkun disse specialtegn samt mellemrum kan anvendes:\n" +
           u8"!#$%&'()+,-.;=@[]_`{}";
  return std::nullopt;
}

std::u8string filename_problem_text(std::u8string const& context, std::u8string const& problem)
{
  return context.empty() ? problem : context + u8":\n" + problem;
}

std::u8string shortened_name_text(std::u8string const& asked, std::u8string const& recorded)
{
  return u8"Filnavnet \"" + asked + u8"\"\ner blevet forkortet til \"" + recorded + u8"\"";
}

std::u8string voucher_files_help_text(std::u8string const& caller_help)
{
  // With a caller's help of one line this makes three lines, matching the label of three button
  // heights in make_buttons.
  return u8"F2: redigér felt\nF5: ordn efter bilagsnummer\n" + caller_help;
}

}  // namespace quorix
