// Danish rules for user texts: Æ, Ø and Å after Z, "aa" as "å", and case
// mapping of the Danish letters. Each thread makes its own locale once, on
// the ICU back end, so nothing depends on the locales the system has
// installed. Ordered maps keep sorting by bytes: name the comparator where
// Danish order matters.
#pragma once

#include <locale>
#include <string>

namespace quorix {

inline constexpr char const* danish_locale_name = "da_DK.UTF-8";

namespace danish_locale {

// Makes the calling thread's locale unless the thread has done so already.
void generate();

// A copy of the calling thread's Danish locale; as a comparison of two
// std::string it orders them by Danish collation.
std::locale get();

std::u8string to_upper(std::u8string const& text);
std::u8string to_lower(std::u8string const& text);

// Less-than in Danish collation; letters compare without regard to case first.
struct u8comparator {
  bool operator()(std::u8string const& a, std::u8string const& b) const;
};

}  // namespace danish_locale

// Installs a process-wide global locale for one stretch on one thread and
// puts the earlier one back when it goes.
class temporary_locale {
public:
  explicit temporary_locale(std::locale const& locale);
  ~temporary_locale();
  temporary_locale(temporary_locale const&) = delete;
  temporary_locale& operator=(temporary_locale const&) = delete;

private:
  std::locale previous_;
};

// The number as the default stream writes it, with a decimal comma: 1.7 is "1,7".
std::u8string da_format(double x);

// Inside namespace quorix, a < b on two UTF-8 texts is Danish collation,
// while std::less (and so std::map and std::set) stays byte order.
bool operator<(std::u8string const& a, std::u8string const& b);

}  // namespace quorix
