#pragma once
// ui::Label: a text widget. The text is kept exactly as given, colour markup included:
// "[rrggbb]" (or "[rrggbbaa]") starts a colour and "[-]" ends it; [b] [i] [u] [s] [c] [sub] [sup]
// and their closing forms are styles. With supportEncoding off the markup is shown as typed.
// There is no font: with ResizeFreely a label sizes itself to its text, each glyph half the
// font size wide and each line the font size high; the other overflow kinds keep the size.
#include <string>
#include <string_view>

#include "ui/widget.h"

namespace ui {

enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };

// The text without colour and style markup; anything that is not markup stays as it is.
std::string StripMarkup(std::string_view text);
// "RRGGBB" for use in markup.
std::string EncodeColor(const engine::Color& c);
// Number of characters (UTF-8 code points) in a text.
int CharacterCount(std::string_view text);

class Label : public Widget {
 public:
  Label() = default;

  const std::string& text() const { return text_; }
  // Most read-outs give the same text frame after frame: an unchanged text costs a compare, and
  // a kept string is not copied for it.
  void text(const std::string& value);
  void text(std::string&& value);
  // What the player reads: the text without markup (or as typed when encoding is off).
  std::string StrippedText() const;

  int fontSize() const { return font_size_; }
  void fontSize(int value);
  Overflow overflowMethod() const { return overflow_; }
  void overflowMethod(Overflow value);
  // 0 for no limit.
  int maxLineCount() const { return max_lines_; }
  void maxLineCount(int value) { max_lines_ = value < 0 ? 0 : value; }
  bool supportEncoding() const { return support_encoding_; }
  void supportEncoding(bool value);
  // Number of text lines shown: the lines of the text, limited by maxLineCount.
  int lineCount() const;

  void MakePixelPerfect() override;

 private:
  void TextChanged();
  void FitToText();

  std::string text_;
  int font_size_ = 16;
  Overflow overflow_ = Overflow::ShrinkContent;
  int max_lines_ = 0;
  bool support_encoding_ = true;
};

}  // namespace ui
