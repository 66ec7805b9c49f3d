/*
 * Turns messages, errors and call sites into text, writes them to the log at Info level, and keeps
 * one on-screen text. The header's Log templates build their text with the detail functions and
 * pass it to Write; when that throws, they report through WriteQuietly, which swallows a second
 * failure. guiText is filled by the first SetGuiText and emptied on a static reset, after which
 * the next call fetches it again.
 */
#include "core/dev.h"

#include "core/file_utils.h"
#include "core/game_object_helper.h"
#include "core/component_helper.h"
#include "engine/log.h"
#include "engine/reset.h"

namespace Dev {

engine::Ref<GUIText> guiText;

namespace {
const engine::StaticResetter kReset("Dev.guiText", [] { guiText = nullptr; });
constexpr std::string_view kChannel = "Dev";
}  // namespace

namespace detail {

std::string FloatText(double value, bool single) {
  // Narrowing gives back exactly the float that TextOf widened, so 0.1f is not formatted as the
  // double 0.10000000149011612.
  return single ? FileUtils::FormatFloat(static_cast<float>(value)) : FileUtils::FormatDouble(value);
}

std::string ObjectText(const engine::Object* object) {
  if (!object) return "Null";
  return object->name() + " (" + engine::DottedTypeName(typeid(*object)) + ")";
}

std::string ErrorText(const std::exception& error) {
  return engine::DottedTypeName(typeid(error)) + ": " + error.what();
}

std::string MethodName(std::string_view name) {
  // g++ adds " [with T = ...]" to templates.
  if (auto with = name.find(" [with "); with != std::string_view::npos) name = name.substr(0, with);
  // Trailing qualifiers of member functions.
  for (bool again = true; again;) {
    // Qualifiers can be stacked: " const &" loses " &" in one pass and " const" in the next.
    again = false;
    for (std::string_view q : {" const", " volatile", " &&", " &", " noexcept"}) {
      if (name.size() > q.size() && name.substr(name.size() - q.size()) == q) {
        name.remove_suffix(q.size());
        again = true;
      }
    }
  }
  // Drop the parameter list: the '(' that matches the final ')'.
  if (!name.empty() && name.back() == ')') {
    // Counting from the end pairs off brackets inside the parameters, so "f(void (*)(int))" is cut
    // at its first '(' and gives "f".
    int depth = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
      if (name[i] == ')') ++depth;
      else if (name[i] == '(' && --depth == 0) {
        name = name.substr(0, i);
        break;
      }
    }
  }
  // The last segment at template depth 0, after "::" or the return type's blank.
  int depth = 0;
  std::size_t start = 0;
  // For "void a::B<c::D>::C" start moves to 5, 8 and then 17, leaving "C"; the "::" inside the
  // angle brackets is skipped because depth is 1 there.
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<' || c == '(') ++depth;
    else if ((c == '>' || c == ')') && depth > 0) --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    else if (depth == 0 && c == ' ') start = i + 1;
  }
  return std::string(name.substr(start));
}

std::string Entry(std::string_view message, const std::source_location& where) {
  std::string out(message);
  out += ",\n File:";
  out += where.file_name();
  out += ", Line:";
  out += std::to_string(where.line());
  out += ", Method:";
  out += MethodName(where.function_name());
  return out;
}

void Write(std::string_view entry) { engine::Log::Info(kChannel, entry); }

}  // namespace detail

// The text is empty when the conversion itself failed, so the first entry can be blank; the second
// names the error.
void Log::Fallback(const std::string& text, const std::exception& error) noexcept {
  WriteQuietly(text);
  WriteQuietly(detail::ErrorText(error));
}

void Log::WriteQuietly(std::string_view entry) noexcept {
  try {
    detail::Write(entry);
  } catch (...) {
    // Nowhere left to report it.
  }
}

void SetGuiText(const std::string& text) {
  if (!guiText) guiText = Zb::Components::ComponentHelper::Get<GUIText>(GameObjectHelper::FindOrNew(std::string(DEV)));
  guiText->text = text;
}

void DrawRay(const engine::Vector3&, const engine::Vector3&, const engine::Color&) {}
void DrawLine(const engine::Vector3&, const engine::Vector3&, const engine::Color&) {}

}  // namespace Dev
