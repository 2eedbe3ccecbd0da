// What the fuzz targets share: the input as a stream, and a stop that makes
// libFuzzer keep the input when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view bytes(std::uint8_t const* data, std::size_t size)
{
  return {reinterpret_cast<char const*>(data), size};
}

inline std::istringstream stream(std::string_view bytes) { return std::istringstream{std::string(bytes)}; }

[[noreturn]] inline void fail(std::string_view what)
{
  std::cerr << "property broken: " << what << '\n';
  std::abort();
}

// What was read, written and read again must equal what was read first.
template <typename T>
void expect_same(T const& first, T const& again, std::string_view what)
{
  if (!(first == again)) fail(what);
}

}  // namespace fuzz
