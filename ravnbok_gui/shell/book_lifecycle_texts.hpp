// What the main window tells the user when it opens or deletes a book: the
// backup advice after opening, the question before deleting and the texts of
// the failures, without the message boxes.
#pragma once

#include <optional>
#include <string>

#include "quorix/simple_date_time.hpp"

namespace quorix {

inline constexpr char8_t const* backup_advice_title = u8"Sikkerhedskopiering anbefales";
inline constexpr char8_t const* open_error_title = u8"Fejl ved indlæsning af regnskab";
inline constexpr char8_t const* delete_error_title = u8"Fejl ved sletning af regnskab";
inline constexpr char8_t const* delete_no = u8"Nej, fortryd (Esc)";
inline constexpr char8_t const* delete_yes = u8"Sle&t";

// Nothing when the book was backed up after its last change.
std::optional<std::u8string> backup_advice(Simple_date_time const& last_update, Simple_date_time const& last_backup);

std::u8string delete_question(std::u8string const& name);

// `reason` is the error's own text; a book in use gives "Regnskabet er i brug".
std::u8string open_failed_text(std::u8string const& name, std::u8string const& reason);
std::u8string delete_failed_text(std::u8string const& name, std::u8string const& reason);
inline constexpr char8_t const* book_in_use = u8"Regnskabet er i brug";

}  // namespace quorix
