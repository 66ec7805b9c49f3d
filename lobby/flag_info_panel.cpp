/*
 * Runs the sign-up's flag and name pages and sends the finished choice to the server. The panel's
 * Awake fills dict, and each flag picture looks its number up there once, in its first OnEnable,
 * so the panel has to wake before its pictures are enabled. A click passes from the picture to
 * chooseFlag, which keeps the number and returns to the name page. Typed text goes from the
 * keyboard to the name label in Update, and register_ reads the label, not the keyboard.
 */
#include "lobby/flag_info_panel.h"

#include "content/my_util.h"
#include "core/dev.h"
#include "core/ui_button_listenner.h"
#include "engine/reset.h"
#include "lobby/lobby_link.h"
#include "online/online_link.h"
#include "net/event.h"

// The position is the flag number that the server stores, so entries must keep their places:
// "Algeria.jpg" is 1 and "Vietnam.jpg" is 63. Entry 0 doubles as the fallback picture.
const std::array<std::string, 64> NGUIFlagInfoPanel::flag_names = {
    "flag0",           "Algeria.jpg",     "Argentina.jpg",   "Australia.jpg",   "Austria.jpg",
    "Belgium.jpg",     "Bolivia.jpg",     "Brazil.jpg",      "Bulgaria.jpg",    "Canada.jpg",
    "Chile.jpg",       "China.jpg",       "Colombia.jpg",    "CzechRepublic.jpg", "Denmark.jpg",
    "Ecuador.jpg",     "Egypt.jpg",       "Finland.jpg",     "France.jpg",      "Germany.jpg",
    "Ghana.jpg",       "Greece.jpg",      "Guatemala.jpg",   "Hungary.jpg",     "India.jpg",
    "Indonesia.jpg",   "Ireland.jpg",     "Israel.jpg",      "Italy.jpg",       "Japan.jpg",
    "Kenya.jpg",       "Kuwait.jpg",      "Malaysia.jpg",    "Mauritius.jpg",   "Mexico.jpg",
    "Morocco.jpg",     "Netherlands.jpg", "NewZealand.jpg",  "Nigeria.jpg",     "Norway.jpg",
    "Peru.jpg",        "Philippines.jpg", "Poland.jpg",      "Portugal.jpg",    "Romania.jpg",
    "Russia.jpg",      "SaudiArabia.jpg", "Singapore.jpg",   "Slovakia.jpg",    "SouthAfrica.jpg",
    "SouthKorea.jpg",  "Spain.jpg",       "Sudan.jpg",       "Sweden.jpg",      "Switzerland.jpg",
    "Tanzania.jpg",    "Thailand.jpg",    "Tunisia.jpg",     "Turkey.jpg",      "Ukraine.jpg",
    "UnitedArabEmirates.jpg", "UnitedKingdom.jpg", "UnitedStates.jpg", "Vietnam.jpg",
};

engine::Ref<NGUIFlagInfoPanel> NGUIFlagInfoPanel::instance;

namespace {

// Awake takes the instance only while it is empty, so a reset has to clear it.
const engine::StaticResetter kReset("NGUIFlagInfoPanel.instance", [] { NGUIFlagInfoPanel::instance = nullptr; });

void Pop(const std::string& message) { net::Event::fireOut("PopText", {engine::Value(message)}); }

// The first `n` characters (UTF-8 code points) of the text.
std::string FirstCharacters(const std::string& text, int n) {
  // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so the cut
  // never splits a character: a two-byte letter moves i from 0 to 2 but counts once.
  std::size_t i = 0;
  for (int count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

}  // namespace

const std::string& NGUIFlagInfoPanel::FlagName(int n) {
  if (n >= 0 && n < static_cast<int>(flag_names.size())) return flag_names[static_cast<std::size_t>(n)];
  Dev::Log::E("flag " + std::to_string(n) + " is not one of the 64 flags; it shows flag0");
  return flag_names[0];
}

void NGUIFlagInfoPanel::Awake() {
  // The first panel to wake stays the instance; a second one does not replace it.
  if (!instance) instance = engine::Ref<NGUIFlagInfoPanel>(this);
  dict.clear();
  for (std::size_t i = 0; i < flag_names.size(); ++i) dict[flag_names[i]] = static_cast<int>(i);
}

void NGUIFlagInfoPanel::Update() {
  // An emptied keyboard leaves the label as it was, so the last name stays.
  if (!nameKey || !name_txt || nameKey->text().empty()) return;
  std::string text = nameKey->text();
  // Ten code points come back whole; only longer text is cut.
  if (ui::CharacterCount(text) >= 10) text = FirstCharacters(text, 10);
  name_txt->text(Korvel::Constant::MyUtil::Name(text));
}

void NGUIFlagInfoPanel::show(engine::Transform& t) { UIButtonListenner::show(t); }

void NGUIFlagInfoPanel::on(const engine::Ref<engine::GameObject>& g) {
  if (g) show(g->transform());
}

void NGUIFlagInfoPanel::off(const engine::Ref<engine::GameObject>& g) { UIButtonListenner::off(g); }

void NGUIFlagInfoPanel::InputName() {
  Pop("keyborad");
  nameKey = ui::Keyboard::Open(name_txt ? name_txt->text() : std::string(), ui::KeyboardType::NamePhonePad);
}

// The placeholder needs its own test because "PlayerName" is exactly 10 characters and would pass
// the length check.
bool NGUIFlagInfoPanel::hefa(const std::string& text) {
  const int n = ui::CharacterCount(text);
  return n >= 2 && n <= 10 && text != "PlayerName";
}

void NGUIFlagInfoPanel::register_() {
  const std::string name = name_txt ? name_txt->text() : std::string();
  if (!hefa(name)) {
    Pop("name is wrong.");
    return;
  }
  // The player is looked up only while connected; a null from either case ends in the same
  // message.
  net::Entity* player = lobby::Connected() ? online::Player() : nullptr;
  if (!player) {
    Pop("Network connection failed!");
    return;
  }
  player->baseCall("firstTimePvp", {engine::Value(name), engine::Value(static_cast<std::int32_t>(flag_num))});
  // Fired only once the call is made, so neither early return raises it.
  net::Event::fireOut("juhua", {engine::Value(true)});
}

// The number is stored unchecked; a picture passes only numbers it found in dict.
void NGUIFlagInfoPanel::chooseFlag(int num) {
  off(flag_page);
  flag_num = num;
  on(name_page);
  if (choosed_flag) choosed_flag->spriteName(FlagName(num));
}

void NGUIFlagInfoPanel::showFlag() {
  off(name_page);
  flag_page_num = 0;
  on(flag_page);
  if (!flag_pages.empty()) on(flag_pages[0]);
}

void NGUIFlagInfoPanel::flagLeft() {
  if (flag_pages.empty()) return;
  const int n = static_cast<int>(flag_pages.size());
  off(flag_pages[static_cast<std::size_t>(flag_page_num % n)]);
  // Adding n - 1 is one step back modulo n without going negative: with 4 pages, 0 becomes 3, then
  // 6, which is page 2. The counter itself keeps growing, so it must be reduced by % n before it
  // is used as an index.
  flag_page_num += n - 1;
  on(flag_pages[static_cast<std::size_t>(flag_page_num % n)]);
}

void NGUIFlagInfoPanel::flagRight() {
  if (flag_pages.empty()) return;
  const int n = static_cast<int>(flag_pages.size());
  off(flag_pages[static_cast<std::size_t>(flag_page_num % n)]);
  flag_page_num += 1;
  on(flag_pages[static_cast<std::size_t>(flag_page_num % n)]);
}

void NGUIFlagItem::OnEnable() {
  // Later enables keep the number found the first time, even if the sprite has changed since.
  if (enabled_once_) return;
  enabled_once_ = true;
  pic = GetComponent<ui::Sprite>();
  panel = NGUIFlagInfoPanel::instance;
  num = -1;
  if (pic && panel) {
    // find, unlike [], adds no entry for an unknown name, which would otherwise turn into flag 0.
    auto it = panel->dict.find(pic->spriteName());
    if (it != panel->dict.end()) num = it->second;
  }
  if (num < 0) Dev::Log::E("NGUIFlagItem " + gameObject().name() + ": its picture is not one of the 64 flags");
}

bool NGUIFlagItem::OnMessage(std::string_view method, const engine::Value&) {
  if (method != "OnClick") return false;
  // With num at -1 the click chooses nothing, yet it still counts as handled.
  if (panel && num >= 0) panel->chooseFlag(num);
  return true;
}
