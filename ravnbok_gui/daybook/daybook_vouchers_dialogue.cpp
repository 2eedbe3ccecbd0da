#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"

#include "ravnbok_engine/book.hpp"

namespace quorix {

Daybook_vouchers_dialogue::Daybook_vouchers_dialogue(Book& book)
    : Daybook_vouchers_dialogue(book, nullptr, u8"Ravnbok - " + book.get_book_name() + u8" - Bilagsfiler hørende til kassekladden",
                                Transaction_or_invoice_number(), u8"Esc: tilbage til kassekladden")
{
}

Daybook_vouchers_dialogue::Daybook_vouchers_dialogue(Book&, Daybook_vouchers*, std::u8string title,
                                                     Transaction_or_invoice_number, std::u8string)
    : Dialogue_window(title, true, 0)
{
}

}  // namespace quorix
