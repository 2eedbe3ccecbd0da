#include "ravnbok_gui/invoicing/invoice_posting.hpp"

#include <cerrno>
#include <exception>
#include <stdexcept>
#include <sys/stat.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/uuid_generator.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/whole_file.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"
#include "ravnbok_gui/shell/folder_question.hpp"

namespace quorix {

namespace fs = std::filesystem;

Daybook_vouchers new_invoice_posting_store(Invoice_number number, fs::path const& pdf,
                                           Daybook_vouchers const& attached)
{
  auto const folder = Process_tempdir::make_subdir();
  Daybook_vouchers store(folder / UUID_generator::generate(), folder, 0);
  store.add(Transaction_or_invoice_number(number), pdf);
  // The list was just written; without attached files it stays as it is.
  if (!attached.get_list().empty()) store.add(attached);
  return store;
}

void post_invoice(Book& book, Invoice_draft const& draft, Daybook_vouchers& vouchers, bool issued)
{
  bool committed = false;
  try {
    book.commit_invoice(draft.record(), draft.calculation.daybook_entries, vouchers, issued, committed);
  } catch (std::exception const& e) {
    if (!committed) throw;
    logging::Log_error() << "invoice " << draft.invoice_number.to_string() << " posted, a later step failed: "
                         << e.what();
  }
}

void require_copy_folder(fs::path const& folder)
{
  // Asked on a worker first: the folder may lie on a share that has stopped
  // answering. One that does not answer is told as one that is not there;
  // one that answers is looked at again for why it will not do.
  auto const there = is_folder_within_bound(folder);
  if (there == true) return;
  std::runtime_error const missing(composer() << "Folderen " << quoted_path(folder) << " findes ikke");
  if (!there) throw missing;
  struct stat status {};
  int const error = ::stat(folder.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  if (error == 0) return;
  if (error == ENOENT) throw missing;
  // A file in the path is named: the folder itself may well look right.
  throw std::runtime_error(composer() << "Folderen " << quoted_path(folder)
                                      << " kan ikke anvendes: " << file_error_reason(error, folder));
}

fs::path copy_invoice_pdf(fs::path const& pdf, fs::path const& folder)
{
  auto const target = folder / pdf.filename();
  // A link counts as taken: copying onto it would write where it points.
  auto const there = fs::symlink_status(target);
  if (fs::is_directory(there))
    throw std::runtime_error(composer() << "Kunne ikke oprette filen " << quoted_path(target) << ": "
                                        << file_error_reason(EISDIR, target));
  if (fs::exists(there)) throw std::runtime_error(composer() << "Filen " << quoted_path(target) << " findes allerede");
  // Its failure names the side at fault in Danish; the system's text is
  // English and names neither.
  copy_file_or_throw(pdf, target);
  return target;
}

}  // namespace quorix
