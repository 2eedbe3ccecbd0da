/*
 * Carries each operation on voucher files to one of two places: the store given by pointer or,
 * when that pointer is null, the book. Listing and copying read through files(), which makes that
 * choice in one place. The changing calls choose for themselves, because in the book's case they
 * need its own operations and files() gives only a const store. Errors from copying files out are
 * thrown as texts made for the user.
 */
#include "ravnbok_gui/daybook/daybook_voucher_store.hpp"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "quorix/composer.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"

namespace quorix {

void require_regular_file(std::filesystem::path const& file)
{
  // With an error_code a path that cannot be examined, such as one that does not exist, gives
  // false and ends in the same Danish message as a folder does, not in a filesystem_error.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    throw std::runtime_error(composer() << "Filen " << quoted_path(file) << " er ikke en almindelig fil");
}

Daybook_voucher_store::Daybook_voucher_store(Book& book_, Daybook_vouchers* store_) : book(book_), store(store_) {}

Daybook_vouchers const& Daybook_voucher_store::files() const
{
  return store ? *store : book.cget_daybook_vouchers();
}

std::set<Daybook_voucher_record> const& Daybook_voucher_store::list() const { return files().get_list(); }

Daybook_vouchers::add_result Daybook_voucher_store::add(Transaction_or_invoice_number number,
                                                        std::filesystem::path const& file)
{
  require_regular_file(file);
  return store ? store->add(number, file) : book.add_daybook_voucher(number, file);
}

Daybook_vouchers::Removal Daybook_voucher_store::remove(Daybook_voucher_record const& record)
{
  return store ? store->remove(record) : book.remove_daybook_voucher(record);
}

Daybook_voucher_record Daybook_voucher_store::change_number(Daybook_voucher_record const& record,
                                                            Transaction_or_invoice_number number)
{
  return store ? store->change_transaction_number(record, number)
               : book.change_daybook_voucher_transaction_number(record, number);
}

Daybook_voucher_record Daybook_voucher_store::change_name(Daybook_voucher_record const& record,
                                                          std::filesystem::path const& name)
{
  return store ? store->change_original_filename(record, name)
               : book.change_daybook_voucher_original_filename(record, name);
}

std::filesystem::path Daybook_voucher_store::copy_to_show(Daybook_voucher_record const& record,
                                                          std::filesystem::path const& folder) const
{
  // filename() keeps only the last part of the recorded name, so a name such as a/b.pdf still
  // gives a copy directly in the folder.
  auto const copy = folder / record.original_filename.filename();
  try {
    files().copy(record, copy);
  } catch (std::exception const& e) {
    throw std::runtime_error(u8string_to_string(not_shown_text(record, e.what())));
  }
  return copy;
}

void Daybook_voucher_store::export_all(std::filesystem::path const& folder) const
{
  auto const left_out = files().copy_all_noclobber(folder);
  if (left_out.empty()) return;
  // With 2 of 5 files left out, 2 < 5 lets the text add that the others were copied; with 5 of 5
  // it must not.
  bool const others_exported = left_out.size() < list().size();
  throw std::runtime_error(u8string_to_string(not_exported_text(left_out, others_exported, folder)));
}

}  // namespace quorix
