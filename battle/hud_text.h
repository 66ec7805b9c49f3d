#pragma once
// Texts of the battle HUD that carry colour markup around names that come from the server or
// from players. A name must never open or close markup of its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace battle {

// The text shown as typed inside marked-up labels: every '[' is followed by a zero-width space,
// so no bracket of the name can start a tag.
std::string EscapeMarkup(std::string_view text);

// `text` padded with blanks to `width` characters, at the end (or at the front with `front`);
// a longer text stays as it is.
std::string PadTo(std::string_view text, std::size_t width, bool front);

}  // namespace battle
