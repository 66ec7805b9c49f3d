/*
 * Checks the text forms and parse rules of FileUtils, and what it does when the store refuses a
 * write. Most tests run on a fresh in-memory store installed behind PlayerPrefs, write a value or
 * a raw text, and read it back through the typed readers. One test uses a database file locked by
 * a second SQLite connection. Parse rules are tables of text and expected value, where nullopt
 * stands for a FormatError.
 */
#include "core/file_utils.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"

namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = engine::PrefStore::OpenMemory();
    engine::PlayerPrefs::SetStore(store_.get());
  }
  // Detaches the store before the fixture destroys store_, so PlayerPrefs is not left pointing at
  // a dead object.
  void TearDown() override { engine::PlayerPrefs::SetStore(nullptr); }

  // The same object serves every test; what is fresh each time is the store behind it.
  FileUtils& file = FileUtils::getInstance();

 private:
  std::unique_ptr<engine::PrefStore> store_;
};

TEST_F(FileUtilsTest, OneInstanceForTheProcess) { EXPECT_EQ(&FileUtils::getInstance(), &file); }

TEST_F(FileUtilsTest, AbsentKeysReadAsNothingOrZero) {
  EXPECT_EQ(file.ReadFile("missing"), std::nullopt);
  EXPECT_EQ(file.readStreamingFile("missing"), std::nullopt);
  EXPECT_EQ(file.ReadInt("missing"), 0);
  EXPECT_EQ(file.ReadLong("missing"), 0);
  EXPECT_EQ(file.ReadFloat("missing"), 0.f);
  EXPECT_FALSE(file.ReadBool("missing"));
}

TEST_F(FileUtilsTest, EmptyTextIsPresentButNotANumber) {
  file.WriteFile("empty", "");
  EXPECT_EQ(file.ReadFile("empty"), std::optional<std::string>(""));
  EXPECT_THROW(file.ReadInt("empty"), FileUtils::FormatError);
  EXPECT_THROW(file.ReadLong("empty"), FileUtils::FormatError);
  EXPECT_THROW(file.ReadFloat("empty"), FileUtils::FormatError);
  EXPECT_THROW(file.ReadBool("empty"), FileUtils::FormatError);
}

TEST_F(FileUtilsTest, EveryValueIsStoredAsItsText) {
  struct Case {
    const char* key;
    std::string expected;
  };
  file.WriteFile("text", std::string("a, b"));
  // A literal must choose the const char* overload; through the bool one it would be stored as
  // "True".
  file.WriteFile("literal", "yes");
  file.WriteFile("int", -42);
  file.WriteFile("long", std::int64_t{-9'000'000'000});
  // Too large for a signed 32-bit integer, so this shows that unsigned values keep their own
  // formatting.
  file.WriteFile("unsigned", 4'000'000'000u);
  file.WriteFile("true", true);
  file.WriteFile("false", false);
  file.WriteFile("float", 0.75f);
  file.WriteFile("double", 1.5);
  const Case cases[] = {{"text", "a, b"},    {"literal", "yes"}, {"int", "-42"},    {"long", "-9000000000"},
                        {"unsigned", "4000000000"}, {"true", "True"},   {"false", "False"}, {"float", "0.75"},
                        {"double", "1.5"}};
  for (const Case& c : cases) {
    // Read past FileUtils, so the stored text itself is checked and not just that writing and
    // reading agree.
    EXPECT_EQ(engine::PlayerPrefs::GetString(c.key), c.expected) << c.key;
    EXPECT_EQ(file.ReadFile(c.key), std::optional<std::string>(c.expected)) << c.key;
  }
  EXPECT_TRUE(file.ReadBool("true"));
  EXPECT_FALSE(file.ReadBool("false"));
  EXPECT_EQ(file.ReadInt("int"), -42);
  EXPECT_EQ(file.ReadLong("long"), -9'000'000'000);
  EXPECT_EQ(file.ReadFloat("float"), 0.75f);
}

TEST_F(FileUtilsTest, WriteReplacesTheEarlierValue) {
  file.WriteFile("k", 1);
  file.WriteFile("k", "two");
  EXPECT_EQ(file.ReadFile("k"), std::optional<std::string>("two"));
}

TEST_F(FileUtilsTest, NullTextIsRefusedAndStoresNothing) {
  // A typed pointer is needed, since passing nullptr itself picks the deleted overload and does
  // not compile.
  const char* nothing = nullptr;
  EXPECT_THROW(file.WriteFile("k", nothing), std::invalid_argument);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("k"));
}

TEST_F(FileUtilsTest, OverwriteFalseDoesNothing) {
  // Even an absent key is not created when overwrite is false.
  file.WriteFile("missing", "x", false);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("missing"));
  file.WriteFile("kept", "old");
  file.WriteFile("kept", "new", false);
  EXPECT_EQ(file.ReadFile("kept"), std::optional<std::string>("old"));
  file.WriteFile("kept", "new", true);
  EXPECT_EQ(file.ReadFile("kept"), std::optional<std::string>("new"));
}

TEST_F(FileUtilsTest, DeleteRemovesOnlyThatKey) {
  file.WriteFile("a", 1);
  file.WriteFile("b", 2);
  file.DeleteFile("a");
  // Removing a key that was never written must do no harm to the others.
  file.DeleteFile("never");
  EXPECT_EQ(file.ReadFile("a"), std::nullopt);
  EXPECT_EQ(file.ReadInt("b"), 2);
}

// A store that cannot take a write (here another process holds its lock, and the store is told not
// to wait) makes the write fail; the caller is told, the log names the key, the old value stays.
TEST(FileUtilsOnAFile, AWriteThatDoesNotLandIsReportedWithItsKey) {
  // The process id keeps test runs at the same time out of each other's directory, and remove_all
  // clears what an earlier run may have left.
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("naval_file_utils_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // With no waiting time, a write against the lock fails at once instead of holding up the test.
  auto store = engine::PrefStore::OpenFile(dir / "prefs.db", std::chrono::milliseconds(0));
  engine::PlayerPrefs::SetStore(store.get());
  FileUtils& file = FileUtils::getInstance();
  ASSERT_TRUE(file.WriteFile("cash_1", 100));
  ASSERT_TRUE(file.WriteFile("spare", "x"));

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock without changing anything. Other connections can still
  // read, which the checks of the old values below depend on.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  engine::LogCapture log;
  EXPECT_FALSE(file.WriteFile("cash_1", 200));
  EXPECT_FALSE(file.WriteFile("cash_1", true));
  EXPECT_FALSE(file.DeleteFile("spare"));
  // Three refused calls with two errors each make 6; two of the calls name cash_1 and one names
  // spare, hence 4 and 2 below.
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 6u);  // the store's reason and the key's loss, each
  EXPECT_EQ(log.Count("\"cash_1\""), 4u);
  EXPECT_EQ(log.Count("\"spare\""), 2u);
  EXPECT_EQ(file.ReadInt("cash_1"), 100);
  EXPECT_EQ(file.ReadFile("spare"), std::optional<std::string>("x"));

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // With the lock released the same write succeeds, so a refusal leaves no lasting effect.
  EXPECT_TRUE(file.WriteFile("cash_1", 200));
  EXPECT_EQ(file.ReadInt("cash_1"), 200);
  // PlayerPrefs has to let go of the store before it is destroyed, and the store must be closed
  // before its directory is deleted.
  engine::PlayerPrefs::SetStore(nullptr);
  store.reset();
  std::filesystem::remove_all(dir);
}

// Everything the game writes is text, but a number row written straight to the store still reads.
TEST_F(FileUtilsTest, NumberRowsReadAsTheirText) {
  engine::PlayerPrefs::SetInt("int", -12);
  engine::PlayerPrefs::SetFloat("float", 0.75f);
  EXPECT_EQ(file.ReadFile("int"), std::optional<std::string>("-12"));
  EXPECT_EQ(file.ReadInt("int"), -12);
  EXPECT_EQ(file.ReadFile("float"), std::optional<std::string>("0.75"));
  EXPECT_EQ(file.ReadFloat("float"), 0.75f);
  // The row reads as "0.75", and an integer text may not contain a point.
  EXPECT_THROW(file.ReadInt("float"), FileUtils::FormatError);
}

struct IntCase {
  const char* text;
  std::optional<std::int64_t> value;  // nullopt: the read fails
};

TEST_F(FileUtilsTest, ReadIntParseRules) {
  // The numeric limits come in pairs: the last value that fits 32 bits on each side, then the
  // first that does not. The rest are texts that a looser parser might read in part, such as "1
  // 2", "1e3" or "0x10".
  const IntCase cases[] = {
      {"12", 12},
      {" 12 ", 12},
      {"\t-7\r\n", -7},
      {"+5", 5},
      {"-0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"True", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"1,000", std::nullopt},
      {"- 1", std::nullopt},
  };
  for (const IntCase& c : cases) {
    file.WriteFile("k", c.text);
    if (c.value) {
      EXPECT_EQ(file.ReadInt("k"), *c.value) << '"' << c.text << '"';
      // Whatever fits 32 bits must read the same as a long. Failing texts are tried with ReadInt
      // alone, because some of them, such as "2147483648", are valid longs.
      EXPECT_EQ(file.ReadLong("k"), *c.value) << '"' << c.text << '"';
    } else {
      EXPECT_THROW(file.ReadInt("k"), FileUtils::FormatError) << '"' << c.text << '"';
    }
  }
}

TEST_F(FileUtilsTest, ReadLongHasItsOwnRange) {
  // The refused values take different paths: 9223372036854775808 still fits the unsigned magnitude
  // and fails the limit check, while 18446744073709551616 is 2 to the power 64 and already fails
  // in from_chars.
  const IntCase cases[] = {
      {"2147483648", 2147483648LL},
      {" 9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"18446744073709551616", std::nullopt},
  };
  for (const IntCase& c : cases) {
    file.WriteFile("k", c.text);
    if (c.value) {
      EXPECT_EQ(file.ReadLong("k"), *c.value) << c.text;
    } else {
      EXPECT_THROW(file.ReadLong("k"), FileUtils::FormatError) << c.text;
    }
  }
}

TEST_F(FileUtilsTest, ReadFloatParseRules) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // A number too small for a float reads as zero, as "1e-50" does, but one too large, such as
  // "1e39", is an error in either sign.
  const Case cases[] = {
      {"0.75", 0.75f},
      {"2", 2.f},
      {" 3.25\t", 3.25f},
      {"-1.5e3", -1500.f},
      {"1E-3", 0.001f},
      {"2.5e+2", 250.f},
      {"+.5", 0.5f},
      {"5.", 5.f},
      {"-0", -0.f},
      {"1E+07", 1e7f},
      {"1e-50", 0.f},
      {"Infinity", std::numeric_limits<float>::infinity()},
      {"-Infinity", -std::numeric_limits<float>::infinity()},
      {"1e39", std::nullopt},
      {"-1e39", std::nullopt},
      {"abc", std::nullopt},
      {"1,5", std::nullopt},
      {"1e", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x1p3", std::nullopt},
      {"True", std::nullopt},
  };
  for (const Case& c : cases) {
    file.WriteFile("k", c.text);
    if (c.value) {
      float got = file.ReadFloat("k");
      EXPECT_EQ(got, *c.value) << '"' << c.text << '"';
      // Negative zero compares equal to zero, so the sign needs its own check.
      EXPECT_EQ(std::signbit(got), std::signbit(*c.value)) << '"' << c.text << '"';
    } else {
      EXPECT_THROW(file.ReadFloat("k"), FileUtils::FormatError) << '"' << c.text << '"';
    }
  }
  // NaN is not equal to itself, so it cannot be a row of the table.
  file.WriteFile("k", "NaN");
  EXPECT_TRUE(std::isnan(file.ReadFloat("k")));
}

TEST_F(FileUtilsTest, ReadBoolParseRules) {
  struct Case {
    const char* text;
    std::optional<bool> value;
  };
  // Blanks are dropped at the ends but not inside, so "true " passes and "T rue" fails; the digits
  // 1 and 0 are not accepted as booleans.
  const Case cases[] = {
      {"True", true},   {"true ", true},   {"TRUE", true},       {"\tfalse", false}, {"FaLsE", false},
      {"1", std::nullopt}, {"0", std::nullopt}, {"yes", std::nullopt}, {"Tru", std::nullopt},
      {"True1", std::nullopt}, {"T rue", std::nullopt},
  };
  for (const Case& c : cases) {
    file.WriteFile("k", c.text);
    if (c.value) {
      EXPECT_EQ(file.ReadBool("k"), *c.value) << '"' << c.text << '"';
    } else {
      EXPECT_THROW(file.ReadBool("k"), FileUtils::FormatError) << '"' << c.text << '"';
    }
  }
}

TEST_F(FileUtilsTest, FloatTextIsGeneralFormat) {
  struct Case {
    float value;
    const char* text;
  };
  // The rows sit on both sides of each switch in notation: 0.0001 is fixed and 0.00001 is not,
  // 1234567 is fixed and 1e7 is not, while 16777216 stays fixed because it needs eight digits.
  const Case cases[] = {
      {0.5f, "0.5"},          {2.f, "2"},           {-0.25f, "-0.25"},     {0.1f, "0.1"},
      {1234567.f, "1234567"}, {1e7f, "1E+07"},      {0.0001f, "0.0001"},   {0.00001f, "1E-05"},
      {1.5e-10f, "1.5E-10"},  {3.4e38f, "3.4E+38"}, {16777216.f, "16777216"}, {-0.f, "-0"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUtils::FormatFloat(c.value), c.text) << c.text;
}

TEST_F(FileUtilsTest, FloatsReadBackExactly) {
  // A spread of bit patterns over all exponents, subnormals included.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 65521) {
    // The step of 65521 gives about 65,500 patterns, and being odd it varies the low bits too. The
    // counter is 64 bits wide because a 32-bit one would wrap and never reach the end.
    float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    // Infinity and NaN are skipped; a NaN's bit pattern would not survive being written as "NaN".
    if (!std::isfinite(value)) continue;
    std::string text = FileUtils::FormatFloat(value);
    float back = FileUtils::ParseFloat(text);
    // Compares bits rather than values, so a lost sign on zero would show.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << text;
  }
  // Values that need many digits, sent through the store as well as the formatter.
  for (float value : {0.1f + 0.2f, 1.f / 3.f, 0.182f, 999999.9f}) {
    file.WriteFile("k", value);
    EXPECT_EQ(file.ReadFloat("k"), value) << FileUtils::FormatFloat(value);
  }
}

// Text forms never follow the device's number format.
TEST_F(FileUtilsTest, TextFormsIgnoreTheDeviceLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "de_DE"};
  const char* chosen = nullptr;
  for (const char* name : names) {
    // Both conditions matter: the locale must be installed and must really use a decimal comma, or
    // the test would prove nothing.
    if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) {
    // The search may have switched to a locale without a comma, so the C locale is restored before
    // skipping.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  file.WriteFile("k", 0.75f);
  file.WriteFile("big", 1234567);
  std::optional<std::string> text = file.ReadFile("k");
  std::optional<std::string> big = file.ReadFile("big");
  float read = file.ReadFloat("k");
  file.WriteFile("comma", "0,75");
  bool comma_refused = false;
  // Caught by hand so that the outcome is only recorded here and judged once the locale is back.
  try {
    file.ReadFloat("comma");
  } catch (const FileUtils::FormatError&) {
    comma_refused = true;
  }
  // The locale belongs to the whole process, so it is restored before the checks and before any
  // other test runs.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, std::optional<std::string>("0.75")) << chosen;
  EXPECT_EQ(big, std::optional<std::string>("1234567")) << chosen;
  EXPECT_EQ(read, 0.75f) << chosen;
  EXPECT_TRUE(comma_refused) << chosen;
}

}  // namespace
