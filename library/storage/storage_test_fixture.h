/*
 * Picks and empties a folder before the base SetUp runs, because Settings takes its data path from
 * dir_, and deletes the folder only after the base TearDown.
 */
#pragma once
// A fresh engine whose data folder is an empty temporary folder of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/log.h"
#include "tests/support/engine_fixture.h"

namespace naval::testing {

class StorageFixture : public EngineFixture {
 protected:
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.data_path = dir_.string();
    return s;
  }
  void SetUp() override {
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test name holds a slash, which would nest folders: \"Reads/0\" becomes
    // \"Reads_0\".
    std::string name = info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("libstore_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears leftovers of an earlier process that had the same id.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    EngineFixture::SetUp();
  }
  void TearDown() override {
    EngineFixture::TearDown();
    // With an error code given, a failed deletion does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::size_t Errors(std::string_view text) const { return log_.Count(text); }

  std::filesystem::path dir_;
};

}  // namespace naval::testing
