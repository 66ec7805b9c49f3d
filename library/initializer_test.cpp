/*
 * Exercises the initializer on one struct whose fields cover the marker kinds and their failure
 * cases. The fixture makes two named objects with audio sources and a bare host. The first test
 * fills fields singly to see the result that a full walk discards, the second checks stored
 * preferences against defaults, and the third runs the full walk twice on the same struct.
 * Starting values such as -1 and "old" show whether a field was written at all.
 */
#include "library/initializer.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using namespace Zb::Initializers;
using namespace Zb::Initializers::Attributes;

// The numbers start at values that no marker supplies, so an untouched field can be told from one
// that received its default.
struct Hud {
  Ref<GameObject> title;
  Ref<GameObject> kept;
  Ref<GameObject> missing;
  Ref<GameObject> unnamed;
  Ref<engine::Camera> lens;          // Class marker and a preference marker
  Ref<engine::AudioSource> voice;    // the source held by `title`
  Ref<engine::AudioSource> horn;     // the object found by name
  Ref<engine::AudioSource> mute;     // Field marker naming a field without an object
  std::int32_t level = -1;
  float volume = -1.f;
  std::string nick;
  std::optional<std::string> motto = "old";
  std::int32_t wrong = -1;
  std::int32_t score = -1;  // a scene-object marker that cannot hold, then a preference
  std::int32_t plain = 7;
};

// Registration order matters: title comes before voice, whose marker reads the object held by
// title, so a single walk can fill both. The marker on mute names level, an integer field, so it
// yields no object. The default of wrong is the text "3" under an Integer marker, which makes its
// cast fail.
void Describe(sys::TypeBuilder<Hud>& b) {
  using sys::Attr;
  b.Field("title", &Hud::title, Attr<GameObjectInitAttribute>("Title"))
      .Field("kept", &Hud::kept, Attr<GameObjectInitAttribute>("Title"))
      .PrivateField("missing", &Hud::missing, Attr<GameObjectInitAttribute>("Nowhere"))
      .Field("unnamed", &Hud::unnamed, Attr<GameObjectInitAttribute>(""))
      .Field("lens", &Hud::lens, ComponentInit<engine::Camera>("", ComponentType::Class),
             Attr<PrefInitAttribute>("lens", PrefType::String, std::any()))
      .Field("voice", &Hud::voice, ComponentInit<engine::AudioSource>("title", ComponentType::Field))
      .Field("horn", &Hud::horn, ComponentInit<engine::AudioSource>("Speaker", ComponentType::Find))
      .Field("mute", &Hud::mute, ComponentInit<engine::AudioSource>("level", ComponentType::Field))
      .Field("level", &Hud::level, Attr<PrefInitAttribute>("level", PrefType::Integer, std::any(std::int32_t{3})))
      .Field("volume", &Hud::volume, Attr<PrefInitAttribute>("volume", PrefType::Float, std::any(0.5f)))
      .Field("nick", &Hud::nick, Attr<PrefInitAttribute>("nick", PrefType::String, std::any(std::string("captain"))))
      .Field("motto", &Hud::motto, Attr<PrefInitAttribute>("motto", PrefType::String, std::any()))
      .Field("wrong", &Hud::wrong, Attr<PrefInitAttribute>("wrong", PrefType::Integer, std::any(std::string("3"))))
      .Field("score", &Hud::score, Attr<GameObjectInitAttribute>("Title"),
             Attr<PrefInitAttribute>("score", PrefType::Integer, std::any(std::int32_t{9})))
      .Field("plain", &Hud::plain);
}

class InitializerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    title_ = GameObject::Create("Title");
    title_->AddComponent<engine::AudioSource>()->playOnAwake(false);
    speaker_ = GameObject::Create("Speaker");
    speaker_->AddComponent<engine::AudioSource>()->playOnAwake(false);
    // The host starts with no components added, so a test that wants the Class marker of lens to
    // find a camera must add one itself.
    host_ = GameObject::Create("host");
  }
  // Calls the single-field Init directly, since Initialize returns nothing. AllInstance lets the
  // lookup reach the private field missing too. The name must be a registered one, because the
  // pointer is dereferenced unchecked.
  bool InitField(Hud& hud, const std::string& name) {
    const sys::FieldInfo* f = sys::TypeOf<Hud>().GetField(name, sys::AllInstance);
    return Initializer::Instance().Init(sys::ObjectRef::Of(hud), host_, *f);
  }
  Ref<GameObject> title_, speaker_, host_;
};

TEST_F(InitializerTest, EachFieldIsFilledByTheFirstMarkerThatTakesIt) {
  Hud hud;
  auto other = GameObject::Create("other");
  hud.kept = other;
  struct Case {
    const char* field;
    bool result;
  };
  // The cases share one Hud and run in this order, so title is already filled when voice reads it.
  // A true for missing and lens means only that a marker took the field, although neither receives
  // anything.
  const Case cases[] = {{"title", true},  {"kept", true},   {"missing", true}, {"unnamed", false}, {"lens", true},
                        {"voice", true},  {"horn", true},   {"mute", false},   {"level", true},    {"volume", true},
                        {"nick", true},   {"motto", true},  {"wrong", false},  {"score", true},    {"plain", false}};
  for (const Case& c : cases) EXPECT_EQ(InitField(hud, c.field), c.result) << c.field;
  EXPECT_EQ(hud.title, title_);
  EXPECT_EQ(hud.kept, other);  // already set: kept
  // No object is called "Nowhere" yet, so the search stored an empty reference.
  EXPECT_FALSE(hud.missing);
  EXPECT_FALSE(hud.lens);      // the host has no camera: unchanged, and the preference was not tried
  EXPECT_EQ(hud.voice, title_->GetComponent<engine::AudioSource>());
  EXPECT_EQ(hud.horn, speaker_->GetComponent<engine::AudioSource>());
  EXPECT_FALSE(hud.mute);
  // Nothing is stored under these keys in this test, so level, volume and nick show their
  // defaults.
  EXPECT_EQ(hud.level, 3);
  EXPECT_EQ(hud.volume, 0.5f);
  EXPECT_EQ(hud.nick, "captain");
  EXPECT_EQ(hud.motto, std::nullopt);  // a none default stores none
  EXPECT_EQ(hud.wrong, -1);
  // The scene-object marker throws on the integer field and returns false, there is no component
  // marker, and the preference then supplies its default 9. The log check below expects exactly
  // one entry for that failed cast.
  EXPECT_EQ(hud.score, 9);
  EXPECT_EQ(hud.plain, 7);
  EXPECT_EQ(log_.Count("GameObjectInitializer: field score"), 1u);
}

// The stored 12, 0.25 and "ahab" replace the defaults 3, 0.5 and "captain". For motto the text
// lookup does not see the stored integer 5, so the empty default overwrites the initial "old".
TEST_F(InitializerTest, StoredPreferencesWinOverDefaultsOfTheirOwnKindOnly) {
  engine::PlayerPrefs::SetInt("level", 12);
  engine::PlayerPrefs::SetFloat("volume", 0.25f);
  engine::PlayerPrefs::SetString("nick", "ahab");
  engine::PlayerPrefs::SetInt("motto", 5);  // another kind: the default applies
  Hud hud;
  Initializer::Initialize(&hud, host_);
  EXPECT_EQ(hud.level, 12);
  EXPECT_EQ(hud.volume, 0.25f);
  EXPECT_EQ(hud.nick, "ahab");
  EXPECT_EQ(hud.motto, std::nullopt);
}

TEST_F(InitializerTest, InitializeWalksEveryFieldAndCanRunAgain) {
  // With a camera on the host the Class marker of lens now has something to find, unlike in the
  // first test.
  host_->AddComponent<engine::Camera>();
  Hud hud;
  Initializer::Initialize(&hud, host_);
  EXPECT_EQ(hud.title, title_);
  EXPECT_EQ(hud.lens, host_->GetComponent<engine::Camera>());
  EXPECT_EQ(hud.horn, speaker_->GetComponent<engine::AudioSource>());
  // Created between the two walks: missing is still empty after the first, so the second searches
  // again and finds this object, while title, already set, is not searched again.
  auto renamed = GameObject::Create("Nowhere");
  Initializer::Initialize(&hud, host_);
  EXPECT_EQ(hud.missing, renamed);
  EXPECT_EQ(hud.title, title_);
  // A null object is skipped without an error; the type has to be spelled out because nullptr
  // gives nothing to deduce it from.
  Initializer::Initialize<Hud>(nullptr, host_);
  // The combined initializer reports no marker of its own even for a marked field, as the lookup
  // belongs to its three members.
  EXPECT_EQ(Initializer::Instance().GetAttribute(*sys::TypeOf<Hud>().GetField("title")), nullptr);
  EXPECT_EQ(&Initializer::Instance(), &Initializer::Instance());
}

}  // namespace
