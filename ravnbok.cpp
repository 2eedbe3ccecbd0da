// Ravnbok: double-entry bookkeeping for small Danish businesses.
// Until the main window exists, the program answers --help and --version and
// otherwise checks its core, as every start does.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "selftest/testalot.hpp"

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << "Brug: ravnbok [--help] [--version]\n";
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "Ravnbok 0.1.0\n";
      return 0;
    }
  }
  using namespace quorix;
  try {
    Process_tempdir const tempdir(u8"ravnbok-temp-");
    testalot::power_on_self_test(string_to_u8string(argc > 0 ? argv[0] : ""));
    std::cout << "Ravnbok: hovedvinduet er endnu ikke bygget.\n";
  } catch (std::exception const& e) {
    logging::Log_fatal() << "ravnbok main exception: " << e.what();
    internal_error(std::string_view(e.what()));
  } catch (...) {
    logging::Log_fatal() << "ravnbok main unknown exception";
    internal_error(std::string_view("Noget gik helt galt (formentlig pointerfejl)...  Ravnbok lukkes"));
  }
  return 0;
}
