#pragma once
// Reflector implementations over JSON: the reader that loads templates and tuning assets, and the writer.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/reflect.h"

namespace engine::internal {

// Where a record comes from, for error messages: "<file>: <object>: <component>.<field>: <message>".
struct SourceLocation {
  std::string file;
  std::string objectPath;
  std::string component;  // empty for tuning assets
};

struct PendingRef {
  std::string path;
  RefSlot slot;
  std::string field;  // dotted field path for errors
};

class JsonReader final : public Reflector {
 public:
  // refs may be null when the data has no object tree to point into (tuning assets): references then fail.
  JsonReader(const nlohmann::json& record, SourceLocation where, std::vector<PendingRef>* refs,
             std::vector<std::string> ignoredKeys = {});
  // Reports the first key of the top record that no field consumed.
  void Finish();

  bool IsReading() const override { return true; }
  void Field(std::string_view name, bool& v) override;
  void Field(std::string_view name, int& v) override;
  void Field(std::string_view name, float& v) override;
  void Field(std::string_view name, double& v) override;
  void Field(std::string_view name, std::string& v) override;
  void Field(std::string_view name, Vector2& v) override;
  void Field(std::string_view name, Vector3& v) override;
  void Field(std::string_view name, Vector4& v) override;
  void Field(std::string_view name, Vector2Int& v) override;
  void Field(std::string_view name, Quaternion& v) override;
  void Field(std::string_view name, Color& v) override;
  void Field(std::string_view name, TemplateRef& v) override;
  using Reflector::Field;
  void Require(std::string_view name) override;

  [[noreturn]] void Fail(std::string_view name, const std::string& message) const override;

 protected:
  void FieldEnum(std::string_view name, int& v, const char* const* names, int count) override;
  void FieldRef(std::string_view name, RefSlot& slot) override;
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  bool BeginArray(std::string_view name, size_t& n) override;
  void EndArray() override;
  bool BeginMap(std::string_view name, std::vector<std::string>& keys) override;

 private:
  struct Frame {
    const nlohmann::json* node;
    bool isArray;
    size_t next = 0;                    // next element index, in arrays
    std::vector<std::string> consumed;  // keys read, in records
    std::string label;                  // this frame's part of the field path
  };
  const nlohmann::json* find(std::string_view name);
  std::string fieldPath(std::string_view name) const;
  void checkUnknown(const Frame& f) const;
  std::vector<float> numbers(std::string_view name, const nlohmann::json& j, size_t minCount, size_t maxCount);
  double number(std::string_view name, const nlohmann::json& j, int element = -1) const;
  int integer(std::string_view name, const nlohmann::json& j, int element = -1) const;

  SourceLocation m_Where;
  std::vector<PendingRef>* m_Refs;
  std::vector<Frame> m_Stack;
  std::vector<std::string> m_Ignored;
};

// Writes the fields of a record as JSON (references as null: they have no path outside a template).
class JsonWriter final : public Reflector {
 public:
  nlohmann::json Result() const { return m_Root; }

  bool IsReading() const override { return false; }
  void Field(std::string_view name, bool& v) override { put(name, v); }
  void Field(std::string_view name, int& v) override { put(name, v); }
  void Field(std::string_view name, float& v) override { put(name, v); }
  void Field(std::string_view name, double& v) override { put(name, v); }
  void Field(std::string_view name, std::string& v) override { put(name, v); }
  void Field(std::string_view name, Vector2& v) override { put(name, nlohmann::json::array({v.x, v.y})); }
  void Field(std::string_view name, Vector3& v) override { put(name, nlohmann::json::array({v.x, v.y, v.z})); }
  void Field(std::string_view name, Vector4& v) override {
    put(name, nlohmann::json::array({v.x, v.y, v.z, v.w}));
  }
  void Field(std::string_view name, Vector2Int& v) override { put(name, nlohmann::json::array({v.x, v.y})); }
  void Field(std::string_view name, Quaternion& v) override {
    put(name, nlohmann::json::array({v.x, v.y, v.z, v.w}));
  }
  void Field(std::string_view name, Color& v) override { put(name, nlohmann::json::array({v.r, v.g, v.b, v.a})); }
  void Field(std::string_view name, TemplateRef& v) override;
  using Reflector::Field;

 protected:
  void FieldEnum(std::string_view name, int& v, const char* const* names, int count) override;
  void FieldRef(std::string_view name, RefSlot& slot) override { put(name, nullptr); }
  bool BeginRecord(std::string_view name) override;
  void EndRecord() override;
  bool BeginArray(std::string_view name, size_t& n) override;
  void EndArray() override { EndRecord(); }
  bool BeginMap(std::string_view name, std::vector<std::string>& keys) override { return BeginRecord(name); }

 private:
  void put(std::string_view name, nlohmann::json value);
  nlohmann::json m_Root = nlohmann::json::object();
  std::vector<nlohmann::json*> m_Stack{&m_Root};
};

}  // namespace engine::internal
