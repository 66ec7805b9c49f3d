#pragma once
// Reading and writing the progress fields that records keep under "<record key><field name>".
#include <span>
#include <string>

class FileUtils;

namespace Korvel::Info {

// Replaces `field` with the stored integer when the key exists. A text that is not an integer
// keeps the field and is logged.
void LoadProgress(const FileUtils& file, const std::string& name, int& field);

// Fills `fields` in order from the comma-joined text stored under `name` (empty pieces dropped).
// A piece that is not an integer keeps its entry; pieces beyond the entries are ignored; both logged.
void LoadProgressList(const FileUtils& file, const std::string& name, std::span<int> fields);

}  // namespace Korvel::Info
