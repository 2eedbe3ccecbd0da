// The throw-away book of the groups that post and edit: a user folder of its
// own below the process's temporary folder, a small chart and VAT table, and
// the book made from them. Nothing here is removed by the groups: the whole
// process folder goes at the end of the run.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "quorix/simple_date.hpp"
#include "quorix/uuid_generator.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/layout.hpp"
#include "selftest/internal/process_folder.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/scratch_folder.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/vat_codes.hpp"

namespace testalot::internal {

// TAB between the seven columns, LF after every line. The name of account 5
// holds a semicolon and a comma, so only TAB splits every line alike.
#define TESTALOT_CHART_HEAD                                                                                  \
  "konto\tnavn\ttype\tgenvej\tmoms\tsumfra\tvis\n"                                                        \
  "5\ttekst;,æø\tt\t\t\t\t\n"                                                                              \
  "1000\tsalg1\ti\to\tS\t\t\n"                                                                              \
  "1001\tsalg-å\ti\tå\tS\t\t\n"
#define TESTALOT_CHART_TAIL                                                                                  \
  "1996\tsum omsæt\tsi\t\t\t10\t\n"                                                                          \
  "7400\tsmå\tu\ts\tK\t\t\n"                                                                                 \
  "7995\tsum kontor\tsu\t\t\t5700\t\n"                                                                       \
  "9200\trest\tu\tr\tKK\t\t\n"                                                                               \
  "56000\tdebitorer\ta\t\t\t\tx\n"                                                                           \
  "58000\tbank\ta\tb\t\t\tx\n"                                                                               \
  "58995\tsum3\tsa\t\t\t54999\t\n"                                                                           \
  "86000\tsalgsmoms\tp\t\t\t\t\n"                                                                            \
  "86200\tkøbsmoms\tp\t\t\t\t\n"                                                                             \
  "86900\tmomsafregning\tp\t\t\t\t\n"                                                                        \
  "99999\tbalancekontrol\tsk\t\t\t1\tx\n"

inline constexpr char journal_chart[] = TESTALOT_CHART_HEAD TESTALOT_CHART_TAIL;
// With an income account that has no postings and may be deleted.
inline constexpr char book_chart[] = TESTALOT_CHART_HEAD "1002\tsletmig\ti\t\tS\t\t\n" TESTALOT_CHART_TAIL;

#undef TESTALOT_CHART_HEAD
#undef TESTALOT_CHART_TAIL

inline constexpr char vat_codes_text[] =
    "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
    "K;købsmoms;1992-01-01;25;1;købsmoms\n"
    "S;salgsmoms;1992-01-01;25;1;salgsmoms\n"
    "KH;købsmoms;1992-01-01;25;0.5;købsmoms, halvt fradrag\n"
    "KK;købsmoms;1992-01-01;25;0.25;købsmoms, kvart fradrag ('restaurantmoms')\n";

static_assert(sizeof journal_chart - 1 == 354 && sizeof book_chart - 1 == 374 && sizeof vat_codes_text - 1 == 275);

inline std::u8string const book_name = u8"verdensfirmaet 2024";

// A user folder named by a fresh UUID, so that two processes never meet, with
// what a book needs; the installation is found from the program's path as at
// start-up. The book made here refers to the settings, so they must outlive
// it: declare the book after the fixture.
class Throwaway_book_fixture {
public:
  Throwaway_book_fixture(std::u8string_view program_path, char const* chart_text)
      : folder_(process_folder("Throwaway_book_fixture") / quorix::UUID_generator::generate()),
        scratch_(folder_),
        installation_(program_path, folder_, version, short_version),
        user_files_(folder_, version, short_version),
        chart_(read<quorix::Layout>(chart_text)),
        vat_codes_(read<quorix::Vat_codes>(vat_codes_text))
  {
  }

  // 13 December 2023 to 1 April 2025, debtor accounting off, nothing posted.
  quorix::Book create_book()
  {
    return quorix::Book(user_files_, general_, permissions, book_name, quorix::Simple_date("13.12.23"),
                        quorix::Simple_date("1.4.25"), chart_, vat_codes_, {}, quorix::Customers(), {}, {},
                        quorix::Book::Debtor_accounting_info(), quorix::Company_information());
  }
  // The book read back from its folder; the caller has let go of its lock.
  quorix::Book open_book() { return quorix::Book(user_files_, general_, permissions, book_name); }

  // The book reads them at each operation.
  quorix::Temporary_settings permissions;

private:
  template <typename T>
  static T read(char const* text)
  {
    std::istringstream in{std::string(text)};
    return T(in);
  }

  static inline std::u8string const version = u8"dummyversionstring";
  static inline std::u8string const short_version = u8"dummyshortversionstring";

  std::filesystem::path folder_;
  // Thrown away with the process folder: nothing here is synced to disk.
  quorix::Scratch_folder const scratch_;
  quorix::Ravnbok_installation_files installation_;
  quorix::Ravnbok_user_files user_files_;
  quorix::Layout const chart_;
  quorix::Vat_codes const vat_codes_;
  quorix::General_settings const general_;
};

}  // namespace testalot::internal
