#pragma once
// Zb.Qn.HEnum: a member of an open, class-based enumeration. Members are handles: copies are the
// same member (the same name and value, one identity). Every member ever made is kept in creation
// order, and a registry maps values to members (the first member of a value stays registered).
// Members made by name are numbered 0, 1, 2, ...; a member given an explicit value is registered
// under that value and later automatic values continue after it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zb::Qn {

class HEnum {
 public:
  explicit HEnum(std::string name);
  HEnum(std::string name, int value);
  // The member registered for the value, or a new member named by its decimal text.
  explicit HEnum(int value);

  const std::string& Name() const { return data_->name; }
  void Name(std::string name) { data_->name = std::move(name); }
  int Value() const { return data_->value; }
  void Value(int value) { data_->value = value; }

  std::string ToString() const { return data_->name; }
  explicit operator int() const { return data_->value; }

  static void ForEach(const std::function<void(const HEnum&)>& action);

  int CompareTo(const HEnum& other) const { return Value() < other.Value() ? -1 : Value() > other.Value() ? 1 : 0; }
  bool Equals(const HEnum& other) const { return Value() == other.Value(); }
  // The registered member's identity when it shares this member's name, else its hash.
  std::size_t GetHashCode() const;

  friend bool operator==(const HEnum& a, const HEnum& b) { return a.Value() == b.Value(); }
  friend auto operator<=>(const HEnum& a, const HEnum& b) { return a.Value() <=> b.Value(); }

  // The same member (not only an equal value).
  bool SameMember(const HEnum& other) const { return data_ == other.data_; }

  static int sCounter();
  static std::size_t MemberCount();

 private:
  struct Data {
    std::string name;
    int value = 0;
  };
  struct Registry {
    int counter = -1;
    std::vector<std::shared_ptr<Data>> members;
    std::unordered_map<int, std::shared_ptr<Data>> table;
  };
  explicit HEnum(std::shared_ptr<Data> data) : data_(std::move(data)) {}
  static Registry& Members();
  void Create(std::string name, int value);

  std::shared_ptr<Data> data_;
};

}  // namespace Zb::Qn
