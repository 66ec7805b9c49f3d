// The online battle's result page: what it shows of the server's result, MVP bonus apart.
#include <gtest/gtest.h>

#include "lobby/menu_test_fixture.h"
#include "lobby/online_battle_panels.h"
#include "ui/harness.h"

namespace lobby::testing {
namespace {

// Shows every row on the same panel, so a row also proves that the one before left nothing behind:
// the bonus panel of the win must be gone for the loss that follows.
TEST_F(MenuTest, TheResultPageTakesTheMvpBonusOutOfTheGains) {
  struct Row {
    const char* name;
    // These are Values rather than integers so that the malformed row can carry text and a
    // fraction where the page expects whole numbers.
    engine::Value win, mvp, pvp_score, cash;
    const char* pvp_count;
    const char* cash_count;
    bool won, mvp_shown;
  };
  // With the bonus the page shows the remainder: 25 - 5 = 20 points and 700 - 200 = 500 cash.
  // Without it the gains appear unchanged, a negative score included.
  const Row rows[] = {
      {"mvp win", 1, 1, 25, 700, "20", "500", true, true},
      {"plain loss", 0, 0, -12, 150, "-12", "150", false, false},
      // A malformed result counts as lost without bonus, and its page still opens.
      {"malformed", engine::Value("yes"), engine::Value("1"), engine::Value(2.5), engine::Value("x"), "0", "0", false, false},
  };
  MainButton& menu = Launch();
  auto page = menu.statement_panel->GetComponent<NGUIStatementPanel>();
  ASSERT_TRUE(page);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    UIButtonListenner::on(menu.statement_panel);
    engine::ValueMap result;
    result.Set("win", r.win);
    result.Set("mvp", r.mvp);
    result.Set("pvp_score", r.pvp_score);
    result.Set("cash", r.cash);
    for (const char* k : {"damage", "kills", "hit_time", "death"}) result.Set(k, engine::Value(3));
    page->Show(result);
    // The "?" equals no expected text, so a label that is not found fails the comparison instead
    // of passing unnoticed.
    EXPECT_EQ(ui::harness::StrippedText("statement_panel/pvp_count_txt").value_or("?"), r.pvp_count);
    EXPECT_EQ(ui::harness::StrippedText("statement_panel/cash_count_txt").value_or("?"), r.cash_count);
    EXPECT_EQ(ui::harness::StrippedText("statement_panel/diamond_count_txt").value_or("?"), "0");
    EXPECT_EQ(ui::harness::IsVisible("statement_panel/winlose_logo_win"), r.won);
    EXPECT_EQ(ui::harness::IsVisible("statement_panel/winlose_logo_lose"), !r.won);
    EXPECT_EQ(page->mvp, r.mvp_shown);
    if (r.mvp_shown) {
      EXPECT_EQ(ui::harness::StrippedText("mvp_panel/cash_mvp_txt").value_or("?"), "+200");
      EXPECT_EQ(ui::harness::StrippedText("mvp_panel/pvp_mvp_txt").value_or("?"), "+5");
      EXPECT_EQ(ui::harness::StrippedText("mvp_panel/diamond_mvp_txt").value_or("?"), "+3");
    } else {
      EXPECT_FALSE(ui::harness::IsVisible("mvp_panel"));
    }
  }
}

}  // namespace
}  // namespace lobby::testing
