// Posting an invoice from its dialogue, without a display: the store of files
// that goes with a newly issued invoice, the posting itself, and the copy of
// the PDF into the user's folder.
#pragma once

#include <filesystem>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/invoice_number.hpp"

namespace quorix {

class Book;
struct Invoice_draft;

// A store in a folder of its own, new at every attempt, holding the PDF as
// the invoice's first file and then copies of the attached files: what a
// refused attempt left behind never meets the next one.
Daybook_vouchers new_invoice_posting_store(Invoice_number number, std::filesystem::path const& pdf,
                                           Daybook_vouchers const& attached);

// Posts the checked invoice with the store's files. Throws while the book is
// untouched; once the invoice is in the book it returns, and a failure of a
// later step of the book's is logged: the invoice stands posted.
void post_invoice(Book& book, Invoice_draft const& draft, Daybook_vouchers& vouchers, bool issued);

// Throws std::runtime_error unless the folder chosen for the copy is an
// existing folder, naming a file that stands where a folder of its path
// should. A folder that does not answer (is_folder_within_bound) is told as
// one that is not there; a close's stop throws Stopped_by_the_close.
void require_copy_folder(std::filesystem::path const& folder);

// Into the folder under the PDF's own name; an existing file there is never
// overwritten but refused with a Danish text, as is any failure to copy,
// which names the side at fault.
std::filesystem::path copy_invoice_pdf(std::filesystem::path const& pdf, std::filesystem::path const& folder);

}  // namespace quorix
