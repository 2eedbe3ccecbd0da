// A chart that does not add up is a warning when a book is opened or
// restored: the book stays open.
#pragma once

namespace quorix {

class Book;

void check_layout_sanity(Book const& book);

}  // namespace quorix
