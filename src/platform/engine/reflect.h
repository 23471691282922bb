#pragma once
// Reflection: each component and tuning record declares its serialised fields once, in Reflect(Reflector&). The same
// declaration loads templates and tuning assets, writes them back, and feeds debug views.
//
//   void Reflect(engine::Reflector& r) override {
//     Base::Reflect(r);
//     r.Field("m_Density", m_Density);
//     r.Field("m_Target", m_Target);   // Ref<T>: a relative path in the data ("../Player")
//   }
//
// A field missing from the data keeps its constructor default; an unknown field or a value of the wrong type is a
// load error naming the file, the object path and the field. So is a number outside what the field can take: every
// float is finite and within Limit::k_MaxMagnitude, and a field that can take less says so with a limit:
//
//     r.Field("m_Radius", m_Radius, engine::Limit::Extent);
//     r.Field("m_Slope", m_Slope, engine::Limit{0, 90});
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace engine {

class GameObject;
class Component;
class Template;
using TemplateRef = std::shared_ptr<const Template>;

// Names of an enumeration's values, in value order from 0, for data files that spell them out.
// Specialise for enumerations that should read as names; otherwise they read as integers.
template <class E>
struct EnumNames {
  static constexpr const char* const* names = nullptr;
  static constexpr int count = 0;
};

// The values the numbers of a field may take, bounds included. Readers check every number the field holds against
// it (each element of a vector or a list).
struct Limit {
  // No float of the data lies beyond this, whatever its field: physics and navigation take their input as floats,
  // and the data of the game stays below 10,000.
  static constexpr double k_MaxMagnitude = 1e6;

  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();

  static const Limit Coordinate;   // positions and offsets, local or world
  static const Limit Extent;       // sizes, radii, distances
  static const Limit Scale;        // scale factors, signed (a mirror)
  static const Limit NonNegative;  // counts, speeds, durations
};
inline constexpr Limit Limit::Coordinate{-1e5, 1e5};
inline constexpr Limit Limit::Extent{0, 1e5};
inline constexpr Limit Limit::Scale{-1e4, 1e4};
inline constexpr Limit Limit::NonNegative{0};

class Reflector;

template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.Reflect(r); };

// A reference field seen by a reader: it learns the path and later receives the resolved target.
struct RefSlot {
  bool wantsGameObject = false;
  std::function<bool(Object*)> accepts;  // for component references: does this component fit?
  std::function<void(Object*)> assign;
  std::function<Object*()> current;
};

class Reflector {
 public:
  virtual ~Reflector() = default;
  virtual bool IsReading() const = 0;

  virtual void Field(std::string_view name, bool& v) = 0;
  virtual void Field(std::string_view name, int& v) = 0;
  virtual void Field(std::string_view name, float& v) = 0;
  virtual void Field(std::string_view name, double& v) = 0;
  virtual void Field(std::string_view name, std::string& v) = 0;
  virtual void Field(std::string_view name, Vector2& v) = 0;
  virtual void Field(std::string_view name, Vector3& v) = 0;
  virtual void Field(std::string_view name, Vector4& v) = 0;
  virtual void Field(std::string_view name, Vector2Int& v) = 0;
  virtual void Field(std::string_view name, Quaternion& v) = 0;
  virtual void Field(std::string_view name, Color& v) = 0;
  virtual void Field(std::string_view name, TemplateRef& v) = 0;

  // Declares that the data must give this field a value (a reference that must be set): reading fails when it is
  // absent or null. Call it after the field.
  virtual void Require(std::string_view name) {}

  // The field's numbers must lie within limit.
  template <class T>
  void Field(std::string_view name, T& v, const Limit& limit) {
    struct Scope {
      Reflector& r;
      const Limit* outer;
      ~Scope() { r.m_Limit = outer; }
    } scope{*this, m_Limit};
    m_Limit = &limit;
    Field(name, v);
  }

  // While reading: fails with a load error naming the data's file, object and this field (a value the record
  // itself finds wrong, a file it names that does not exist).
  [[noreturn]] virtual void Fail(std::string_view name, const std::string& message) const;

  template <class E>
    requires std::is_enum_v<E>
  void Field(std::string_view name, E& v) {
    int i = static_cast<int>(v);
    FieldEnum(name, i, EnumNames<E>::names, EnumNames<E>::count);
    v = static_cast<E>(i);
  }

  template <class T>
  void Field(std::string_view name, Ref<T>& ref) {
    RefSlot slot;
    if constexpr (std::is_same_v<T, GameObject>) {
      slot.wantsGameObject = true;
    } else {
      slot.accepts = [](Object* c) { return dynamic_cast<T*>(c) != nullptr; };
    }
    slot.assign = [&ref](Object* o) {
      ref = Ref<T>(o ? dynamic_cast<T*>(o) : nullptr);
    };
    slot.current = [&ref]() -> Object* { return ref.Get(); };
    FieldRef(name, slot);
  }

  template <Reflectable T>
  void Field(std::string_view name, T& record) {
    if (BeginRecord(name)) {
      record.Reflect(*this);
      EndRecord();
    }
  }

  template <class T>
  void Field(std::string_view name, std::vector<T>& list) {
    size_t n = list.size();
    if (!BeginArray(name, n)) return;
    if (IsReading()) list.resize(n);
    for (size_t i = 0; i < list.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = list[i];
        Field(std::string_view{}, b);
        list[i] = b;
      } else {
        Field(std::string_view{}, list[i]);
      }
    }
    EndArray();
  }

  template <class V>
  void Field(std::string_view name, std::map<std::string, V>& map) {
    std::vector<std::string> keys;
    for (auto& [k, _] : map) keys.push_back(k);
    if (!BeginMap(name, keys)) return;
    for (const std::string& k : keys) Field(k, map[k]);
    EndRecord();
  }

 protected:
  // Inside an array the name is empty and elements come in order.
  virtual void FieldEnum(std::string_view name, int& v, const char* const* names, int count) = 0;
  virtual void FieldRef(std::string_view name, RefSlot& slot) = 0;
  virtual bool BeginRecord(std::string_view name) = 0;
  virtual void EndRecord() = 0;
  // On reading, n receives the element count of the data; on writing it is the count to write.
  virtual bool BeginArray(std::string_view name, size_t& n) = 0;
  virtual void EndArray() = 0;
  // On reading, keys receives the data's keys.
  virtual bool BeginMap(std::string_view name, std::vector<std::string>& keys) = 0;
  // The limit of the field being read; unbounded when it gave none.
  const Limit& CurrentLimit() const {
    static constexpr Limit k_None{};
    return m_Limit ? *m_Limit : k_None;
  }

 private:
  const Limit* m_Limit = nullptr;
};

}  // namespace engine
