// Luhn (modulus 10) check digits and the 15-digit payment id that Danish
// invoices carry for the banks' payment form: the number followed by its
// check digit.
#pragma once

#include <string>

namespace quorix {

// The check digit 0 to 9 of a payload that is not negative.
int Luhn(long long payload);

// payload × 10 + Luhn(payload) in decimal, padded with "0" to at least 15
// digits; a longer number is not cut.
std::u8string fik_id(long long payload);

}  // namespace quorix
