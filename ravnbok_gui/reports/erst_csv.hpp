// The ERST report as the CSV file the user uploads to the public business
// portal: UTF-8 without a byte-order mark, ";" between fields, LF after
// every row, a fixed header, then one row per report line in number order
// with its value in whole kroner. Written whole or not at all.
#pragma once

#include <filesystem>
#include <string>

#include "ravnbok_gui/reports/erst_report_model.hpp"

namespace quorix {

// The file's bytes. A field holding ";" or a double quote is put in double
// quotes (inner ones doubled), so that a name never shifts the columns; TAB
// becomes a blank and other control characters are dropped.
std::string erst_csv_text(ERST_records const& records);

// Replaces the file only when the whole file is written; on failure throws
// std::runtime_error with the reason, for the alert titled
// erst_csv_error_title, and the file is as it was.
void write_erst_csv(std::filesystem::path const& path, ERST_records const& records);

inline constexpr char8_t const erst_csv_error_title[] = u8"Fejl ved oprettelse af indberetningsfil";

// The name proposed in the save dialogue: the local time stamp
// (YYYYMMDDTHHMMSS), the book's name and "indberetning", with only the
// characters a file name may hold.
std::u8string erst_csv_suggested_name(std::u8string const& book_name, std::string const& local_stamp);

// The portal recognises the file by its extension: exactly ".csv".
bool has_csv_extension(std::filesystem::path const& path);
inline constexpr char8_t const erst_csv_extension_warning_title[] = u8"Uhensigtsmæssigt filnavn";
std::u8string erst_csv_extension_warning(std::filesystem::path const& path);

}  // namespace quorix
