// Canonical forms of text for comparison and output: line ends, case and
// whitespace. trimmed_lowercase is the key under which names and shortcuts
// are compared without regard to case. Cleaning untrusted text is sanitize's job.
#pragma once

#include <string>
#include <string_view>

namespace quorix::normalize {

// CR LF, a lone CR and a lone LF all become LF.
std::u8string unix_line_ends(std::u8string_view text);
// CR LF, a lone CR and a lone LF all become CR LF.
std::u8string dos_line_ends(std::u8string_view text);

// Trimmed, and only the ASCII letters change case; æ, ø and å stay.
std::u8string simple_trimmed_lowercase(std::u8string const& text);
std::string simple_trimmed_lowercase(std::string_view text);
std::u8string simple_trimmed_uppercase(std::u8string const& text);
std::string simple_trimmed_uppercase(std::string_view text);

// Trimmed, then the case mapping of the thread's Danish locale.
std::u8string trimmed_lowercase(std::u8string const& text);
std::u8string trimmed_uppercase(std::u8string const& text);

// Each run of spaces, TABs, CRs and LFs as one space, other control bytes
// dropped, trimmed.
std::u8string narrow_whitespace(std::u8string const& text);

std::u8string remove_all_whitespace(std::u8string const& text);

}  // namespace quorix::normalize
