/*
 * Writes the bytes to a file, starts xclip on it and waits until the X server names a new owner of
 * the selection, so that a paste right after construction asks xclip.
 */
#include "tests/support_gui/copied_elsewhere.hpp"

#include <FL/Fl.H>
#include <FL/x.H>
#include <gtest/gtest.h>

#include "tests/support_gui/gui_test.hpp"

namespace test_support {

Copied_elsewhere::Copied_elsewhere(std::string const& bytes, std::string const& selection,
                                   std::vector<std::string> const& options)
{
  write_file(dir / "clip.txt", bytes);
  Atom const atom = XInternAtom(fl_display, selection == "clipboard" ? "CLIPBOARD" : "PRIMARY", False);
  ::Window const before = XGetSelectionOwner(fl_display, atom);
  // In the foreground, so the test knows the serving process.
  std::vector<std::string> argv{"/usr/bin/xclip", "-quiet", "-selection", selection};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-i", (dir / "clip.txt").string()});
  xclip = std::make_unique<Child_process>(argv);
  EXPECT_TRUE(Gui_test::run_until([&] {
    ::Window const owner = XGetSelectionOwner(fl_display, atom);
    // The owner must also differ from the one before: an earlier holder would otherwise end the
    // wait while xclip is still starting.
    return owner != 0 && owner != before;
  })) << xclip->error_output();
  // FLTK hears that it lost the selection.
  Gui_test::pump();
}

}  // namespace test_support
