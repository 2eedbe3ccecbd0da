// Whether the customer editor may save what the user typed. The editor only
// hands the customer back; the book applies the register's own rules
// (trimming, Danish case) when the caller adds or updates it.
#pragma once

#include <optional>
#include <string>

#include "ravnbok_engine/customer.hpp"

namespace quorix {

// The message that keeps the editor open, or none. A name or shortcut that
// differs from the one the editor started with must not be another
// customer's; the starting customer's uuid is empty for a new one.
std::optional<std::u8string> customer_save_refusal(Customers const& customers, Customer const& starting,
                                                   Customer const& typed);

}  // namespace quorix
