// Runs a fuzz target once on each file named, or on each file in each folder
// named: the seeds are checked by every build, also without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

namespace {

void replay(std::filesystem::path const& file)
{
  std::ifstream in(file, std::ios::binary);
  std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::cout << file.string() << ": " << bytes.size() << " bytes\n";
  LLVMFuzzerTestOneInput(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv)
{
  LLVMFuzzerInitialize(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path const named(argv[i]);
    if (std::filesystem::is_directory(named)) {
      for (auto const& entry : std::filesystem::directory_iterator(named))
        if (entry.is_regular_file()) replay(entry.path());
    } else {
      replay(named);
    }
  }
  return 0;
}
