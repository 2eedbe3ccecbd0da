// A typed note as a PDF voucher file: the text folded to 80 columns on A4
// portrait pages in the program's own PDF writer, nothing added to it.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

// Throws std::runtime_error when the file cannot be made or written whole;
// then no file is left behind, so no half-written note can be attached.
void write_note_pdf(std::u8string const& text, std::filesystem::path const& file);

}  // namespace quorix
