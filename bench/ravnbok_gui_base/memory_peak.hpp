// The process's memory as /proc/self/status gives it, for benchmarks that
// report the peak their work takes next to the size of what it handles.
#pragma once

#include <fstream>
#include <string>

#include <malloc.h>

namespace bench_support {

// A figure of /proc/self/status in MB: VmRSS now, VmHWM the peak.
inline double status_mb(std::string const& key)
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}

// Gives freed memory back and starts the peak over from the present size,
// so that the peak measured afterwards belongs to the work alone.
inline void reset_peak()
{
  ::malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace bench_support
