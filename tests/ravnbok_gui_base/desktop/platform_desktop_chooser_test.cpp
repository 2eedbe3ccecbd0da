// The desktop's file chooser (GTK's, which FLTK 1.3 loads and starts at its
// first show) shown in this process, and closed from outside, as GTK runs
// its own loop: GTK set its own X error handlers for the whole process,
// which skipped the program's end on a lost display and ended the program
// on any failed request of its own.
#include "ravnbok_gui_base/platform.hpp"

#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <string>

#include "ravnbok_gui_base/file_choosers.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

// After the tests' headers: Xlib's macros clash with GoogleTest's names.
#include <FL/Fl.H>
#include <FL/x.H>

using namespace quorix;

namespace {

int connection_lost(Display*) { return 0; }

int request_failed_count = 0;
int request_failed(Display*, XErrorEvent*)
{
  ++request_failed_count;
  return 0;
}

class Desktop_chooser_test : public test_support::Gui_test {
protected:
  // GTK's loop waits for the closer alone: should it miss the chooser, the
  // watchdog's last resort ends the test.
  void SetUp() override
  {
    Gui_test::SetUp();
    Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
  }
  void TearDown() override
  {
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    Gui_test::TearDown();
  }
  test_support::Temp_dir folder;
};

}  // namespace

// After the chooser the program's handlers are the ones in place: a lost
// display reaches its own, and a failed request of its own only its own
// handler, not GTK's, which ended the process. GTK's locale goes with the
// chooser.
TEST_F(Desktop_chooser_test, AfterTheDesktopsChooserTheProgramsXErrorHandlersAndLocaleAreInPlace)
{
  fl_open_display();
  XSetIOErrorHandler(connection_lost);
  XSetErrorHandler(request_failed);
  std::string const locale = std::setlocale(LC_ALL, nullptr);
  for (int shown = 1; shown <= 2; ++shown) {
    SCOPED_TRACE(shown == 1 ? "GTK started by the chooser" : "GTK started before");
    // The chooser's loop is GTK's: it is closed from outside, as a user
    // would. GTK keeps the first chooser's window, hidden, for the second.
    test_support::Child_process closer({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name",
                                        "^Desktoppens vælger$", "windowfocus", "--sync", "%1", "key", "Escape"});
    EXPECT_TRUE(choose_directory(u8"Desktoppens vælger", folder.path()).empty());
    EXPECT_EQ(closer.wait(std::chrono::seconds(10)), 0) << closer.error_output();
    ASSERT_NE(::dlsym(RTLD_DEFAULT, "gtk_init_check"), nullptr) << "no GTK: FLTK showed its own chooser";

    EXPECT_EQ(XSetIOErrorHandler(connection_lost), &connection_lost);
    request_failed_count = 0;
    XMapWindow(fl_display, 0x7fffffff);
    XSync(fl_display, False);
    EXPECT_EQ(request_failed_count, 1);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
  }
}
