// The current time as ready text: UTC stamps for log lines and audit stamps,
// local stamps for printed pages and file names, and the PDF date. These are
// texts, not values; Simple_date_time is the value type.
#pragma once

#include <chrono>
#include <string>

namespace quorix::timestamp {

// YYYY-MM-DDTHH:MM:SSZ
std::string zulu();
// YYYY-MM-DDTHH:MM:SS.ffffffZ, the point and fraction left out when the
// fraction is exactly zero.
std::string zulu_usec();
// YYYYMMDDTHHMMSS.ffffffZ, the fraction left out when zero.
std::string zulu_usec_condensed();
// YYYY-MM-DDTHH:MM:SS in local time, no zone mark.
std::string local();
// YYYYMMDDTHHMMSS in local time, always 15 characters.
std::string local_condensed();
// D:YYYYMMDDHHMMSS+HH'MM in local time with the zone offset.
std::string adobe_pdf();

namespace u8 {
std::u8string local();
}

// The same texts for a given moment, so that the forms can be checked
// against known moments and zones.
using time_point = std::chrono::system_clock::time_point;
std::string zulu(time_point moment);
std::string zulu_usec(time_point moment);
std::string zulu_usec_condensed(time_point moment);
std::string local(time_point moment);
std::string local_condensed(time_point moment);
std::string adobe_pdf(time_point moment);

}  // namespace quorix::timestamp
