// Countdowns of the limited offer and the energy refill.
#include "lobby/limited_offer.h"

#include <gtest/gtest.h>

namespace {

TEST(Countdowns, OfferAndRefillTexts) {
  struct Row {
    int seconds;
    const char* hours_minutes;
    const char* minutes_seconds;
  };
  const Row rows[] = {
      {172800, "48 : 00", "2880 : 00"},
      {61, "00 : 01", "01 : 01"},
      {59, "00 : 00", "00 : 59"},
      {0, "00 : 00", "00 : 00"},
      // A countdown that has passed zero stays at zero rather than counting negative fields.
      {-5, "00 : 00", "00 : 00"},
      {3599, "00 : 59", "59 : 59"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(lobby::HoursMinutes(r.seconds), r.hours_minutes) << r.seconds;
    EXPECT_EQ(lobby::MinutesSeconds(r.seconds), r.minutes_seconds) << r.seconds;
  }
}

TEST(Countdowns, OfferWindowIsFortyEightHoursOfTheServerClock) {
  EXPECT_EQ(lobby::OfferLeft(1000.0, 1000.0), 172800);
  EXPECT_EQ(lobby::OfferLeft(1000.0, 1000.0 + 172800.0), 0);
  // Whole seconds since the offer, truncated toward zero.
  EXPECT_EQ(lobby::OfferLeft(1000.0, 1000.9), 172800);
  EXPECT_EQ(lobby::OfferLeft(1000.0, 1001.5), 172799);
  // A clock that makes no sense counts as long past.
  EXPECT_LT(lobby::OfferLeft(1000.0, 1e300), 0);
}

}  // namespace
