/*
 * Builds the objects of the menu scenes in code and registers the three builders under the names
 * "Loading", "test" and "low_main". The full menu's builder makes the root with its MainButton and
 * FingerListenner first, then passes them to one builder per group of pages. Those builders create
 * the widgets, add the components that drive them and store the pages in the menu's fields. The
 * loading builder fills its tips and progress bar, and creates the online client from the settings
 * kept here if no client exists yet.
 */
#include "assets/scenes/menu_scenes.h"

#include <string>
#include <vector>

#include "assets/scenes/menu_parts.h"
#include "assets/templates/audio_templates.h"
#include "assets/templates/ship_show_templates.h"
#include "battle/ngui_helpers.h"
#include "content/android_receiver.h"
#include "content/my_environment.h"
#include "content/tips.h"
#include "core/audio_manager.h"
#include "core/num_scroll.h"
#include "core/tween_anchor.h"
#include "core/tween_stretch.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "lobby/camera_effect.h"
#include "lobby/daily_bonus.h"
#include "lobby/stats_panels.h"
#include "lobby/limited_offer.h"
#include "lobby/finger_listenner.h"
#include "lobby/flag_info_panel.h"
#include "lobby/hangar_camera.h"
#include "lobby/loading.h"
#include "lobby/lobby_widgets.h"
#include "lobby/main_button.h"
#include "lobby/mission_choice.h"
#include "lobby/mission_result.h"
#include "lobby/offers.h"
#include "lobby/online_battle_panels.h"
#include "lobby/rank_list.h"
#include "lobby/ship_items.h"
#include "lobby/ship_shop.h"
#include "lobby/small_widgets.h"
#include "lobby/title_bar.h"
#include "lobby/ui_table.h"
#include "lobby/upgrade_screen.h"
#include "online/client_app.h"
#include "assets/scenes/online_scenes.h"
#include "engine/reset.h"
#include "ui/anchor.h"
#include "ui/button.h"
#include "ui/event_system.h"
#include "ui/panel.h"
#include "ui/scroll_view.h"
#include "ui/tweens.h"

namespace assets {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using namespace menu;

namespace {

// The settings live in a function-local static, which is built on first use, so they exist
// whenever a caller asks, even during static start-up. SetClientSettings writes through this
// reference and BuildLoadingScene passes it to the online client.
net::AppSettings& ClientSettings() {
  static net::AppSettings settings;
  return settings;
}
// The callback replaces whatever SetClientSettings stored with default-constructed settings, so
// they have to be given again after a reset.
const engine::StaticResetter kResetClientSettings("assets.ClientSettings", [] { ClientSettings() = {}; });

// Depths of the layers: pages under the title bar, popups above both, the start cover on top.
constexpr int kPageDepth = 5;
// The gaps between the layers leave room for panels inside a page. A ship list on the main page
// takes kPageDepth + 1 = 6, which is above its page at 5 and still below the title bar at 10.
constexpr int kTitleDepth = 10;
constexpr int kPopupDepth = 20;
constexpr int kCoverDepth = 100;

// Makes the root object with its own orthographic camera as a child, and hands that camera to
// ui::Root. Without perspective, a widget keeps its size and spot whatever its distance from the
// camera. The full menu later finds the camera by the name "UICamera", so the name must change in
// both places.
Ref<GameObject> UiRoot() {
  auto root = GameObject::Create("UI Root");
  root->layer(engine::Layers::UI);
  auto camera_go = GameObject::Create("UICamera", &root->transform());
  auto camera = camera_go->AddComponent<engine::Camera>();
  camera->orthographic(true);
  root->AddComponent<ui::Root>()->uiCamera(camera);
  return root;
}

// The scene services: the sound manager and the host's message receiver.
void Services() {
  // The audio templates are registered ahead of the AudioManager, so they are in place from the
  // moment it exists.
  RegisterAudioTemplates();
  GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  GameObject::Create("AndroidReceiver")->AddComponent<AndroidReceiver>();
}

// The callers each pass a different name, so the close widgets of different pages can be told
// apart. The default spot is in the upper right; the daily and register pages pass their own.
Ref<GameObject> Close(GameObject& page, const std::string& name, float x = 1150.f, float y = 560.f) {
  return Clickable(page, name, x, y, 80, 60);
}

// The short message label, which pops in and fades out.
Ref<::PopText> BuildPopText(GameObject& root) {
  auto go = Group(root, "pop_text", 640.f, 200.f);
  go->AddComponent<ui::Label>();
  auto scale = go->AddComponent<ui::TweenScale>();
  scale->from = Vector3(0.5f);
  scale->to = Vector3(1.f);
  scale->duration = 0.2f;
  // Both tweens start disabled, so the label neither grows nor fades until other code enables
  // them. The growth from half to full size has a duration of 0.2, the fade from opaque to clear
  // 0.5.
  scale->enabled(false);
  auto fade = go->AddComponent<ui::TweenAlpha>();
  fade->from = 1.f;
  fade->to = 0.f;
  fade->duration = 0.5f;
  fade->enabled(false);
  return go->AddComponent<::PopText>();
}

// --- Title bar ---

Ref<NGUIResourcesTitle> BuildTitleBar(GameObject& root) {
  // The bar and its "main_id_info" group both sit at the origin, so the positions of their direct
  // children read as screen pixels. PageDepth is lower than this page's depth, which keeps the bar
  // above the ordinary pages.
  auto bar = Page(root, "title_bar", kTitleDepth);
  auto id = Group(*bar, "main_id_info");
  Text(*id, "player_name_label", "player", 140.f, 690.f);
  Picture(*id, "flag_icon", "flag0", 60.f, 690.f, 50, 34);
  Picture(*id, "rank_icon", "bg_rank_icon03", 250.f, 690.f, 40, 40);
  Clickable(*id, "info_button", 320.f, 690.f, 60, 50);
  for (int n = 1; n <= 2; ++n) {
    // The two money counters are built alike. For n = 1 the label stands at x 520 and its button
    // at 630; for n = 2 they stand at 760 and 870.
    const float x = n == 1 ? 520.f : 760.f;
    auto money = Group(*bar, "money" + std::to_string(n) + "_txt", x, 690.f);
    money->AddComponent<ui::Label>();
    money->AddComponent<NumScroll>();
    Clickable(*bar, "main_money_" + std::to_string(n) + "_button", x + 110.f, 690.f, 60, 50);
  }
  auto energy = Clickable(*bar, "energy_bg", 980.f, 690.f, 120, 40);
  // The fill is a child of the energy button, so (0, 0) centres it there. At 110 by 30 it leaves a
  // rim of 5 pixels inside the 120 by 40 button.
  auto fill = Picture(*energy, "energy_count", "energy_fill", 0.f, 0.f, 110, 30);
  // A filled sprite can draw just a fraction of itself while its dimensions stay the same, which
  // suits a gauge. The signal icon below is set up in the same way.
  fill->type(ui::SpriteType::Filled);
  auto signal = Picture(*bar, "signal_icon", "signal", 1080.f, 690.f, 40, 40);
  signal->type(ui::SpriteType::Filled);
  Clickable(*bar, "main_setting_button", 1220.f, 690.f, 60, 50);
  Clickable(*bar, "back_button", 1160.f, 690.f, 60, 50);
  // The component is added last, when the labels, icons and buttons it works with are already
  // under the bar.
  return bar->AddComponent<NGUIResourcesTitle>();
}

// --- The hangar (main page) ---

// A ship list: its scroll panel (clipping, drag scrolling) holding the table.
Ref<UITable> ShipList(GameObject& parent, const std::string& ending, float y) {
  // The ending names both objects: "ca" gives "ship_scroll_ca" for the clipped panel and
  // "ship_list_ca" for the table inside it. The table is a child of the scroll object, so that
  // dragging moves the whole row of buttons behind a fixed window.
  auto scroll = Group(parent, "ship_scroll_" + ending, 0.f, y);
  auto panel = scroll->AddComponent<ui::Panel>();
  panel->depth(kPageDepth + 1);
  panel->clipping(ui::Clipping::SoftClip);
  // The region is a centre and a size. Centred on x 640 and 1200 wide, it shows x from 40 to 1240,
  // and its height of 120 leaves 20 pixels above and below the 80-pixel buttons.
  panel->baseClipRegion(engine::Vector4(640.f, 0.f, 1200.f, 120.f));
  scroll->AddComponent<ui::ScrollView>()->movement = ui::Movement::Horizontal;
  auto list = Group(*scroll, "ship_list_" + ending, 60.f, 0.f);
  auto table = list->AddComponent<UITable>();
  table->sorted = true;
  // Zero sets no limit on the columns, so the buttons stay in one row, as horizontal scrolling
  // needs. The rank list sets 1 instead and gets a single column.
  table->columns = 0;
  table->padding = engine::Vector2(10.f, 0.f);
  table->locked = true;
  list->AddComponent<UICenterOnChild>();
  return table;
}

// The template of a ship-list button, kept under an inactive holder.
Ref<GameObject> ShipButtonTemplate(GameObject& root) {
  auto holder = Group(root, "templates");
  auto button = Clickable(*holder, "ship_button_template", 0.f, 0.f, 110, 80);
  // Passes a drag that starts on the button to the scroll view around it. Without this the
  // buttons' colliders would take the touch and the list could be dragged only by the gaps between
  // them.
  button->AddComponent<ui::DragScrollView>();
  Group(*button, "always_show")->AddComponent<ui::Sprite>()->SetDimensions(100, 70);
  Picture(*button, "main_ship_icon", "ship01", 0.f, 0.f, 90, 50);
  Picture(*button, "main_chosed_bg", "chosed", 0.f, 0.f, 110, 80);
  Picture(*button, "upgrade_mark", "arrow_up", 40.f, 25.f, 20, 20);
  button->AddComponent<NGUIShipItem>();
  // Just the holder is switched off, not the button itself. The template stays out of sight, while
  // a copy placed under an active parent shows without being activated first.
  holder->SetActive(false);
  return button;
}

// Fills the main page and stores the page, its four ship lists and the starting filter tab in the
// menu. The hints, the lock and the offer's countdown are children of the buttons they belong to,
// so they move and hide with them.
void BuildMainPage(GameObject& root, MainButton& menu) {
  auto page = Page(root, "main_panel", kPageDepth);
  menu.main_panel = page;
  auto battle = Clickable(*page, "main_battle_button", 1100.f, 420.f, 160, 80);
  // The hand picture carries its own component, separate from the button's, so the hint can be
  // handled without touching the button. The lock and the upgrade hint below follow the same
  // pattern.
  Picture(*battle, "freshman_battle_hint", "hand", 60.f, 40.f, 40, 40)->gameObject().AddComponent<NGUIFreshmanBattle>();
  auto online = Clickable(*page, "main_pvp_button", 1100.f, 320.f, 160, 80);
  Picture(*online, "pvp_lock", "lock", 60.f, 30.f, 30, 30)->gameObject().AddComponent<PVPLock>();
  auto upgrade = Clickable(*page, "main_upgrade_button", 1100.f, 520.f, 160, 60);
  Picture(*upgrade, "freshman_upgrade_hint", "hand", 60.f, 25.f, 40, 40)->gameObject().AddComponent<NGUIFreshmanUpgrade>();
  Clickable(*page, "main_shop_button", 180.f, 520.f, 160, 60);
  Clickable(*page, "main_rank_button", 180.f, 420.f, 160, 60);
  Clickable(*page, "main_daily_button", 180.f, 320.f, 160, 60);
  auto offer = Clickable(*page, "limited_offer_button_bg", 180.f, 620.f, 160, 50);
  auto offer_button = offer->AddComponent<LimitedOfferButton>();
  offer_button->time_txt = Text(*offer, "offer_time_txt", {}, 0.f, -20.f);
  auto video = Clickable(*page, "main_video_button", 400.f, 620.f, 100, 50);
  // The day's first video pays gold, later ones silver.
  Picture(*video, "diamond", "jinbi01", -25.f, 0.f, 36, 36);
  Picture(*video, "cash", "yinbi01", -25.f, 0.f, 36, 36);
  // The same component serves two buttons and tt tells them apart: this one is set to qian, the
  // one on the refill page to you.
  video->AddComponent<NGUIVideoButton>()->tt = VideoType::qian;
  Clickable(*page, "main_ads", 560.f, 620.f, 100, 50);
  Clickable(*page, "more_games_button", 720.f, 620.f, 100, 50);
  auto info = Group(*page, "ship_info_group", 640.f, 560.f);
  Text(*info, "main_ship_name_txt");
  for (const char* code : {"dd", "bb", "ca"}) Picture(*info, std::string("main_ship_type_") + code, std::string("type_") + code);
  info->AddComponent<NGUIShipInfo>();
  const char* endings[] = {"all", "ca", "dd", "bb"};
  // The tabs stand 130 pixels apart, at x 160, 290, 420 and 550. The order of the endings matters,
  // because index 0 is treated as the "all" tab below.
  for (int i = 0; i < 4; ++i) {
    auto tab = ImageButton(*page, std::string("main_filter_") + endings[i], 160.f + 130.f * static_cast<float>(i), 220.f, 110, 50);
    tab->GetComponent<ui::Button>()->normalSprite(i == 0 ? "guangxiao_all" : "filter_all");
    // The menu starts on the "all" filter: that tab alone gets the "guangxiao_all" sprite, and
    // both fields point at its button. If another tab were to start, its sprite, list_bu and the
    // list on show would have to change together.
    if (i == 0) menu.list_bu = menu.list_all_bu = tab->GetComponent<ui::Button>();
  }
  // The four lists lie on the same strip at y 120, so two of them showing at once would cover each
  // other.
  menu.ship_list_all = ShipList(*page, "all", 120.f);
  menu.ship_list_ca = ShipList(*page, "ca", 120.f);
  menu.ship_list_dd = ShipList(*page, "dd", 120.f);
  menu.ship_list_bb = ShipList(*page, "bb", 120.f);
}

// --- Shop ---

// The ship's name with its class and level marks, as the shop and upgrade pages head their left side.
void ShipHeading(GameObject& left) {
  Text(left, "ship_name");
  auto classes = Group(left, "class_marks");
  // The group holds one picture per class on the same spot. It is marked so that showing the page
  // does not switch on all three at once; the level marks below are marked for the same reason.
  KeepChildren(*classes);
  for (const char* code : {"ca", "bb", "dd"}) Picture(*classes, std::string("ship_type_") + code, std::string("type_") + code);
  auto levels = Group(left, "level_marks");
  KeepChildren(*levels);
  for (int lv = 0; lv <= 6; ++lv) Picture(*levels, "ship_lv_" + std::to_string(lv), "lv" + std::to_string(lv));
}

// Builds the page of ships, the detail page for one ship and the popup with the ship information,
// and stores each in the menu. The detail page is split into left, right, bottom and stat groups,
// each with its own component.
void BuildShop(GameObject& root, MainButton& menu) {
  auto list = Page(root, "shop_1_panel", kPageDepth);
  menu.shop_1_panel = list;
  // Sixteen ships fill a grid of four by four. Both i % 4 and i / 4 are worked out as integers
  // before the cast: i = 5 gives column 1 and row 1, so x = 470 and y = 460. Each item is named
  // after its entry in ship_names, which therefore needs at least 16 entries.
  for (int i = 0; i < 16; ++i) {
    const float x = 170.f + 300.f * static_cast<float>(i % 4);
    const float y = 560.f - 100.f * static_cast<float>(i / 4);
    auto item = Clickable(*list, MainButton::ship_names[static_cast<std::size_t>(i)], x, y, 260, 80);
    Picture(*item, "arrow_1", "arrow", -100.f, 0.f, 20, 20);
    Picture(*item, "arrow_2", "arrow", 100.f, 0.f, 20, 20);
    Picture(*item, "owned_mark", "owned", 0.f, -30.f, 60, 20);
    Group(*item, "decoration")->AddComponent<engine::MeshRenderer>();
    item->AddComponent<NGUIShopItem>();
  }
  Clickable(*list, "ship_info_button", 640.f, 120.f, 160, 60);

  auto detail = Page(root, "shop_2_panel", kPageDepth);
  menu.shop_2_panel = detail;
  auto left = Group(*detail, "shop_left", 200.f, 500.f);
  ShipHeading(*left);
  left->AddComponent<NGUIShopLeftPanel>();
  auto right = Group(*detail, "shop_right", 1000.f, 500.f);
  Text(*right, "shipinfo_info_txt");
  right->AddComponent<NGUIShipRightPanel>();
  auto bottom = Group(*detail, "shop_bottom");
  // The three texts share one spot and stand for different states of the ship. Marking the group
  // keeps a show of the page from turning them all on together, along with both price buttons.
  KeepChildren(*bottom);
  Text(*bottom, "text1", "Own the previous ship first", 640.f, 140.f);
  Text(*bottom, "text2", "Buy this ship", 640.f, 140.f);
  Text(*bottom, "text3", "Owned", 640.f, 140.f);
  auto gold = Clickable(*bottom, "ship_jinbi_button", 520.f, 80.f, 180, 60);
  Text(*gold, "jinbi_txt");
  auto silver = Clickable(*bottom, "ship_yinbi_button", 760.f, 80.f, 180, 60);
  Text(*silver, "yinbi_txt");
  bottom->AddComponent<NGUIShopBottomPanel>();
  const char* stats[] = {"guns", "torpedo", "hp", "accuracy", "reload", "firerange", "speed", "steering"};
  auto bars = Group(*detail, "shop_stats", 640.f, 400.f);
  for (int k = 0; k < 8; ++k) {
    auto stat = Group(*bars, std::string("stat_") + stats[k], 0.f, -25.f * static_cast<float>(k));
    Bar(*stat, "progress_1");
    Text(*stat, "num_txt");
    // The cast ties the order of the stats array to PogressType: entry k is given the enum value
    // k, from 0 to 7. Reorder the two together, and the copy of the array in BuildUpgrade with
    // them, or bars will show under the wrong names.
    stat->AddComponent<NGUIShopPogressBar>()->type = static_cast<PogressType>(k);
  }
  Clickable(*detail, "shipinfo_quanjing", 1100.f, 200.f, 120, 60);
  // The panorama hides the page's read-outs and slides the stat bars out, and back again.
  bars->AddComponent<MoveShow>();
  auto slide = Group(*detail, "panorama_slide");
  // The anchor has to go on running after its first placement. If it ran just once, an offset
  // changed later by the tween would no longer move the object.
  slide->AddComponent<ui::Anchor>()->runOnlyOnce = false;
  auto tween = slide->AddComponent<TweenAnchor>();
  tween->from = engine::Vector2(0.f, 0.f);
  tween->to = engine::Vector2(-0.5f, 0.f);
  tween->duration = 0.3f;
  // The tween waits for other code to start it; left enabled, it would run as soon as the page was
  // built. Its offset goes from 0 to -0.5 on x, which is to the left.
  tween->enabled(false);
  slide->AddComponent<NGUIMove>();

  auto info = Page(root, "ship_info_panel", kPopupDepth);
  menu.ship_info_panel = info;
  Text(*info, "ship_info_text", "The fleet's ships by class and level", 640.f, 360.f);
  Close(*info, "ship_info_close");
}

// --- Upgrade page ---

void BuildUpgrade(GameObject& root, MainButton& menu) {
  // Builds the upgrade page: four system tabs, the ship heading, the purchase side with its level
  // pips, and eight stat bars that can also show what an upgrade would add.
  auto page = Page(root, "upgrade_panel", kPageDepth);
  menu.upgrade_panel = page;
  for (int n = 0; n < 4; ++n) {
    // The tabs run down the left side 90 pixels apart, at y 560, 470, 380 and 290. Each has a
    // group of its own, so tab and marks move together and the marks can use positions relative to
    // the tab's centre.
    auto group = Group(*page, "tab_group_" + std::to_string(n), 160.f, 560.f - 90.f * static_cast<float>(n));
    auto tab = Clickable(*group, "system_tab_" + std::to_string(n), 0.f, 0.f, 200, 70);
    tab->AddComponent<NGUIUpgradeItem>()->num = n;
    auto marks = Group(*group, "tab_marks");
    // The marks tell the tab's state, so a show of the page must not switch on the "max", "chosed"
    // and arrow pictures for every tab.
    KeepChildren(*marks);
    Picture(*marks, "max_mark", "max", 80.f, 20.f, 30, 20);
    Picture(*marks, "chosed_mark", "chosed", 0.f, 0.f, 200, 70);
    Picture(*marks, "arrow_mark", "arrow_up", 80.f, -20.f, 20, 20);
  }
  auto left = Group(*page, "upgrade_left", 500.f, 560.f);
  ShipHeading(*left);
  left->AddComponent<NGUIUpgradeLeftPanel>();
  auto right = Group(*page, "upgrade_right", 1000.f, 400.f);
  for (int p = 1; p <= 5; ++p) {
    auto pip = Group(*right, "pip_" + std::to_string(p), 30.f * static_cast<float>(p), 150.f);
    // Each pip is marked separately because its lit picture is its own child. Otherwise a show of
    // the page would light all five, whatever level the system has reached.
    KeepChildren(*pip);
    Picture(*pip, "on", "pip_on", 0.f, 0.f, 20, 20);
  }
  ImageButton(*right, "upgrade_button", 0.f, -250.f, 180, 70);
  Text(*right, "upgrade_info_txt", {}, 0.f, 60.f);
  Text(*right, "upgrade_type_txt", {}, 0.f, 100.f);
  Text(*right, "upgrade_money_txt", {}, 0.f, -200.f);
  auto upgrade_right = right->AddComponent<NGUIUpgradeRightPanel>();
  auto pictures = Group(*right, "system_pictures");
  KeepChildren(*pictures);
  // The four pictures lie on one spot and reach the component through its fields, so each field
  // must get the picture of its own system. They are built after the component, and their group is
  // marked so that they do not all appear with the page.
  upgrade_right->weapon = Ref<GameObject>(&Picture(*pictures, "weapon_picture", "sys_weapon")->gameObject());
  upgrade_right->armor = Ref<GameObject>(&Picture(*pictures, "armor_picture", "sys_armor")->gameObject());
  upgrade_right->engine = Ref<GameObject>(&Picture(*pictures, "engine_picture", "sys_engine")->gameObject());
  upgrade_right->fire = Ref<GameObject>(&Picture(*pictures, "fire_picture", "sys_fire")->gameObject());
  const char* stats[] = {"guns", "torpedo", "hp", "accuracy", "reload", "firerange", "speed", "steering"};
  auto bars = Group(*page, "upgrade_stats", 640.f, 360.f);
  for (int k = 0; k < 8; ++k) {
    auto stat = Group(*bars, std::string("ustat_") + stats[k], 0.f, -25.f * static_cast<float>(k));
    Bar(*stat, "progress_1");
    auto preview = Group(*stat, "preview");
    // The upgrade preview, a second bar and a gain label, sits under this marked group. A show of
    // the page brings up the current bar and number but leaves "shengji" as it was.
    KeepChildren(*preview);
    auto gain = Group(*preview, "shengji");
    Bar(*gain, "progress_2");
    Text(*gain, "zengfu_txt");
    Text(*stat, "num_txt");
    stat->AddComponent<NGUIUpgradePogressBar>()->type = static_cast<PogressType>(k);
  }
  Group(*page, "upgrade_panel_right")->AddComponent<NGUIUpgradePanelRight>();
}

// --- Missions and their result ---

void BuildMissions(GameObject& root, MainButton& menu) {
  // Builds the mission page, the popup for choosing a ship and the result page. The mission page
  // has four items between two arrows and a detail side with the start button.
  auto page = Page(root, "level_panel", kPageDepth);
  menu.level_panel = page;
  auto arrows = Group(*page, "chapter_arrows");
  auto chapters = arrows->AddComponent<NGUILevelPanel>();
  chapters->left = ImageButton(*arrows, "left_arrow", 60.f, 400.f, 80, 80)->GetComponent<ui::Button>();
  chapters->right = ImageButton(*arrows, "right_arrow", 760.f, 400.f, 80, 80)->GetComponent<ui::Button>();
  // Just four items are made, at x 160, 320, 480 and 640, with the arrows on either side of them
  // at 60 and 760.
  for (int n = 1; n <= 4; ++n) {
    auto item = Group(*page, "level_item_" + std::to_string(n), 160.f * static_cast<float>(n), 400.f);
    Clickable(*item, "level_button", 0.f, 0.f, 140, 140);
    auto marks = Group(*item, "item_marks");
    KeepChildren(*marks);
    Picture(*marks, "lock_panel", "lock", 0.f, 0.f, 60, 60);
    // The stars are centred on the item: k = 1, 2 and 3 give x -40, 0 and 40. They sit in the
    // marked group with the lock and the chosen frame, so showing the page does not hand out stars
    // or locks.
    for (int k = 1; k <= 3; ++k) Picture(*marks, "level_star" + std::to_string(k) + "_on", "star", -40.f + 40.f * static_cast<float>(k - 1), -60.f, 30, 30);
    Picture(*marks, "level_chosen", "chosen", 0.f, 0.f, 150, 150);
    Text(*item, "level_id", {}, 0.f, 80.f);
    item->AddComponent<NGUILevelItem>();
  }
  auto detail = Group(*page, "level_detail", 1050.f, 400.f);
  for (const char* label : {"mission_info_txt", "shipinfo_title_txt", "task1_txt", "task2_txt", "task3_txt", "money1_txt", "money2_txt"})
    Text(*detail, label);
  Clickable(*detail, "mission_ship_info", 0.f, 120.f, 140, 80);
  ImageButton(*detail, "mission_start_button", 0.f, -250.f, 200, 80);
  auto detail_marks = Group(*detail, "detail_marks");
  KeepChildren(*detail_marks);
  for (int k = 1; k <= 3; ++k) Picture(*detail_marks, "level_star" + std::to_string(k) + "_on", "star", -40.f + 40.f * static_cast<float>(k - 1), -150.f, 30, 30);
  Picture(*detail_marks, "change_ship", "change", 80.f, 120.f, 30, 30);
  detail->AddComponent<NGUILevelRightPanel>();

  auto choose = Page(root, "level_choose_panel", kPopupDepth);
  menu.level_choose_panel = choose;
  menu.level_ship_list = ShipList(*choose, "level", 360.f);
  // ShipList has named this object "ship_list_level", and here it becomes "level_ship_list". Its
  // scroll parent keeps the name "ship_scroll_level", so the two no longer follow the pattern of
  // the main page's lists.
  menu.level_ship_list->gameObject().name("level_ship_list");
  Close(*choose, "level_choose_close");

  auto result = Page(root, "alone_panel", kPageDepth);
  menu.alone_panel = result;
  // This component is added before its widgets because the loop below appends each star burst to
  // its list.
  auto alone = result->AddComponent<NGUIAlonePanel>();
  Text(*result, "level_name", {}, 640.f, 600.f);
  auto stars = Group(*result, "result_stars");
  KeepChildren(*stars);
  auto bursts = Group(*result, "star_bursts");
  for (int k = 1; k <= 3; ++k) {
    Text(*result, "task" + std::to_string(k) + "_txt", {}, 640.f, 500.f - 40.f * static_cast<float>(k - 1));
    // Each burst is placed on the same x and y as its star, at 560, 640 and 720, so the effect
    // lands on the star it belongs to. Keep the two positions in step.
    const float x = 560.f + 80.f * static_cast<float>(k - 1);
    Picture(*stars, "level_star" + std::to_string(k) + "_on", "star", x, 360.f, 50, 50);
    auto burst = Picture(*bursts, "star_burst_" + std::to_string(k), "burst", x, 360.f, 80, 80);
    // A burst is hidden by its alpha, not by being inactive, so showing the page cannot make it
    // visible. Its tween, which shrinks it from double to normal size, waits to be enabled.
    burst->alpha(0.f);
    auto scale = burst->gameObject().AddComponent<ui::TweenScale>();
    scale->from = Vector3(2.f);
    scale->to = Vector3(1.f);
    scale->enabled(false);
    // Bursts are appended in star order, so index 0 belongs to star 1 and index 2 to star 3.
    alone->zhaxingxing.push_back(burst);
  }
  Text(*result, "cash_count_txt", {}, 560.f, 280.f);
  Text(*result, "diiamond_count_txt", {}, 720.f, 280.f);
  auto logos = Group(*result, "result_logos");
  // The win and lose logos share one spot, so a show of the page must not turn on both.
  KeepChildren(*logos);
  Picture(*logos, "winlose_logo_win", "win", 640.f, 660.f, 200, 60);
  Picture(*logos, "winlose_logo_lose", "lose", 640.f, 660.f, 200, 60);
  Picture(*logos, "bottomline", "line", 640.f, 20.f, 1280, 4);
  auto next = Clickable(*result, "battle_button", 640.f, 160.f, 220, 80);
  alone->txt = Text(*next, "battle_button_label");
}

// --- Popups of the main page ---

void BuildPopups(GameObject& root, MainButton& menu) {
  // All the popups here use kPopupDepth, which puts them above the pages and the title bar.
  auto quit = Page(root, "quit_panel", kPopupDepth);
  menu.quit_panel = quit;
  Text(*quit, "quit_question", "Leave the fleet?", 640.f, 420.f);
  Clickable(*quit, "quit_yes", 520.f, 300.f, 160, 70);
  Clickable(*quit, "quit_close", 760.f, 300.f, 160, 70);
  quit->AddComponent<ExitPanel>();

  auto settings = Page(root, "settings_panel", kPopupDepth);
  menu.settings_panel = settings;
  const std::pair<const char*, ToggleType> toggles[] = {{"sound_toggle", ToggleType::Sound}, {"notice_toggle", ToggleType::Notification}};
  float y = 480.f;
  for (const auto& [name, type] : toggles) {
    auto toggle = Group(*settings, name, 640.f, y);
    // Each toggle has an "_on" and an "_off" widget of equal size on the same spot, so one would
    // cover the other if both showed. The stem comes from the type: Sound gives "sound_on" and
    // "sound_off".
    const std::string stem = type == ToggleType::Sound ? "sound" : "notice";
    Touchable(*toggle, stem + "_on", 0.f, 0.f, 120, 50);
    Touchable(*toggle, stem + "_off", 0.f, 0.f, 120, 50);
    toggle->AddComponent<NGUIToggle>()->type = type;
    // The toggles land at y 480 and 390, and the slider below takes the next step at 300. A third
    // toggle would fall on the slider.
    y -= 90.f;
  }
  auto slider_go = Touchable(*settings, "sensitivity_slider", 640.f, 300.f, 400, 40);
  auto slider = slider_go->AddComponent<ui::Slider>();
  // The sprite that Touchable made is also the slider's foreground, so the touch area and the
  // moving fill are one and the same widget.
  slider->foregroundWidget = slider_go->GetComponent<ui::Sprite>();
  slider_go->AddComponent<NGUISensitive>();
  Text(*settings, "fps_label", "60", 1200.f, 40.f)->gameObject().AddComponent<NGUIFps>();
  Close(*settings, "options_close");

  auto video = Page(root, "video_reward_panel", kPopupDepth);
  menu.video_reward_panel = video;
  // The two reward icons share a spot, since the popup serves both kinds of video reward.
  Picture(*video, "cash_icon", "yinbi01", 600.f, 360.f);
  Picture(*video, "ranyou_icon", "ranyou", 600.f, 360.f);
  Text(*video, "cash_txt", {}, 700.f, 360.f);
  Text(*video, "info_txt", "Thanks for watching!", 640.f, 460.f);
  video->AddComponent<NGUIVideoReward>();
  Close(*video, "reward_popup_close");

  auto unlock = Page(root, "pvp_unlock_panel", kPopupDepth);
  menu.pvp_unlock_panel = unlock;
  Text(*unlock, "unlock_text", "Online battles are open!", 640.f, 420.f);
  Clickable(*unlock, "unlock_pvp_button", 640.f, 300.f, 200, 70);
  Close(*unlock, "unlock_close");

  auto bonus = Page(root, "rank_bonus_panel", kPopupDepth);
  menu.rank_bonus_panel = bonus;
  Picture(*bonus, "cash_icon", "yinbi03", 600.f, 360.f);
  Text(*bonus, "cash_txt", {}, 700.f, 360.f);
  Text(*bonus, "info_txt", {}, 640.f, 460.f);
  bonus->AddComponent<NGUIRankBonusPanel>();
  Close(*bonus, "rank_bonus_close");

  // Looping over the addresses of the two fields lets one body build both dialogs. The address
  // comparison picks the name, which also starts the names of the children: the second dialog gets
  // "rank_dialog_2_text" and "rank_dialog_2_close".
  for (auto* field : {&menu.rank_dialog_1, &menu.rank_dialog_2}) {
    const std::string name = field == &menu.rank_dialog_1 ? "rank_dialog_1" : "rank_dialog_2";
    auto dialog = Page(root, name, kPopupDepth);
    *field = dialog;
    Text(*dialog, name + "_text", {}, 640.f, 400.f);
    Close(*dialog, name + "_close");
  }
}

// --- Packs, offer, energy refill, daily bonus ---

void BuildOffers(GameObject& root, MainButton& menu) {
  // Both shop pages come from one loop. The kind picks the page's field, the prefix of the pack
  // names and the RechargeType, and these have to agree: kind 1 is silver with money_1, kind 2 is
  // gold with money_2.
  for (int kind = 1; kind <= 2; ++kind) {
    auto page = Page(root, "recharge_" + std::to_string(kind) + "_panel", kPageDepth);
    (kind == 1 ? menu.recharge_1_panel : menu.recharge_2_panel) = page;
    for (int n = 1; n <= 6; ++n) {
      // Six packs make two rows of three. For n = 5, (5 - 1) % 3 = 1 gives x = 640 and (5 - 1) / 3
      // = 1 gives y = 300.
      auto item = Group(*page, std::string(kind == 1 ? "silver" : "gold") + "_pack_" + std::to_string(n),
                        240.f + 400.f * static_cast<float>((n - 1) % 3), 500.f - 200.f * static_cast<float>((n - 1) / 3));
      Clickable(*item, "purchase_bg", 0.f, 0.f, 300, 150);
      Text(*item, "dollor_count_txt", {}, 0.f, -40.f);
      Text(*item, "num_count_txt", {}, 0.f, 40.f);
      item->AddComponent<NGUIPurchaseItem>()->type = kind == 1 ? RechargeType::money_1 : RechargeType::money_2;
    }
  }

  auto limited = Page(root, "limited_panel", kPopupDepth);
  menu.limited_panel = limited;
  limited->AddComponent<NGUILimitedPanel>()->time_txt = Text(*limited, "time_txt", {}, 640.f, 500.f);
  Clickable(*limited, "limited_show_ship", 500.f, 300.f, 180, 70);
  Clickable(*limited, "limited_buy", 780.f, 300.f, 180, 70);
  Close(*limited, "limited_close");

  auto slot = Page(root, "slot_panel", kPageDepth);
  menu.slot_panel = slot;
  Text(*slot, "price_txt", {}, 640.f, 460.f);
  Text(*slot, "energy_time_txt", {}, 640.f, 420.f);
  Clickable(*slot, "refill_button", 520.f, 300.f, 180, 70);
  auto slot_video = Clickable(*slot, "slot_video_button", 760.f, 300.f, 180, 70);
  Picture(*slot_video, "you", "ranyou", -60.f, 0.f, 40, 40);
  slot_video->AddComponent<NGUIVideoButton>()->tt = VideoType::you;
  slot->AddComponent<NGUIButSlotPanel>();

  auto daily = Page(root, "daily_panel", kPopupDepth);
  menu.daily_panel = daily;
  // The page's copy of a new day must be made before its items draw it: it registers first.
  auto page = daily->AddComponent<DailyPanel>();
  // The seven days stand 150 pixels apart, from x 120 to 1020. The day's number goes into the
  // names, so d = 3 gives "bonus_day_3" and, inside it, "daily_day3_done".
  for (int d = 1; d <= 7; ++d) {
    auto day = Group(*daily, "bonus_day_" + std::to_string(d), 120.f + 150.f * static_cast<float>(d - 1), 400.f);
    Picture(*day, "item", "jinbi02", 0.f, 20.f, 80, 80);
    Text(*day, "count_txt", {}, 0.f, -40.f);
    // The cover, the done mark and the glow are all centred on the day, over its item picture.
    // Which of them show is a matter of the day's state, handled apart from this layout.
    Picture(*day, "zhedang", "cover", 0.f, 0.f, 130, 160);
    Picture(*day, "daily_day" + std::to_string(d) + "_done", "done", 0.f, 0.f, 60, 60);
    Picture(*day, "meiritexiao", "glow", 0.f, 0.f, 140, 170);
    Clickable(*day, "get_daily_bonus", 0.f, -100.f, 120, 50);
    day->AddComponent<NGUIDailyItem>();
  }
  // The page decides which day-7 reward shows; showing the page leaves both as they are.
  auto rewards = Group(*daily, "day7_rewards");
  KeepChildren(*rewards);
  auto gold = Group(*rewards, "gold_bonus", 1100.f, 250.f);
  Picture(*gold, "gold_bonus_picture", "jinbi02");
  auto ship = Group(*rewards, "ship_bonus", 1100.f, 250.f);
  Clickable(*ship, "chakan_Ship", 0.f, 0.f, 140, 60);
  page->gold_bonus = gold;
  page->ship_bonus = ship;
  Close(*daily, "daily_close", 1200.f, 620.f);
}

// --- Online pages: own and others' statistics, rank list, sign-up, online result ---

void StatsWidgets(GameObject& page) {
  // Both statistics popups are built from this one list, so they have the same children under the
  // same names. The names can repeat because each set has its own parent. The eleven labels run
  // down from y 600 to 200 in steps of 40.
  const char* labels[] = {"season_txt", "win_season_txt", "average_kill_txt", "max_damage_txt", "mvp_time_txt",
                          "pvp_score_txt", "average_damage_txt", "kills_txt", "accuracy_txt", "name_txt", "badge_txt"};
  float y = 600.f;
  for (const char* label : labels) {
    Text(page, label, {}, 400.f, y);
    y -= 40.f;
  }
  Picture(page, "badge_icon", "bg_rank_icon03", 900.f, 500.f);
  Picture(page, "honor_rank_0", "bg_rank_icon03", 800.f, 300.f);
  Picture(page, "honor_rank_1", "bg_rank_icon04", 1000.f, 300.f);
  Picture(page, "ship_icon", "ship01", 900.f, 400.f, 120, 60);
  Picture(page, "flag_icon", "flag0", 900.f, 600.f, 60, 40);
  Bar(page, "honor_progress_1");
}

void BuildOnlinePages(GameObject& root, MainButton& menu) {
  auto info = Page(root, "info_panel", kPopupDepth);
  menu.info_panel = info;
  StatsWidgets(*info);
  info->AddComponent<NGUIInfoPanel>();
  Close(*info, "info_close");
  auto others = Page(root, "others_info_panel", kPopupDepth);
  menu.others_info_panel = others;
  StatsWidgets(*others);
  others->AddComponent<NGUIOthersInfoPanel>();
  Close(*others, "others_info_close");

  auto rank = Page(root, "rank_panel", kPageDepth);
  menu.rank_panel = rank;
  Text(*rank, "reward_count_txt", {}, 1000.f, 560.f);
  Text(*rank, "rank_time_txt", {}, 1000.f, 520.f);
  Picture(*rank, "my_rank_icon", "bg_rank_icon01", 1000.f, 620.f);
  Clickable(*rank, "current_rank_button", 1000.f, 420.f, 180, 60);
  Clickable(*rank, "rank_tishi_button", 1000.f, 340.f, 180, 60);
  auto mine = Group(*rank, "my_rank_row", 400.f, 620.f);
  for (const char* label : {"num_txt", "name_txt", "pvp_score_txt"}) Text(*mine, label);
  Picture(*mine, "rank_flag_icon", "flag0");
  mine->AddComponent<NGUIMyRankItem>();
  // The ladder's 50 rows, laid out one under the other.
  auto rows = Group(*rank, "rank_rows", 400.f, 540.f);
  auto rows_table = rows->AddComponent<UITable>();
  rows_table->columns = 1;
  rows_table->sorted = true;
  // This row is the only one built here, and NGUIRankList receives it as its item. The number in
  // the name has three digits so that sorting by name keeps the places in order: "002" comes
  // before "010", whereas "10" would come before "2".
  auto row = Clickable(*rows, "rank_item_001", 0.f, 0.f, 600, 40);
  for (const char* label : {"num_txt", "name_txt", "pvp_score_txt"}) Text(*row, label);
  Picture(*row, "rank_flag_icon", "flag0");
  auto places = Group(*row, "place_marks");
  // The four place pictures lie on one spot at the left end of the row, so they are kept out of
  // the page's show.
  KeepChildren(*places);
  for (int i = 1; i <= 4; ++i) Picture(*places, "rank_icon_" + std::to_string(i), "place" + std::to_string(i), -280.f, 0.f, 30, 30);
  row->AddComponent<NGUIRankItem>();
  rank->AddComponent<NGUIRankList>()->item = row;

  auto reg = Page(root, "register_panel", kPopupDepth);
  menu.register_panel = reg;
  // The component comes first because the two halves of the page, the name page and the flag page,
  // are handed to it piece by piece as they are built.
  auto flags = reg->AddComponent<NGUIFlagInfoPanel>();
  auto name_page = Group(*reg, "name_page");
  flags->name_page = name_page;
  auto input = Clickable(*name_page, "name_input", 640.f, 460.f, 300, 60);
  // The label is put on the touch widget itself, so tapping the shown name is tapping the input.
  // It starts with a placeholder name.
  flags->name_txt = input->AddComponent<ui::Label>();
  flags->name_txt->text("PlayerName");
  flags->choosed_flag = Picture(*name_page, "choosed_flag", "flag0", 900.f, 460.f);
  Clickable(*name_page, "flag_select_button", 900.f, 360.f, 140, 60);
  Clickable(*name_page, "confirm_button", 640.f, 260.f, 180, 70);
  // The flag page opens with one sheet of flags at a time, each sheet with its own arrows.
  auto flag_page = Group(*reg, "flag_page");
  KeepChildren(*flag_page);
  flags->flag_page = flag_page;
  // The flags are numbered from 1 and split into sheets of 13. Sheet 1 holds 1 to 13, sheet 4
  // holds 40 to 52, and the last sheet ends early with 53 to 63. Flag 0 is not on any sheet; it is
  // the picture the chosen flag starts with.
  for (int p = 0; p < 5; ++p) {
    auto sub = Group(*flag_page, "flag_sheet_" + std::to_string(p + 1));
    flags->flag_pages.push_back(sub);
    Clickable(*sub, "flag_left_button", 80.f, 360.f, 80, 80);
    Clickable(*sub, "flag_right_button", 1200.f, 360.f, 80, 80);
    for (int i = 0; i < 13; ++i) {
      const int flag = 1 + p * 13 + i;
      // Ends the last sheet after 11 flags. Without it the loop would go on to 64 and 65;
      // flag_names has to cover index 63.
      if (flag > 63) break;
      // Seven flags fit in a row, and the other six go below. On sheet 2, flag 20 (i = 6) lands at
      // x 1040, y 520, and flag 21 (i = 7) starts the second row at x 200, y 420.
      auto pic = Touchable(*sub, "flag_item_" + std::to_string(flag), 200.f + 140.f * static_cast<float>(i % 7),
                           520.f - 100.f * static_cast<float>(i / 7), 100, 60);
      pic->GetComponent<ui::Sprite>()->spriteName(NGUIFlagInfoPanel::flag_names[static_cast<std::size_t>(flag)]);
      pic->AddComponent<NGUIFlagItem>();
    }
  }
  Close(*reg, "register_close", 1200.f, 640.f);

  auto statement = Page(root, "statement_panel", kPageDepth);
  menu.statement_panel = statement;
  float y = 600.f;
  for (const char* label : {"cash_count_txt", "diamond_count_txt", "pvp_count_txt", "damage_count_txt", "kills_count_txt",
                            "hits_count_txt", "death_count_txt", "honor0_txt", "honor1_txt", "honor_plus_txt"}) {
    Text(*statement, label, {}, 400.f, y);
    y -= 40.f;
  }
  auto mvp = Group(*statement, "mvp_panel", 800.f, 500.f);
  for (const char* label : {"cash_mvp_txt", "diamond_mvp_txt", "pvp_mvp_txt"}) Text(*mvp, label);
  Picture(*statement, "winlose_logo_win", "win", 640.f, 660.f, 200, 60);
  Picture(*statement, "winlose_logo_lose", "lose", 640.f, 660.f, 200, 60);
  Picture(*statement, "honor_rank_0", "bg_rank_icon03", 800.f, 300.f);
  Picture(*statement, "honor_rank_1", "bg_rank_icon04", 1000.f, 300.f);
  // The bar's tween is added disabled, so the progress does not start to move while the page is
  // being built.
  Bar(*statement, "honor_progress_1")->AddComponent<TweenStretch>()->enabled(false);
  Text(*statement, "ship_name", {}, 900.f, 400.f);
  auto marks = Group(*statement, "statement_marks", 900.f, 440.f);
  for (const char* code : {"ca", "bb", "dd"}) Picture(*marks, std::string("ship_type_") + code, std::string("type_") + code);
  for (int lv = 0; lv <= 6; ++lv) Picture(*marks, "ship_lv_" + std::to_string(lv), "lv" + std::to_string(lv));
  Picture(*statement, "bottomline", "line", 640.f, 20.f, 1280, 4);
  Clickable(*statement, "statement_pvp_button", 1000.f, 160.f, 200, 70);
  statement->AddComponent<NGUIStatementPanel>();
}

// --- The 3D hangar ---

void BuildHangar(MainButton& menu, FingerListenner& fingers) {
  // Builds the 3D side of the menu as one tree under "hangar". These objects are not children of
  // the UI root, so the pages can be shown and hidden without affecting them.
  auto hangar = GameObject::Create("hangar");
  auto pivot = GameObject::Create("cm", &hangar->transform());
  menu.cm = Ref<engine::Transform>(&pivot->transform());
  auto target = GameObject::Create("ship_target", &hangar->transform());
  auto light = GameObject::Create("hangar_light", &hangar->transform());
  // This object hangs from the pivot, so it follows the pivot's turns, 25 units back and 4 up. It
  // carries the control but no engine::Camera; the one that draws is "Main Camera", which is given
  // this object's transform below.
  auto cam = GameObject::Create("hangar_camera", &pivot->transform());
  cam->transform().localPosition(Vector3(0.f, 4.f, -25.f));
  auto control = cam->AddComponent<gangkaichuan>();
  control->target = Ref<engine::Transform>(&target->transform());
  control->light = Ref<engine::Transform>(&light->transform());
  menu.cc = control;
  // The menu and the finger listener get the same control, so both act on one view instead of
  // keeping separate ones.
  fingers.cc = control;

  auto main = GameObject::Create("Main Camera", &hangar->transform());
  main->tag("MainCamera");
  main->AddComponent<engine::Camera>();
  auto grey = GameObject::Create("grey_camera", &hangar->transform());
  grey->AddComponent<engine::Camera>();
  auto effect = main->AddComponent<CameraEffect>();
  effect->mat = std::make_shared<engine::Material>();
  effect->mat->name("heibai");
  effect->cam = grey;
  auto upgrade_cm = main->AddComponent<UpgradeCm>();
  upgrade_cm->cm = Ref<engine::Transform>(&cam->transform());
  upgrade_cm->ui = Ref<MainButton>(&menu);
  menu.cm2 = upgrade_cm;
  GameObject::Create("upgrade_light", &hangar->transform())->AddComponent<UpgradeLight>()->speed = 4.f;
}

void BuildTapView(GameObject& root, FingerListenner& fingers) {
  auto view = Group(root, "tap_view");
  auto tap = view->AddComponent<TapView>();
  for (int i = 1; i <= 4; ++i) {
    auto frame = Picture(*view, "tap_" + std::to_string(i), "tap" + std::to_string(i), 0.f, 0.f, 40, 40);
    // The frames start inactive, so nothing shows before a tap. They are appended in the order of
    // their numbers, which makes index 0 the first frame, "tap_1".
    frame->gameObject().SetActive(false);
    tap->views.push_back(Ref<GameObject>(&frame->gameObject()));
  }
  fingers.tap_view = tap;
}

}  // namespace

// --- Scenes ---

void BuildLoadingScene() {
  auto root = UiRoot();
  auto screen = Group(*root, "loading_screen");
  auto tips = Group(*screen, "tips", 640.f, 200.f);
  Korvel::Constant::MyEnvironment& env = Korvel::Constant::MyEnvironment::GetInstance();
  for (int n = 1; n <= 9; ++n) {
    // A missing tip becomes an empty label instead of being skipped, so there are always nine
    // children and tip n stays at index n - 1. The labels share one spot, so one is to show at a
    // time.
    const Korvel::Info::Tips* tip = env.getTips(n);
    Text(*tips, "tip_" + std::to_string(n), tip ? tip->text : std::string());
  }
  auto bar_go = Group(*screen, "loading_bar", 640.f, 100.f);
  auto fill = bar_go->AddComponent<ui::Sprite>();
  fill->SetDimensions(800, 20);
  fill->type(ui::SpriteType::Filled);
  auto bar = bar_go->AddComponent<ui::ProgressBar>();
  bar->foregroundWidget = fill;
  // Set after the foreground is assigned, so that the fill has a widget to act on and the bar
  // starts empty.
  bar->value(0.f);
  auto loading = screen->AddComponent<Loading>();
  loading->s = bar;
  loading->tips = Ref<engine::Transform>(&tips->transform());
  // The online client and the world bridge live from the first load on (they keep themselves
  // across scene loads; later copies give way to them).
  if (!ClientApp::instance) BuildOnlineClient(ClientSettings());
}

void BuildMainMenu() {
  // RegisterMenuScenes makes this registration too; repeating it here means the templates exist
  // however this builder is reached.
  RegisterShipShowTemplates();
  Services();
  auto root = UiRoot();
  // Everything builds shown; the menu's start sequence closes what its first state does not show.
  auto menu = root->AddComponent<MainButton>();
  auto fingers = root->AddComponent<FingerListenner>();
  // UiRoot returns just the root, so its camera is found again by name. The finger listener needs
  // it to relate touches to the interface.
  fingers->uiCamera = root->transform().Find("UICamera")->gameObject().GetComponent<engine::Camera>();
  menu->arrow = engine::Color(1.f, 0.8f, 0.2f, 1.f);
  menu->button = ShipButtonTemplate(*root);
  BuildMainPage(*root, *menu);
  BuildShop(*root, *menu);
  BuildUpgrade(*root, *menu);
  BuildMissions(*root, *menu);
  BuildPopups(*root, *menu);
  BuildOffers(*root, *menu);
  BuildOnlinePages(*root, *menu);
  menu->resource = BuildTitleBar(*root);
  menu->pop_text = BuildPopText(*root);
  auto spinner = Picture(*root, "juhua", "juhua", 640.f, 360.f, 80, 80);
  spinner->gameObject().AddComponent<NGUIJuhua>();
  menu->juhua = Ref<GameObject>(&spinner->gameObject());
  auto cover = Page(*root, "loading_panel", kCoverDepth);
  // The cover's collider spans the full 1280 by 720 screen, and its panel has the highest depth.
  // While it shows, it takes the touches meant for the pages underneath.
  Touchable(*cover, "loading_cover", 640.f, 360.f, 1280, 720);
  menu->loading_panel = cover;
  BuildTapView(*root, *fingers);
  BuildHangar(*menu, *fingers);
}

// A reduced menu with three buttons and the quit dialog, driven by the same MainButton. Only
// quit_panel is set here, so MainButton code that also runs in this scene has to allow for unset
// pages, ship lists and title bar.
void BuildLowMenu() {
  Services();
  auto root = UiRoot();
  auto menu = root->AddComponent<MainButton>();
  Clickable(*root, "low_battle_button", 640.f, 300.f, 220, 90);
  Clickable(*root, "low_more_button", 640.f, 160.f, 220, 70);
  Clickable(*root, "low_back_button", 1200.f, 660.f, 80, 60);
  auto quit = Page(*root, "quit_panel", kPopupDepth);
  Text(*quit, "quit_question", "Leave the fleet?", 640.f, 420.f);
  Clickable(*quit, "quit_yes", 520.f, 300.f, 160, 70);
  Clickable(*quit, "quit_close", 760.f, 300.f, 160, 70);
  quit->AddComponent<ExitPanel>();
  menu->quit_panel = quit;
}

// Stores a copy of the settings. Call it before the loading scene is built, because that is where
// they are handed over, and only when no client exists yet; later calls do not rebuild a client
// that is already running.
void SetClientSettings(const net::AppSettings& settings) { ClientSettings() = settings; }

// Ties each scene name to its builder; the builder itself runs when the scene is loaded. The names
// are the keys by which scenes are asked for, so "test", which is the full main menu, cannot be
// renamed here alone.
void RegisterMenuScenes() {
  RegisterShipShowTemplates();
  engine::Engine::RegisterScene("Loading", BuildLoadingScene);
  engine::Engine::RegisterScene("test", BuildMainMenu);
  engine::Engine::RegisterScene("low_main", BuildLowMenu);
}

}  // namespace assets
