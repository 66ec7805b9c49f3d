/*
 * Tests the keyboard alone, then the validation rules as a table, then a whole field with its
 * label. The field tests act as the host by typing into the current keyboard, and call Step so
 * that the field's Update picks the typing up. Selection and default text show at once, without a
 * Step.
 */
#include "ui/input.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"
#include "ui/event_system.h"
#include "ui/keyboard.h"
#include "ui/label.h"

namespace {

using engine::GameObject;
using engine::Ref;
using naval::testing::EngineFixture;

class KeyboardTest : public EngineFixture {};

TEST_F(KeyboardTest, HostTypesIntoTheOpenKeyboard) {
  EXPECT_FALSE(ui::Keyboard::visible());
  auto kb = ui::Keyboard::Open("PlayerName", ui::KeyboardType::NamePhonePad);
  EXPECT_TRUE(ui::Keyboard::Current() == kb);
  EXPECT_EQ(kb->type(), ui::KeyboardType::NamePhonePad);
  ui::Keyboard::Current()->Type("!é");
  kb->Backspace();  // removes the whole two-byte letter
  EXPECT_EQ(kb->text(), "PlayerName!");
  kb->Done();
  EXPECT_TRUE(kb->done());
  EXPECT_FALSE(kb->wasCanceled());
  EXPECT_FALSE(kb->active());
  EXPECT_FALSE(ui::Keyboard::visible());
  kb->Type("late");  // ignored once closed
  EXPECT_EQ(kb->text(), "PlayerName!");
}

TEST_F(KeyboardTest, OpeningAnotherClosesTheFirst) {
  auto first = ui::Keyboard::Open("a");
  auto second = ui::Keyboard::Open("b");
  EXPECT_FALSE(first->active());
  // A replaced keyboard is inactive but not done, which is how its owner tells being replaced from
  // being submitted.
  EXPECT_FALSE(first->done());
  EXPECT_TRUE(ui::Keyboard::Current() == second);
  second->Cancel();
  EXPECT_TRUE(second->done());
  EXPECT_TRUE(second->wasCanceled());
  // Enter closes a single-line keyboard as done.
  auto third = ui::Keyboard::Open("");
  // The newline acts as the done key, and the characters after it are dropped.
  third->Type("ok\nmore");
  EXPECT_TRUE(third->done());
  EXPECT_EQ(third->text(), "ok");
}

// One row of the rule table: the text typed under a rule and limit, and what must remain of it. A
// limit of 0 means none.
struct ValidationCase {
  ui::InputValidation validation;
  int limit;
  const char* typed;
  const char* kept;
};

class ValidationTest : public EngineFixture, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationTest, KeepsWhatTheRulesAllow) {
  auto input = GameObject::Create("field")->AddComponent<ui::Input>();
  input->validation = GetParam().validation;
  input->characterLimit = GetParam().limit;
  EXPECT_EQ(input->Validate(GetParam().typed), GetParam().kept);
}

// In "-12-3a4" the second minus is refused because it is not at position 0, and the letter because
// it is no digit. In "1.2.3-" the second point is refused because one is already kept. In the
// name, both leading spaces and the second inner space go, and the case of each letter follows its
// place in the word.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidationTest,
    ::testing::Values(ValidationCase{ui::InputValidation::None, 0, "any thing!", "any thing!"},
                      ValidationCase{ui::InputValidation::None, 3, "h\xc3\xa9llo", "h\xc3\xa9l"},  // limit counts letters
                      ValidationCase{ui::InputValidation::Integer, 0, "-12-3a4", "-1234"},
                      ValidationCase{ui::InputValidation::Float, 0, "1.2.3-", "1.23"},
                      ValidationCase{ui::InputValidation::Alphanumeric, 0, "a_b c9!", "abc9"},
                      ValidationCase{ui::InputValidation::Username, 0, "Big_Ben 7", "big_ben7"},
                      ValidationCase{ui::InputValidation::Name, 0, "  jOHN  smith", "John Smith"}));

class InputTest : public EngineFixture {
 protected:
  // The input's label reference stays unset, so the field has to find the label on its own object.
  void SetUp() override {
    EngineFixture::SetUp();
    go_ = GameObject::Create("name_input");
    label_ = go_->AddComponent<ui::Label>();
    input_ = go_->AddComponent<ui::Input>();
    input_->defaultText("PlayerName");
  }
  Ref<GameObject> go_;
  Ref<ui::Label> label_;
  Ref<ui::Input> input_;
};

TEST_F(InputTest, SelectingOpensTheKeyboardWithTheValue) {
  input_->value("Ann");
  input_->isSelected(true);
  EXPECT_TRUE(ui::EventSystem::Get().selectedObject() == go_);
  auto kb = ui::Keyboard::Current();
  ASSERT_TRUE(kb);
  EXPECT_EQ(kb->text(), "Ann");
  EXPECT_TRUE(input_->keyboard() == kb);
  int changes = 0;
  // Added after the value and the selection are set, so the count covers typing alone.
  input_->onChange += [&] { ++changes; };
  kb->Type("ie");
  Step();
  EXPECT_EQ(input_->value(), "Annie");
  EXPECT_EQ(label_->text(), "Annie");
  // This frame brings the same text again, which value() must accept without raising onChange.
  Step();
  EXPECT_EQ(changes, 1);  // no change without typing
}

TEST_F(InputTest, CancelPutsTheValueBack) {
  input_->value("Ann");
  input_->isSelected(true);
  ui::Keyboard::Current()->Type("xyz");
  // The typed text must reach the value before the cancel; otherwise there would be nothing to put
  // back.
  Step();
  EXPECT_EQ(input_->value(), "Annxyz");
  int submitted = 0;
  input_->onSubmit += [&] { ++submitted; };
  ui::Keyboard::Current()->Cancel();
  Step();
  EXPECT_EQ(input_->value(), "Ann");
  EXPECT_EQ(submitted, 0);
  EXPECT_FALSE(input_->isSelected());
}

TEST_F(InputTest, EmptyUnselectedFieldShowsTheDefaultText) {
  EXPECT_EQ(label_->text(), "PlayerName");
  input_->isSelected(true);
  EXPECT_EQ(label_->text(), "");
  input_->isSelected(false);
  EXPECT_EQ(label_->text(), "PlayerName");
  EXPECT_FALSE(ui::Keyboard::visible());
}

TEST_F(InputTest, CustomValidatorSeesTheTextSoFar) {
  input_->onValidate = [](const std::string& text, int pos, char32_t ch) -> char32_t {
    // Refusing the 'x' leaves the kept text empty, so 'a' is also offered at position 0. 'c' and
    // 'd' then see two or more kept characters and turn into '*'.
    if (pos == 0 && ch == 'x') return 0;
    return text.size() >= 2 ? U'*' : ch;
  };
  input_->value("xabcd");
  EXPECT_EQ(input_->value(), "ab**");
}

TEST_F(InputTest, AnotherKeyboardTakesTheFocusAway) {
  input_->isSelected(true);
  // Opening this one makes the field's keyboard inactive; the field notices in its next Update.
  ui::Keyboard::Open("elsewhere");
  Step();
  EXPECT_FALSE(input_->isSelected());
}

}  // namespace
