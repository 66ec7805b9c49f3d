/*
 * Passes log entries to a replaceable action and contains whatever that action throws.
 */
#include "core/logger.h"

#include "engine/log.h"
#include "engine/reset.h"

namespace zB::Devs {

Logger::Action Logger::logAction = &Logger::DefaultAction;

namespace {
const engine::StaticResetter kReset("zB.Devs.Logger.logAction", [] { Logger::logAction = &Logger::DefaultAction; });
}  // namespace

void Logger::DefaultAction(const std::string& entry) { engine::Log::Info("Dev", entry); }

void Logger::Emit(const std::string& entry) noexcept {
  try {
    if (logAction) logAction(entry);
  } catch (const std::exception& e) {
    // Building or writing this report can throw too, and an exception leaving a noexcept function
    // would end the program.
    try {
      engine::Log::Info("Dev", "zB.Devs.Logger: the log action failed: " + std::string(e.what()));
    } catch (...) {
    }
  } catch (...) {
  }
}

}  // namespace zB::Devs
