// What may stand where the program reads a file it did not write, for the
// tests that each is refused at once: a pipe, a link to one, a link to
// /dev/zero and a folder. Each refusal is asked in a bounded child, so that
// a read that waits fails the test instead of stalling it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bounded_child.hpp"

namespace test_support {

struct Not_a_file {
  char const* what;
  std::function<void(std::filesystem::path const&)> make;
  // The end of the refusal: "er ikke en almindelig fil".
  std::string why;
};

// The kinds; the link to a pipe points at one it makes in `elsewhere`.
inline std::vector<Not_a_file> not_a_file_kinds(std::filesystem::path const& elsewhere)
{
  auto const pipe = elsewhere / "rør";
  EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  return {
      {"a pipe", [](std::filesystem::path const& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       "er ikke en almindelig fil"},
      {"a link to a pipe", [pipe](std::filesystem::path const& file) { std::filesystem::create_symlink(pipe, file); },
       "er ikke en almindelig fil"},
      {"a link to /dev/zero",
       [](std::filesystem::path const& file) { std::filesystem::create_symlink("/dev/zero", file); },
       "er ikke en almindelig fil"},
      {"a folder", [](std::filesystem::path const& file) { std::filesystem::create_directory(file); },
       "er ikke en fil, men en folder"},
  };
}

// What the work threw, or that it refused nothing.
inline std::string thrown(std::function<void()> const& work)
{
  try {
    work();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "nothing refused";
}

// What `read` tells, in a child ended after 10 seconds; one that took a
// second or more says so.
inline std::optional<std::string> refusal_in_child(std::function<std::string()> const& read)
{
  return in_child_within(
      [&] {
        auto const began = std::chrono::steady_clock::now();
        auto what = read();
        auto const took = std::chrono::steady_clock::now() - began;
        if (took >= std::chrono::seconds(1))
          what += " (after " +
                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " ms)";
        return what;
      },
      std::chrono::seconds(10));
}

// What the read threw, asked in a bounded child as above.
inline std::string refusal_of(std::function<void()> const& read)
{
  return refusal_in_child([&] { return thrown(read); }).value_or("still waiting after 10 seconds");
}

// Puts each kind at `file` in turn for `check`, and takes it away after.
inline void with_each_kind_at(std::filesystem::path const& file, std::filesystem::path const& elsewhere,
                              std::function<void(Not_a_file const&)> const& check)
{
  for (auto const& kind : not_a_file_kinds(elsewhere)) {
    SCOPED_TRACE(kind.what);
    kind.make(file);
    check(kind);
    std::filesystem::remove_all(file);
  }
}

}  // namespace test_support
