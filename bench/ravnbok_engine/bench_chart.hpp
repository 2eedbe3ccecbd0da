#pragma once

#include <sstream>
#include <string>

#include "ravnbok_engine/layout.hpp"

namespace bench {

constexpr int account_count = 300;

inline int account_number(int i) { return 1000 + 10 * i; }

// 300 accounts to post on, and a sum line after every 60 of them, as the
// text of a chart file.
inline std::string chart_text()
{
  std::ostringstream file;
  file << "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n";
  for (int i = 0; i < account_count; ++i) {
    file << account_number(i) << ";Konto " << i << ";" << "ioap"[i % 4] << "\n";
    if (i % 60 == 59) file << account_number(i) + 5 << ";Sum " << i << ";s" << "ioap"[i % 4] << ";;;1000\n";
  }
  return file.str();
}

inline quorix::Layout const& chart()
{
  static quorix::Layout const layout = [] {
    std::istringstream in(chart_text());
    return quorix::Layout(in);
  }();
  return layout;
}

} // namespace bench
