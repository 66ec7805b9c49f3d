/*
 * Checks the widget base class through sprites, labels and textures, each test building a small
 * object tree and reading the results back. The first tests cover alpha, visibility, corners and
 * size; the later ones cover label markup and resizing, sprite fill, sizes taken from pictures,
 * and cloning. Cases that differ only in their numbers run as parameterized suites with a small
 * struct for input and expected output. Refused values are checked twice, by the value that was
 * kept and by the fixture's log.
 */
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/texture.h"
#include "tests/support/engine_fixture.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/texture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using naval::testing::EngineFixture;

class WidgetTest : public EngineFixture {};

TEST_F(WidgetTest, FinalAlphaMultipliesWidgetsAndPanelsUpTheTree) {
  auto top = GameObject::Create("top");
  auto panel = top->AddComponent<ui::Panel>();
  auto mid = GameObject::Create("mid", &top->transform());
  auto frame = mid->AddComponent<ui::Sprite>();
  auto plain = GameObject::Create("plain", &mid->transform());  // no widget: passes alpha through
  auto leaf = GameObject::Create("leaf", &plain->transform());
  auto label = leaf->AddComponent<ui::Label>();

  panel->alpha(0.5f);
  frame->alpha(0.4f);
  label->alpha(0.5f);
  EXPECT_FLOAT_EQ(label->alpha(), 0.5f);
  // The product is 0.1: the panel's 0.5, the frame's 0.4 and the label's own 0.5, with the plain
  // object between them adding no factor.
  EXPECT_FLOAT_EQ(label->finalAlpha(), 0.5f * 0.4f * 0.5f);
  EXPECT_FLOAT_EQ(frame->finalAlpha(), 0.5f * 0.4f);
  EXPECT_FLOAT_EQ(panel->finalAlpha(), 0.5f);
  // The function also works for an object without a widget, which takes 0.4 from mid and 0.5 from
  // top.
  EXPECT_FLOAT_EQ(ui::EffectiveAlpha(*plain), 0.5f * 0.4f);

  // A change anywhere above is seen at once.
  panel->alpha(0.f);
  EXPECT_FLOAT_EQ(label->finalAlpha(), 0.f);
  // The label's own alpha is still 0.5; the zero on the panel alone hides it.
  EXPECT_FALSE(label->isVisible());
}

TEST_F(WidgetTest, AlphaIsClampedAndNaNIsRefused) {
  auto go = GameObject::Create("w");
  auto w = go->AddComponent<ui::Sprite>();
  w->alpha(1.5f);
  EXPECT_FLOAT_EQ(w->alpha(), 1.f);
  w->alpha(-2.f);
  EXPECT_FLOAT_EQ(w->alpha(), 0.f);
  w->alpha(0.3f);
  w->alpha(std::nanf(""));
  // The NaN was dropped before the clamp, so the last good value stays.
  EXPECT_FLOAT_EQ(w->alpha(), 0.3f);
  EXPECT_TRUE(log_.Contains("set to NaN"));
}

TEST_F(WidgetTest, VisibilityNeedsActiveEnabledOpaqueAndUnclipped) {
  auto top = GameObject::Create("top");
  auto panel = top->AddComponent<ui::Panel>();
  auto go = GameObject::Create("w", &top->transform());
  auto w = go->AddComponent<ui::Sprite>();
  w->SetDimensions(20, 20);
  go->transform().localPosition(Vector3(100.f, 100.f, 0.f));
  EXPECT_TRUE(w->isVisible());

  // The limit itself counts as invisible, because isVisible refuses any final alpha up to and
  // including 0.001; 0.002 is just above it.
  w->alpha(0.001f);
  EXPECT_FALSE(w->isVisible());
  w->alpha(0.002f);
  EXPECT_TRUE(w->isVisible());

  w->enabled(false);
  EXPECT_FALSE(w->isVisible());
  w->enabled(true);

  // Only the parent is switched off, which shows that the state of the whole hierarchy counts and
  // not just the widget's own object.
  top->SetActive(false);
  EXPECT_FALSE(w->isVisible());
  top->SetActive(true);

  // Clip region 50 x 50 around the panel's origin: the widget at (100, 100) lies outside.
  panel->clipping(ui::Clipping::SoftClip);
  // The region reaches from -25 to 25 on both axes, while the 20 x 20 widget covers 90 to 110.
  panel->baseClipRegion(engine::Vector4(0.f, 0.f, 50.f, 50.f));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(panel->IsVisible(Vector3(100.f, 100.f, 0.f)));
  // Scrolling the offset over it brings it into view.
  panel->clipOffset(engine::Vector2(100.f, 100.f));
  // The region now reaches from 75 to 125 on both axes and holds the widget's 90 to 110.
  EXPECT_TRUE(w->isVisible());
}

struct PivotCase {
  ui::Pivot pivot;
  float x0, y0, x1, y1;  // world rectangle of a 40 x 20 widget at (100, 50)
};

class PivotTest : public EngineFixture, public ::testing::WithParamInterface<PivotCase> {};

TEST_P(PivotTest, CornersSitAroundThePivot) {
  const PivotCase c = GetParam();
  auto go = GameObject::Create("w");
  go->transform().localPosition(Vector3(100.f, 50.f, 0.f));
  auto w = go->AddComponent<ui::Sprite>();
  w->SetDimensions(40, 20);
  w->pivot(c.pivot);
  // The object has no parent and no scale, so the world corners are the local ones moved by (100,
  // 50).
  const ui::Corners k = w->worldCorners();
  EXPECT_EQ(k[0], Vector3(c.x0, c.y0, 0.f));  // bottom-left
  EXPECT_EQ(k[1], Vector3(c.x0, c.y1, 0.f));  // top-left
  EXPECT_EQ(k[2], Vector3(c.x1, c.y1, 0.f));  // top-right
  EXPECT_EQ(k[3], Vector3(c.x1, c.y0, 0.f));  // bottom-right
}

// Each rectangle follows from the pivot fractions. For Top, (0.5, 1), the left edge is 100 - 0.5 *
// 40 = 80 and the lower edge is 50 - 1 * 20 = 30.
INSTANTIATE_TEST_SUITE_P(
    AllPivots, PivotTest,
    ::testing::Values(PivotCase{ui::Pivot::BottomLeft, 100, 50, 140, 70}, PivotCase{ui::Pivot::Center, 80, 40, 120, 60},
                      PivotCase{ui::Pivot::TopRight, 60, 30, 100, 50}, PivotCase{ui::Pivot::Left, 100, 40, 140, 60},
                      PivotCase{ui::Pivot::Top, 80, 30, 120, 50}, PivotCase{ui::Pivot::BottomRight, 60, 50, 100, 70}));

TEST_F(WidgetTest, WorldCornersFollowScaleAndParents) {
  auto top = GameObject::Create("top");
  top->transform().localPosition(Vector3(200.f, 100.f, 0.f));
  top->transform().localScale(Vector3(2.f, 2.f, 1.f));
  auto go = GameObject::Create("w", &top->transform());
  go->transform().localPosition(Vector3(10.f, 0.f, 0.f));
  auto w = go->AddComponent<ui::Sprite>();
  w->SetDimensions(10, 10);
  // The parent's scale acts on the child's offset as well as on its size: the centre lies at 200 +
  // 10 * 2 = 220, and the half size of 5 becomes 10, so the left edge is 210 and the lower edge
  // 100 - 10 = 90.
  const engine::Rect r = w->screenRect();
  EXPECT_FLOAT_EQ(r.x, 210.f);
  EXPECT_FLOAT_EQ(r.y, 90.f);
  EXPECT_FLOAT_EQ(r.width, 20.f);
  EXPECT_FLOAT_EQ(r.height, 20.f);
}

TEST_F(WidgetTest, SizeIsNeverNegativeAndChangesAreCounted) {
  auto w = GameObject::Create("w")->AddComponent<ui::Sprite>();
  const int before = w->changeCount();
  // The default width of 100 drops to 0, which is one counted change.
  w->width(-5);
  EXPECT_EQ(w->width(), 0);
  w->width(0);  // no change, no count
  EXPECT_EQ(w->changeCount(), before + 1);
}

struct MarkupCase {
  const char* raw;
  const char* stripped;
};

// Needs no engine fixture, since the cases call a free function on plain strings.
class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, StripsOnlyMarkup) { EXPECT_EQ(ui::StripMarkup(GetParam().raw), GetParam().stripped); }

// Colour tags of six or eight hex digits are removed, as are the closing tag and the style tags.
// Five digits, letters that are not hex, an unknown tag and a lone bracket must all survive as
// typed, so that ordinary text in brackets is not eaten.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkupTest,
    ::testing::Values(MarkupCase{"killed by [ff0000]Bob[-]", "killed by Bob"},
                      MarkupCase{"[D2691E]Ann        [-]killed[00F5FF]        Bob[-]", "Ann        killed        Bob"},
                      MarkupCase{"[ff000080]half[-]", "half"}, MarkupCase{"[b]bold[/b] [sup]2[/sup]", "bold 2"},
                      MarkupCase{"[12345]five digits", "[12345]five digits"}, MarkupCase{"[gggggg]", "[gggggg]"},
                      MarkupCase{"price [x] and [", "price [x] and ["}, MarkupCase{"", ""}));

TEST_F(WidgetTest, LabelKeepsRawTextAndShowsItStripped) {
  auto label = GameObject::Create("txt")->AddComponent<ui::Label>();
  label->text("killed by [ff0000]Bob[-]");
  EXPECT_EQ(label->text(), "killed by [ff0000]Bob[-]");
  EXPECT_EQ(label->StrippedText(), "killed by Bob");
  label->supportEncoding(false);
  // With encoding switched off the brackets are ordinary text, so nothing is stripped.
  EXPECT_EQ(label->StrippedText(), "killed by [ff0000]Bob[-]");
  // The colour is written as upper-case hex, and alpha is left out.
  EXPECT_EQ(ui::EncodeColor(engine::Color(1.f, 0.f, 0.f)), "FF0000");
}

TEST_F(WidgetTest, ResizingLabelFollowsItsStrippedText) {
  auto label = GameObject::Create("txt")->AddComponent<ui::Label>();
  label->fontSize(20);
  label->overflowMethod(ui::Overflow::ResizeFreely);
  label->text("[ff0000]abcd[-]\nab");
  // The tags take no width: only the four letters of the longer line are measured.
  EXPECT_EQ(label->width(), 40);  // 4 glyphs of 10
  EXPECT_EQ(label->height(), 40);  // 2 lines of 20
  label->maxLineCount(1);
  label->text("x\ny\nz");
  EXPECT_EQ(label->lineCount(), 1);
  // The text has three lines, but the limit of one line also limits the height.
  EXPECT_EQ(label->height(), 20);
  // Other overflow kinds keep the size they have.
  label->overflowMethod(ui::Overflow::ClampContent);
  label->text("a much longer line of text");
  // The width is still that of the single glyph "x" measured before the overflow kind changed.
  EXPECT_EQ(label->width(), 10);
}

struct FillCase {
  float set;
  float read;
};

class FillTest : public EngineFixture, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, FillAmountIsClamped) {
  auto s = GameObject::Create("bar")->AddComponent<ui::Sprite>();
  s->fillAmount(GetParam().set);
  EXPECT_FLOAT_EQ(s->fillAmount(), GetParam().read);
}

// Infinity is clamped to 1 like any value that is too large; only NaN is refused, which has its
// own test.
INSTANTIATE_TEST_SUITE_P(Amounts, FillTest,
                         ::testing::Values(FillCase{0.25f, 0.25f}, FillCase{-0.5f, 0.f}, FillCase{1.5f, 1.f},
                                           FillCase{0.f, 0.f}, FillCase{1.f, 1.f},
                                           FillCase{std::numeric_limits<float>::infinity(), 1.f}));

TEST_F(WidgetTest, NaNFillIsRefusedAndLogged) {
  auto s = GameObject::Create("bar")->AddComponent<ui::Sprite>();
  s->fillAmount(0.6f);
  s->fillAmount(std::nanf(""));
  // The refused value leaves the earlier 0.6 in place.
  EXPECT_FLOAT_EQ(s->fillAmount(), 0.6f);
  EXPECT_TRUE(log_.Contains("fill amount of 'bar'"));
}

TEST_F(WidgetTest, SpriteTakesItsSizeFromTheAtlas) {
  auto atlas_go = GameObject::Create("BattleAtlas");
  auto atlas = atlas_go->AddComponent<ui::Atlas>();
  atlas->AddSprite("tubiao_quzhu", 32, 24);
  auto s = GameObject::Create("icon")->AddComponent<ui::Sprite>();
  s->atlas(atlas);
  s->spriteName("tubiao_quzhu");
  EXPECT_TRUE(s->isValid());
  EXPECT_EQ(s->atlasName(), "BattleAtlas");
  s->MakePixelPerfect();
  EXPECT_EQ(s->width(), 32);
  EXPECT_EQ(s->height(), 24);
  s->spriteName("missing");
  // The atlas has no sprite of this name, so the widget is invalid although its atlas is still
  // set.
  EXPECT_FALSE(s->isValid());
  s->MakePixelPerfect();  // unknown sprite: size kept
  EXPECT_EQ(s->width(), 32);
}

TEST_F(WidgetTest, TextureWidgetTakesTheTextureSize) {
  auto t = GameObject::Create("pic")->AddComponent<ui::Texture>();
  t->textureName("flag0");
  EXPECT_EQ(t->textureName(), "flag0");
  auto tex = std::make_shared<engine::Texture2D>(64, 32);
  tex->name("render");
  t->mainTexture(tex);
  t->uvRect(engine::Rect(0.f, 0.f, 0.5f, 1.f));
  t->MakePixelPerfect();
  // The name now comes from the texture object, which replaces the earlier "flag0".
  EXPECT_EQ(t->textureName(), "render");
  // The uv rectangle shows half of the texture's width, so 64 * 0.5 = 32, and its full height of
  // 32.
  EXPECT_EQ(t->width(), 32);
  EXPECT_EQ(t->height(), 32);
}

TEST_F(WidgetTest, ClonesKeepTheirDataAndStartWithoutSubscriptions) {
  auto go = GameObject::Create("btn");
  auto label_go = GameObject::Create("label", &go->transform());
  auto label = label_go->AddComponent<ui::Label>();
  label->text("[00ff00]OK[-]");
  auto toggle = go->AddComponent<ui::Toggle>();
  // This reference points inside the tree to be cloned, so the copy has to be pointed at its own
  // label.
  toggle->activeSprite = label;
  int calls = 0;
  toggle->onChange += [&](bool) { ++calls; };

  auto copy = engine::Instantiate(*go);
  auto copy_toggle = copy->GetComponent<ui::Toggle>();
  auto copy_label = copy->GetComponentInChildren<ui::Label>();
  EXPECT_EQ(copy_label->text(), "[00ff00]OK[-]");
  EXPECT_TRUE(copy_toggle->activeSprite == copy_label);  // points into the copy
  EXPECT_TRUE(copy_toggle->onChange.empty());
  // The copy is switched first: had it taken over the handler, the counter would already be 1
  // here.
  copy_toggle->value(true);
  EXPECT_EQ(calls, 0);
  toggle->value(true);
  EXPECT_EQ(calls, 1);
}

}  // namespace
