// The desktop's file chooser (GTK's, which FLTK 1.3 loads and starts at its
// first show) shown in this process, and cancelled as a close cancels it,
// as GTK runs its own loop: GTK set its own X error handlers for the whole
// process, which skipped the program's end on a lost display and ended the
// program on any failed request of its own.
#include "ravnbok_gui_base/platform.hpp"

#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <string>

#include "ravnbok_gui_base/file_choosers.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/log_capture.hpp"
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
  void SetUp() override
  {
    Gui_test::SetUp();
    Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
  }
  void TearDown() override
  {
    cancel_file_choosers_when({});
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
  // The chooser's loop is GTK's, which the program's cancel reaches once it
  // listens for the chooser's answer. An Escape sent from outside as soon
  // as the chooser's window was mapped was at times lost, and the test
  // waited for the watchdog's last resort. Not asked before the chooser
  // shows, where a close asked for leaves it unshown: from GTK's loop on.
  int asked = 0;
  cancel_file_choosers_when([&asked] { return ++asked > 1; });
  for (int shown = 1; shown <= 2; ++shown) {
    SCOPED_TRACE(shown == 1 ? "GTK started by the chooser" : "GTK started before");
    asked = 0;
    // Should the chooser stay up, it is closed from outside after 20 s, so
    // that the test ends and says so.
    auto const rescued_after = std::chrono::seconds(20);
    test_support::Child_process const rescue(
        {"/bin/sh", "-c",
         "sleep " + std::to_string(rescued_after.count()) +
             "\nwhile xdotool search --onlyvisible --name '^Desktoppens vælger$' key Escape; do sleep 1; done"});
    test_support::Log_capture const log;
    auto const start = std::chrono::steady_clock::now();
    EXPECT_TRUE(choose_directory(u8"Desktoppens vælger", folder.path()).empty());
    EXPECT_FALSE(log.contains("cancelled by the close before it showed")) << "the chooser never showed";
    EXPECT_LT(std::chrono::steady_clock::now() - start, rescued_after) << "the chooser stayed up";
    ASSERT_NE(::dlsym(RTLD_DEFAULT, "gtk_init_check"), nullptr) << "no GTK: FLTK showed its own chooser";

    EXPECT_EQ(XSetIOErrorHandler(connection_lost), &connection_lost);
    request_failed_count = 0;
    XMapWindow(fl_display, 0x7fffffff);
    XSync(fl_display, False);
    EXPECT_EQ(request_failed_count, 1);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
  }
}
