// The audit stamp that every journal entry and posted daybook line carries:
// when (UTC, to the second), by whom, with which e-mail address and on which
// machine the operation that made it ran. One stamp serves one operation.
#pragma once

#include <string>

namespace quorix {

class Book;

// "YYYY-MM-DDTHH:MM:SSZ|user|e-mail|host", each piece cleaned as a stored
// text and the whole short enough to be read back as it was written.
std::u8string timestamp_and_user_string(Book const& book);

namespace misc {

// USER, empty when it is not set.
std::u8string get_username();
// Empty when the system will not tell.
std::u8string get_hostname();

}  // namespace misc
}  // namespace quorix
