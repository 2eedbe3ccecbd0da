// Clock values to broken-down local or UTC time for the date and date-time
// types. A value the system cannot convert throws Simple_date::bad_date.
#pragma once

#include <ctime>
#include <filesystem>

namespace quorix::internal {

std::tm local_broken_down(std::time_t t);
std::tm utc_broken_down(std::time_t t);

// The clock value of the file's last modification.
std::time_t modification_time(std::filesystem::path const& file);

}  // namespace quorix::internal
