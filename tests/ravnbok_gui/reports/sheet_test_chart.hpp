// The chart of the account sheet tests: headings and totals around proper
// accounts, 1005 first and 6100 last, and the debtor account 5600.
#pragma once

#include "tests/ravnbok_gui/report_book.hpp"

namespace report_test {

inline Layout sheet_chart()
{
  return chart("1000;RESULTAT;t\n"
               "1005;Rabat;i\n"
               "1010;Salg;i\n"
               "1100;Varekøb;o\n"
               "1190;Resultat;si;;;1000\n"
               "5000;BALANCE;t\n"
               "5600;Debitorer;a;&deb\n"
               "5810;Kasse;a\n"
               "5820;Bank;a\n"
               "5830;Giro;a\n"
               "5840;Opsparing;a\n"
               "6000;Moms;p\n"
               "6100;Egenkapital;p\n"
               "6900;Passiver i alt;sp;;;6000\n");
}

}  // namespace report_test
