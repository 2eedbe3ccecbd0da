/*
 * Checks the Danish texts shown about a book's backup, deletion and failed opening, and the titles
 * made from menu labels. The functions take plain values and are compared with literal texts, so
 * no window or book folder is needed.
 */
#include <gtest/gtest.h>

#include "ravnbok_gui/shell/book_lifecycle_texts.hpp"

#include <optional>
#include <string>

#include "ravnbok_gui/shell/guarded_action.hpp"

namespace quorix {
namespace {

TEST(Book_lifecycle_texts, BackupAdviceFollowsTheLastChangeAndTheLastBackup)
{
  Simple_date_time const earlier(2024, 3, 1, 10, 0, 0);
  Simple_date_time const later(2024, 3, 1, 11, 0, 0);
  std::u8string const never = u8"Du bør oprette en sikkerhedskopi af dette regnskab";
  std::u8string const stale =
      u8"Dette regnskab er ikke blevet sikkerhedskopieret siden sidste ændringer\nDu bør oprette en sikkerhedskopi";
  struct Case {
    Simple_date_time update;
    Simple_date_time backup;
    std::optional<std::u8string> advice;
  };
  // A default time means that it never happened. Without a backup the advice comes even if the
  // book was never changed. Otherwise the change must be strictly later: 11:00 against a backup at
  // 10:00 is stale, while 10:00 against 10:00 gives no advice.
  Case const cases[] = {
      {later, {}, never},
      {{}, {}, never},
      {later, earlier, stale},
      {earlier, later, std::nullopt},
      {earlier, earlier, std::nullopt},
      {{}, earlier, std::nullopt},
  };
  for (auto const& c : cases) EXPECT_EQ(backup_advice(c.update, c.backup), c.advice);
}

TEST(Book_lifecycle_texts, QuestionAndFailuresNameTheBook)
{
  EXPECT_EQ(delete_question(u8"Ravn 2024"), u8"Bekræft sletning af regnskabet\nRavn 2024");
  EXPECT_EQ(open_failed_text(u8"Ravn 2024", book_in_use),
            u8"Regnskabet \"Ravn 2024\" kunne ikke indlæses\nRegnskabet er i brug");
  EXPECT_EQ(delete_failed_text(u8"Ravn 2024", u8"disken er fuld"),
            u8"Regnskabet \"Ravn 2024\" kunne ikke slettes\ndisken er fuld");
}

TEST(Guarded_action, TheTitleIsTheEntrysLabelWithoutMarksAndShortcut)
{
  EXPECT_EQ(action_title(u8"Kassekladde (Ctrl+2)"), u8"Kassekladde");
  EXPECT_EQ(action_title(u8"Åbn &eksisterende regnskab"), u8"Åbn eksisterende regnskab");
  // A closing parenthesis that holds no shortcut belongs to the title and stays.
  EXPECT_EQ(action_title(u8"Hjælp til Ravnbok (åbner i browservindue)"), u8"Hjælp til Ravnbok (åbner i browservindue)");
}

}  // namespace
}  // namespace quorix
