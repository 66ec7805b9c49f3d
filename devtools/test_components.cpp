/*
 * Runs small developer checks whose results go to the debug log or to public fields, and moves a
 * camera each frame. CrFSMTest::Start and InterruptC share one state machine held in a
 * function-local static: the first starts its main loop and queues changes, the second cuts in
 * later, so the timing of these coroutines decides the log order. JsonTest and ReflectionTest do
 * their work in one pass inside Start. The camera carries its velocity from frame to frame and
 * damps it each time.
 */
#include "devtools/test_components.h"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "core/dev.h"
#include "core/profiler.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/gui_texture.h"
#include "engine/input.h"
#include "engine/reset.h"
#include "engine/text_asset.h"
#include "engine/time.h"
#include "library/res_manager.h"
#include "library/storage/binary_formatter.h"
#include "library/storage/json_parser.h"
#include "library/storage/reflection_caches.h"

// ---- CrFSMTest

const char* CrFSMTest::Name(FSMTestEnum e) {
  switch (e) {
    case FSMTestEnum::State1: return "State1";
    case FSMTestEnum::State2: return "State2";
    case FSMTestEnum::State3: return "State3";
  }
  return "?";
}

void CrFSMTest::FSMTestTarget::Method1() { Dev::Log::D("Method1"); }
void CrFSMTest::FSMTestTarget::Method2() { Dev::Log::D("Method2"); }
void CrFSMTest::FSMTestTarget::Method3() { Dev::Log::D("Method3"); }

CrFSMTest::FSMMachineTest& CrFSMTest::FSMMachineTest::Instance() {
  static std::unique_ptr<FSMMachineTest> instance;
  // The resetter is built once, on the first call. After it has run, instance is null and the next
  // call builds a new machine, so a reference must not be kept across a reset.
  static const engine::StaticResetter reset("CrFSMTest.FSMMachineTest.sInstance", [] { instance.reset(); });
  if (!instance) instance = std::make_unique<FSMMachineTest>();
  return *instance;
}

// Runs from the constructor, where the virtual call resolves to this class's version. The target
// has to exist before the states, since each is handed the shared pointer when made. The machine
// begins in State1 without entering it, so the first phase logged is Exit:State1.
void CrFSMTest::FSMMachineTest::Init() {
  CrFSMMachine::Init();
  target = std::make_shared<FSMTestTarget>();
  AddState(std::make_shared<FSMTestState1>(target, FSMTestEnum::State1, this));
  AddState(std::make_shared<FSMTestState2>(target, FSMTestEnum::State2, this));
  AddState(std::make_shared<FSMTestState3>(target, FSMTestEnum::State3, this));
  currentState = states.front();
}

// One body serves all four phases and spends about two seconds in its waits. The label is taken by
// value because the coroutine's frame outlives the call; a reference could dangle after the first
// suspension. Entering State2 logs Enter:State2:1, then :2, then :3.
engine::Coroutine CrFSMTest::FSMTestState::Phase(std::string label) {
  const std::string head = label + Name(enumValue);
  Dev::Log::D(head + ":1");
  co_yield engine::WaitForSeconds{1.f};
  Dev::Log::D(head + ":2");
  co_yield engine::WaitForSeconds{1.f};
  Dev::Log::D(head + ":3");
}

void CrFSMTest::Start() {
  auto& machine = FSMMachineTest::Instance();
  StartCoroutine(machine.MainLoop(), "MainLoop");
  machine.ChangeState(std::vector<FSMTestEnum>{FSMTestEnum::State2, FSMTestEnum::State3, FSMTestEnum::State1,
                                              FSMTestEnum::State2, FSMTestEnum::State3, FSMTestEnum::State1});
  StartCoroutine(InterruptC(), "InterruptC");
}

engine::Coroutine CrFSMTest::InterruptC() {
  // Leaving State1 takes two one-second waits, so 2.1 s falls just after State2 has begun to
  // enter.
  co_yield engine::WaitForSeconds{2.1f};
  FSMMachineTest::Instance().InterruptState(FSMTestEnum::State3, {});
  co_yield engine::WaitForSeconds{15.f};
  Dev::Log::D(std::string("FSMMachineTest CanChange:") + (FSMMachineTest::Instance().CanChange() ? "True" : "False"));
}

// ---- JsonTest

void Describe(sys::TypeBuilder<JsonTest::Person>& b) {
  using P = JsonTest::Person;
  b.Name("JsonTest+Person")
      .Attributes(sys::Attr<sys::SerializableAttribute>())
      .Property("Name", [](const P& p) { return p.Name(); }, [](P& p, std::string v) { p.Name(std::move(v)); })
      .Property("Age", [](const P& p) { return p.Age(); }, [](P& p, int v) { p.Age(v); })
      .Property("Birthday", [](const P& p) { return p.Birthday(); }, [](P& p, sys::DateTime v) { p.Birthday(v); });
}

std::string JsonTest::Person::ToString() const { return "JsonTest+Person"; }

void JsonTest::Start() {
  auto person = std::make_shared<Person>();
  person->Name("William Shakespeare");
  person->Age(51);
  person->Birthday(sys::DateTime(1564, 4, 26));

  // The serialiser's bytes through ASCII text: a byte above 127 comes back as '?', so the read
  // back may fail; that is reported and the other steps still run.
  try {
    const auto bytes = sys::BinaryFormatter::Serialize(std::any(person), sys::TypeOf<Person>());
    std::string ascii(bytes.begin(), bytes.end());
    // The cast matters where char is signed: byte 0xFF would read as -1 and never exceed 127.
    for (char& c : ascii)
      if (static_cast<unsigned char>(c) > 127) c = '?';
    const std::vector<std::uint8_t> again(ascii.begin(), ascii.end());
    auto graph = sys::BinaryFormatter::Deserialize(again);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing.
    auto* back = std::any_cast<std::shared_ptr<Person>>(&graph.value);
    Dev::Log::D(back && *back ? (*back)->ToString() : std::string("Null"));
  } catch (const std::exception& e) {
    Dev::Log::D(std::string("JsonTest: the ASCII read-back failed: ") + e.what());
  }

  std::string text;
  try {
    text = Zb::Datas::Json::JsonParser::ObjectToJson(person);
    Dev::Log::D(text);
    Dev::Log::D(std::string("json:") + kSampleJson);
    // The text parsed is the one just made from person, so the age is 51; the sample with 57 is
    // only logged.
    auto thomas = Zb::Datas::Json::JsonParser::JsonToObject<Person>(text);
    Dev::Log::D("Thomas' age: " + std::to_string(thomas ? thomas->Age() : 0));

    auto props = Zb::Res::ResManager::Load<engine::TextAsset>("Jsons/Props");
    if (!props) throw std::runtime_error("no text resource \"Jsons/Props\"");
    const auto parsed = nlohmann::json::parse(props->text);
    Dev::Log::D(std::string(parsed.type_name()));
    // at throws when the value is not an array or the array is empty, and the catch below reports
    // it.
    const auto& first = parsed.at(0);
    Dev::Log::D(first.at("Name").get<std::string>());
  } catch (const std::exception& e) {
    Dev::Log::D(std::string("JsonTest: ") + e.what());
  }
}

// ---- ReflectionTest

void Describe(sys::TypeBuilder<ReflectionTest::TestAttribute>& b) { b.Name("ReflectionTest+TestAttribute"); }
void Describe(sys::TypeBuilder<ReflectionTest::TestClass>& b) {
  b.Name("ReflectionTest+TestClass").Field("testInt", &ReflectionTest::TestClass::testInt, sys::Attr<ReflectionTest::TestAttribute>());
}

void ReflectionTest::Start() {
  using Zb::Devs::Profiler;
  auto obj = std::make_shared<TestClass>();
  testObject = obj;
  afterRun.clear();
  const sys::Type& type = sys::TypeOf<TestClass>();
  const auto ref = sys::ObjectRef::Of(*obj);
  // Boxed once before the loops, so the timed runs do not include making the std::any.
  const std::any one = 1;

  Profiler::StartTrace("Set value");
  for (int i = 0; i < writes; ++i) obj->testInt = 1;
  afterRun.push_back(obj->testInt);
  Profiler::StopTrace("Set value");

  Profiler::StartTrace("Set value reflect");
  // The field is looked up by name for every write; the cached run below does that once.
  for (int i = 0; i < writes; ++i) type.GetField("testInt")->SetValue(ref, one);
  afterRun.push_back(obj->testInt);
  Profiler::StopTrace("Set value reflect");

  const sys::FieldInfo* cached = type.GetField("testInt");
  Profiler::StartTrace("Set value reflect cache");
  for (int i = 0; i < writes; ++i) cached->SetValue(ref, one);
  afterRun.push_back(obj->testInt);
  Profiler::StopTrace("Set value reflect cache");

  Profiler::StartTrace("Set value reflect zb");
  for (int i = 0; i < writes; ++i) Zb::Qn::Reflections::ReflectionExtentions::GetFieldZb(type, "testInt")->SetValue(ref, one);
  afterRun.push_back(obj->testInt);
  Profiler::StopTrace("Set value reflect zb");

  std::map<const sys::Type*, std::map<std::string, const sys::FieldInfo*>> maps;
  maps[&type]["testInt"] = cached;
  // Stays 0 if the field carries no TestAttribute. With the one set in Describe it becomes 123,
  // which tells this run apart from those that write 1.
  int value = 0;
  for (const auto& a : cached->GetCustomAttributes())
    if (auto t = std::dynamic_pointer_cast<const TestAttribute>(a)) value = t->Test();
  const std::any boxed = value;
  Profiler::StartTrace("Set value reflect zb test");
  for (int i = 0; i < writes; ++i) maps.at(&type).at("testInt")->SetValue(ref, boxed);
  afterRun.push_back(obj->testInt);
  Profiler::StopTrace("Set value reflect zb test");

  const sys::FieldInfo* zb = Zb::Qn::Reflections::ReflectionExtentions::GetFieldZb(type, "testInt");
  Profiler::StartTrace("Set value reflect zb cache");
  for (int i = 0; i < writes; ++i) zb->SetValue(ref, one);
  afterRun.push_back(obj->testInt);
  Profiler::StopTrace("Set value reflect zb cache");
}

// ---- TestOrder

void TestOrder::OrderAwake() { Dev::Log::D(gameObject().name() + ":TestOrder OrderAwake"); }
void TestOrder::OrderStart() { Dev::Log::D(gameObject().name() + "TestOrder OrderStart"); }
void TestOrder::OrderUpdate() { Dev::Log::D(gameObject().name() + "TestOrder OrderUpdate"); }
void TestOrder::OrderLateUpdate() { Dev::Log::D(gameObject().name() + "TestOrder OrderLateUpdate"); }
void TestOrder::OrderOnDestroy() { Dev::Log::D(gameObject().name() + "TestOrder OrderOnDestroy"); }

// ---- cameraViewObject

bool cameraViewObject::OverPicture() const {
  if (!guiObject) return false;
  const engine::Vector2 mouse = engine::Input::mousePosition();
  for (const auto& picture : guiObject->GetComponentsInChildren<engine::GUITexture>(false))
    if (picture->HitTest(mouse)) return true;
  return false;
}

void cameraViewObject::Update() {
  if (!OverPicture() && (engine::Input::GetMouseButton(0) || engine::Input::GetMouseButton(1))) {
    const float d = engine::Input::GetAxis("Mouse X");
    // pow of a negative base with a fractional exponent is NaN, so the power is taken of the
    // magnitude and the sign is put back: 4 adds 8, -4 adds -8.
    rotationVelocity.x += std::pow(std::fabs(d), 1.5f) * (d > 0.f ? 1.f : d < 0.f ? -1.f : 0.f);
    // The negative factor turns a downward drag into a climb: an axis value of -2 adds 0.08.
    rotationVelocity.y += engine::Input::GetAxis("Mouse Y") * -0.04f;
  }
  engine::Transform& cam = transform();
  // Starts again each frame from 2 units behind the target along the rotation the last LookAt
  // left, so the orbit carries on through the rotation. With no target the camera moves on from
  // where it stands.
  if (target) cam.position(target->transform().position() + cam.rotation() * engine::Vector3(0.f, 0.f, -2.f));
  cam.position(cam.position() + engine::Vector3(0.f, rotationVelocity.y, 0.f));
  cam.RotateAround(engine::Vector3(0.f), engine::vec3::up, rotationVelocity.x);
  const float dt = engine::Engine::Current().time().delta_time;
  // Takes away a share dt * 10 of the velocity, about a sixth in a frame of 1/60 s. The cap at 1
  // makes frames of 0.1 s or longer stop the motion rather than reverse it.
  rotationVelocity = glm::mix(rotationVelocity, engine::Vector2(0.f), std::min(dt * 10.f, 1.f));
  // The height is limited after all movement and before LookAt, so that the view direction is
  // worked out from the final position.
  engine::Vector3 p = cam.position();
  p.y = std::clamp(p.y, 0.f, 5.f);
  cam.position(p);
  cam.LookAt(engine::Vector3(0.f, 2.f, 0.f));
}
