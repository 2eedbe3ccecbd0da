// Ravnbok: double-entry bookkeeping for small Danish businesses.
// Until the main window exists, the program answers --help and --version.
#include <cstring>
#include <iostream>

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
  std::cout << "Ravnbok: hovedvinduet er endnu ikke bygget.\n";
  return 0;
}
