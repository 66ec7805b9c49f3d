#pragma once
// Developer test components of the library and a demo camera. Each acts only when placed in a
// scene and reports through the debug log: CrFSMTest drives a three-state coroutine state machine
// through a chain of changes and one interrupt; JsonTest round-trips a record through the binary
// serialiser and the text facade and reads the "Jsons/Props" resource; ReflectionTest times field
// writes done directly and reflectively; TestOrder logs the ordered lifecycle steps;
// cameraViewObject is a mouse-driven orbit camera.
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/coroutine.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "library/abs_order_vantle_behaviour.h"
#include "library/cr_fsm_machine.h"
#include "library/cr_fsm_state.h"
#include "library/storage/date_time.h"
#include "library/storage/reflection.h"

namespace engine {
class GameObject;
}

class CrFSMTest : public engine::Component {
 public:
  enum class FSMTestEnum { State1 = 0, State2 = 1, State3 = 2 };
  static const char* Name(FSMTestEnum e);

  class FSMTestTarget {
   public:
    void Method1();
    void Method2();
    void Method3();
  };
  using Target = std::shared_ptr<FSMTestTarget>;

  class FSMMachineTest : public Zb::FSM::CrFSMMachine<Target, FSMTestEnum> {
   public:
    FSMMachineTest() { Init(); }
    static FSMMachineTest& Instance();
    Target currentTarget() const { return target; }

   protected:
    void Init() override;
  };

  class FSMTestState : public Zb::FSM::CrFSMState<Target, FSMTestEnum> {
   public:
    FSMTestState(Target t, FSMTestEnum key, Machine* m) : CrFSMState(std::move(t), key, m) {}
    void Update() override {}
    void SetMessage(std::vector<std::any>) override {}

   protected:
    engine::Coroutine Enter() override { return Phase("Enter:"); }
    engine::Coroutine Exit() override { return Phase("Exit:"); }
    engine::Coroutine Pause() override { return Phase("Pause:"); }
    engine::Coroutine Continue() override { return Phase("Continue:"); }

   private:
    engine::Coroutine Phase(std::string label);
  };
  class FSMTestState1 : public FSMTestState {
   public:
    using FSMTestState::FSMTestState;
  };
  class FSMTestState2 : public FSMTestState {
   public:
    using FSMTestState::FSMTestState;
  };
  class FSMTestState3 : public FSMTestState {
   public:
    using FSMTestState::FSMTestState;
  };

  void Start() override;

 private:
  engine::Coroutine InterruptC();
};

class JsonTest : public engine::Component {
 public:
  class Person {
   public:
    const std::string& Name() const { return name_; }
    void Name(std::string n) { name_ = std::move(n); }
    int Age() const { return age_; }
    void Age(int a) { age_ = a; }
    sys::DateTime Birthday() const { return birthday_; }
    void Birthday(sys::DateTime b) { birthday_ = b; }
    std::string ToString() const;

   private:
    std::string name_;
    int age_ = 0;
    sys::DateTime birthday_;
  };
  struct Props {
    std::string UID, ObjectType;
    int No = 0;
    std::string PropType, SubPropType, PropID;
    int orderCol = 0;
    std::string Name, Description, Icon;
    float Power = 0, Resistance = 0, Speed = 0, Stamina = 0, Health = 0, AttackCoef_Jab = 0, AttackCoef_Hook = 0,
          AttackCoef_Uppercut = 0, AttackCoef_PowerPunch = 0, HealthCoef = 0, PunchStaminaCoef = 0, StaminaCoef = 0,
          RageCoef = 0;
    int Num = 0;
    std::string Currency;
    int NumCurrency = 0;
    bool Own = false;
  };
  static constexpr const char* kSampleJson =
      "{\r\n\t\"Name\": \"Thomas More\",\r\n\t\"Age\": 57,\r\n    \"Birthday\": \"02/07/1478 00:00:00\"\r\n}";

  void Start() override;
};
void Describe(sys::TypeBuilder<JsonTest::Person>& b);

class ReflectionTest : public engine::Component {
 public:
  class TestAttribute : public sys::AttributeOf<TestAttribute> {
   public:
    int Test() const { return 123; }
  };
  class TestClass {
   public:
    int testInt = 0;
  };
  static constexpr int kWrites = 1'000'000;

  void Start() override;
  // The object of the latest run, for tests.
  std::shared_ptr<TestClass> testObject;
  // testInt after each of the six runs.
  std::vector<int> afterRun;
  // Writes per run (a test may lower it).
  int writes = kWrites;
};
void Describe(sys::TypeBuilder<ReflectionTest::TestClass>& b);
void Describe(sys::TypeBuilder<ReflectionTest::TestAttribute>& b);

class TestOrder : public AbsOrderVantleBehaviour {
 public:
  void OrderAwake() override;
  void OrderStart() override;
  void OrderUpdate() override;
  void OrderLateUpdate() override;
  void OrderOnDestroy() override;
};

class cameraViewObject : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  engine::Ref<engine::GameObject> guiObject;
  engine::Vector2 rotationVelocity{0.f, 0.f};

  void Start() override {}
  void Main() {}
  void Update() override;

 private:
  bool OverPicture() const;
};
