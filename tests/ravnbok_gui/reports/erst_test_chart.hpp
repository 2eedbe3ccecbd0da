// A small ERST chart for the report tests: two operating lines, the rounding
// line, an asset line and two liability lines, one of them with ";" and a
// double quote in its name.
#pragma once

#include <sstream>

#include "ravnbok_engine/erst_layout.hpp"

namespace report_test {

inline quorix::ERST_layout const& erst_chart()
{
  static quorix::ERST_layout const chart = [] {
    std::istringstream file("\"1000\";\"Overskrift\";\"RESULTATOPGØRELSE\"\n"
                            "\"1010\";;\"Salg af varer og ydelser\"\n"
                            "\"1610\";;\"Varekøb\"\n"
                            "\"2720\";;\"Øreafrunding/kassedifferencer\"\n"
                            "\"5001\";\"Overskrift\";\"AKTIVER\"\n"
                            "\"5100\";;\"Bankindestående\"\n"
                            "\"6500\";\"Overskrift\";\"PASSIVER\"\n"
                            "\"6600\";;\"Skyldig moms\"\n"
                            "\"6610\";;\"Anden gæld; \"\"kort\"\"\"\n");
    return quorix::ERST_layout(file);
  }();
  return chart;
}

}  // namespace report_test
