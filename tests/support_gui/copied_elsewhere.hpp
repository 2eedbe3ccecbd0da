// Another program, xclip, owning the clipboard or the primary selection
// with the given bytes for as long as the object lives: a paste of it comes
// from outside the process, as a user's does.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace test_support {

class Copied_elsewhere {
public:
  // `selection` is "clipboard" or "primary"; `options` go to xclip.
  explicit Copied_elsewhere(std::string const& bytes, std::string const& selection = "clipboard",
                            std::vector<std::string> const& options = {});

  pid_t pid() const { return xclip->pid(); }

private:
  Temp_dir dir;
  std::unique_ptr<Child_process> xclip;
};

}  // namespace test_support
