#pragma once
// Content tests: a fresh in-memory preference store and no content table built yet.
#include <gtest/gtest.h>

#include <memory>

#include "content/init.h"
#include "engine/log.h"
#include "engine/prefs.h"

namespace Korvel::Info::testing {

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = engine::PrefStore::OpenMemory();
    engine::PlayerPrefs::SetStore(store_.get());
    Init::Reset();
  }
  void TearDown() override {
    Init::Reset();
    engine::PlayerPrefs::SetStore(nullptr);
  }

  engine::PrefStore& store() { return *store_; }
  // Builds the table (from whatever the store holds now) on first call after a reset.
  Init& table() { return Init::GetInstance(); }
  // Drops the table so that the next table() reads the store again.
  Init& Rebuild() {
    Init::Reset();
    return Init::GetInstance();
  }

 private:
  std::unique_ptr<engine::PrefStore> store_;
};

}  // namespace Korvel::Info::testing
