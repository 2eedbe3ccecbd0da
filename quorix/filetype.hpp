// The type of a voucher file told from its first bytes: PDF, JPEG, TIFF, PNG
// or WebP, with the extension its stored copy is named with. Only the
// signature is looked at; the file is not checked any further.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

enum class filetype { unrecognised = 0, pdf = 1, jpg = 2, tiff = 3, png = 4, webp = 5 };

struct filetype_and_extension {
  explicit filetype_and_extension(filetype t);

  filetype type;
  std::u8string extension;  // without the dot; empty when unrecognised
};

// Throws std::runtime_error when the file cannot be opened or read.
filetype_and_extension get_filetype(std::filesystem::path const& path);

}  // namespace quorix
