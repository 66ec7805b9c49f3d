/*
 * Stores a label's text, recognises its markup and derives the widget's size from the visible
 * characters. Changes to the text, font size or markup setting mark the widget as changed and then
 * go through FitToText, which acts only for the two resizing overflow kinds. Measuring always uses
 * the stripped text, so tags take no room.
 */
#include "ui/label.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ui {
namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Length of the markup tag at the start of `s`, or 0 when `s` does not start with one.
std::size_t TagLength(std::string_view s) {
  // The shortest tags, such as "[b]" and "[-]", have three characters.
  if (s.size() < 3 || s[0] != '[') return 0;
  const std::size_t close = s.find(']');
  if (close == std::string_view::npos) return 0;
  const std::string_view inner = s.substr(1, close - 1);
  if (inner == "-") return close + 1;
  // The length includes both brackets: "[ff0000]" has its closing bracket at index 7 and returns
  // 8.
  if ((inner.size() == 6 || inner.size() == 8) && std::all_of(inner.begin(), inner.end(), IsHex)) return close + 1;
  static constexpr std::array<std::string_view, 14> kStyles = {"b", "/b", "i", "/i", "u", "/u", "s",
                                                               "/s", "c", "/c", "sub", "/sub", "sup", "/sup"};
  if (std::find(kStyles.begin(), kStyles.end(), inner) != kStyles.end()) return close + 1;
  return 0;
}

}  // namespace

std::string StripMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = TagLength(text.substr(i))) {
      i += n;
      continue;
    }
    // A bracket that starts no tag is copied like any other character, and the scan goes on right
    // behind it.
    out.push_back(text[i++]);
  }
  return out;
}

std::string EncodeColor(const engine::Color& c) { return c.ToHex(false); }

int CharacterCount(std::string_view text) {
  int n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

void Label::text(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  TextChanged();
}

void Label::text(std::string&& value) {
  if (value == text_) return;
  text_ = std::move(value);
  TextChanged();
}

void Label::TextChanged() {
  MarkAsChanged();
  FitToText();
}

std::string Label::StrippedText() const { return support_encoding_ ? StripMarkup(text_) : text_; }

void Label::fontSize(int value) {
  value = std::max(1, value);
  if (value == font_size_) return;
  font_size_ = value;
  MarkAsChanged();
  FitToText();
}

void Label::overflowMethod(Overflow value) {
  overflow_ = value;
  FitToText();
}

void Label::supportEncoding(bool value) {
  if (value == support_encoding_) return;
  support_encoding_ = value;
  MarkAsChanged();
  FitToText();
}

int Label::lineCount() const {
  const std::string shown = StrippedText();
  int lines = 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
  return max_lines_ > 0 ? std::min(lines, max_lines_) : lines;
}

void Label::FitToText() {
  if (overflow_ != Overflow::ResizeFreely && overflow_ != Overflow::ResizeHeight) return;
  const std::string shown = StrippedText();
  int longest = 0;
  std::size_t start = 0;
  // The bound is inclusive so that an empty last line is visited too. For "ab\nc" the lines
  // measure 2 and 1, so longest is 2; start then passes the size and ends the loop.
  while (start <= shown.size()) {
    std::size_t end = shown.find('\n', start);
    if (end == std::string::npos) end = shown.size();
    longest = std::max(longest, CharacterCount(std::string_view(shown).substr(start, end - start)));
    start = end + 1;
  }
  const int h = lineCount() * font_size_;
  if (overflow_ == Overflow::ResizeFreely) {
    // Half the font size per character, rounded up: 3 characters at size 15 give (45 + 1) / 2 =
    // 23.
    SetDimensions((longest * font_size_ + 1) / 2, h);
  } else {
    // Here the width stays as set and only the height follows the line count.
    SetDimensions(width(), h);
  }
}

void Label::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  // Runs after the base class step, so a resizing label ends with the size its text asks for.
  FitToText();
}

}  // namespace ui
