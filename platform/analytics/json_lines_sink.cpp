/*
 * Appends events to a file as one JSON object per line, flushing after each and counting successes
 * and failures separately.
 */
#include "analytics/json_lines_sink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace analytics {

JsonLinesSink::JsonLinesSink(const std::filesystem::path& path) : path_(path) {
  std::error_code ec;
  // A failure to create the folders is not reported here; it shows up as the failed open below.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  out_.open(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!out_) {
    // Saved at once, because building the message could change errno.
    const int err = errno;
    throw std::runtime_error("analytics: cannot open the events file '" + path.string() + "' for appending (" +
                             std::strerror(err) + "); give a writable path");
  }
}

std::string JsonLinesSink::Line(const Event& event) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["name"] = event.name;
  if (event.params) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : *event.params) params[key] = value;
    line["params"] = std::move(params);
  }
  // The -1 indent keeps the object on one line; line breaks inside texts come out escaped.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesSink::Write(const Event& event) {
  out_ << Line(event) << '\n';
  out_.flush();
  if (out_) {
    ++lines_;
    return;
  }
  if (failed_++ == 0)
    engine::Log::Error("analytics", "writing the events file '" + path_.string() +
                                        "' failed; later events are not kept (is the disk full?)");
  // Without clearing the error state the stream would refuse every later write, even once the disk
  // has room again.
  out_.clear();
}

}  // namespace analytics
