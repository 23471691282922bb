/*
 * Reads reflected fields out of JSON with strict checks, and writes them back as JSON. Both
 * directions keep a stack of open records and arrays: a Begin call pushes a level, the matching
 * End pops it, and a field call works on the top level. The reader fetches each value through
 * find, which also notes the key as consumed, so that EndRecord and Finish can reject keys nobody
 * asked for. A field absent from the data leaves its variable as it was. Errors go through Fail,
 * which turns the stack into a field path and throws LoadError.
 */
#include "platform/engine/internal/json_reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/assets.h"
#include "platform/engine/template.h"

namespace engine::internal {

using nlohmann::json;

namespace {
// The article is part of the text, so the result fits straight after "got" in a message.
std::string typeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "a value";
  }
}

// Ten significant digits show the int limits in full: 2147483647 has exactly ten.
std::string show(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}

// A negative index means the value is not an array element: ("pos", 2) gives "pos[2]", ("pos", -1)
// gives "pos".
std::string element(std::string_view name, int index) {
  return index < 0 ? std::string(name) : std::string(name) + "[" + std::to_string(index) + "]";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

JsonReader::JsonReader(const json& record, SourceLocation where, std::vector<PendingRef>* refs,
                       std::vector<std::string> ignoredKeys)
    : m_Where(std::move(where)), m_Refs(refs), m_Ignored(std::move(ignoredKeys)) {
  // The frame keeps the address of the record, so the caller's JSON must outlive the reader.
  m_Stack.push_back(Frame{&record, false, 0, {}, ""});
}

std::string JsonReader::fieldPath(std::string_view name) const {
  std::string out;
  // Starts at 1 because the top record has no label. Labels that begin with a bracket get no dot:
  // frames "items" and "[2]" with the name "hp" give "items[2].hp".
  for (size_t i = 1; i < m_Stack.size(); ++i) {
    const Frame& f = m_Stack[i];
    if (!f.label.empty() && f.label[0] != '[' && !out.empty()) out += '.';
    out += f.label;
  }
  const Frame& top = m_Stack.back();
  if (top.isArray) {
    // find has already stepped past the element it returned, so after the third one next is 3 and
    // the path must say [2].
    out += "[" + std::to_string(top.next == 0 ? 0 : top.next - 1) + "]";
  } else if (!name.empty()) {
    if (!out.empty()) out += '.';
    out += name;
  }
  return out;
}

void JsonReader::Fail(std::string_view name, const std::string& message) const {
  std::string field = fieldPath(name);
  // The component goes in front: "Health" and "items[2].hp" give "Health.items[2].hp".
  if (!m_Where.component.empty()) field = m_Where.component + (field.empty() ? "" : "." + field);
  throw LoadError(m_Where.file, m_Where.objectPath, field, message);
}

// Returns null when there is nothing to read, which callers take as "keep the current value". In
// an array the name is ignored and each call takes the next element; in a record the key is looked
// up and marked as consumed.
const json* JsonReader::find(std::string_view name) {
  Frame& f = m_Stack.back();
  if (!f.node) return nullptr;
  if (f.isArray) {
    if (f.next >= f.node->size()) return nullptr;
    return &(*f.node)[f.next++];
  }
  if (!f.node->is_object()) return nullptr;
  auto it = f.node->find(std::string(name));
  if (it == f.node->end()) return nullptr;
  f.consumed.emplace_back(name);
  return &*it;
}

void JsonReader::checkUnknown(const Frame& f) const {
  if (!f.node || !f.node->is_object()) return;
  for (auto it = f.node->begin(); it != f.node->end(); ++it) {
    const std::string& key = it.key();
    if (std::find(f.consumed.begin(), f.consumed.end(), key) != f.consumed.end()) continue;
    // Ignored keys count in the top record only. The same key in a nested record is still an
    // unknown field.
    if (&f == &m_Stack.front() && std::find(m_Ignored.begin(), m_Ignored.end(), key) != m_Ignored.end()) continue;
    Fail(key, "unknown field");
  }
}

// Call this after each Begin has had its End, since Fail builds the path from whatever is still on
// the stack.
void JsonReader::Finish() { checkUnknown(m_Stack.front()); }

void JsonReader::Field(std::string_view name, bool& v) {
  const json* j = find(name);
  if (!j) return;
  if (!j->is_boolean()) Fail(name, "expected true or false, got " + typeName(*j));
  v = j->get<bool>();
}

// Checked before any conversion: a float or integer type that cannot hold the value makes it up.
double JsonReader::number(std::string_view name, const json& j, int index) const {
  if (!j.is_number()) Fail(element(name, index), "expected a number, got " + typeName(j));
  const double x = j.get<double>();
  const Limit& limit = CurrentLimit();
  // The field's own limit can narrow the general range but not widen it.
  const double lo = std::max(limit.min, -Limit::k_MaxMagnitude), hi = std::min(limit.max, Limit::k_MaxMagnitude);
  // Written as a negated test so that a NaN, which fails both comparisons, is rejected too.
  if (!(x >= lo && x <= hi))
    Fail(element(name, index), "the number " + show(x) + " is outside " + show(lo) + " to " + show(hi));
  return x;
}

int JsonReader::integer(std::string_view name, const json& j, int index) const {
  // A float with a whole value counts as an integer: 3.0 passes, 3.5 does not.
  const bool whole = j.is_number_integer() || (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>());
  if (!whole) Fail(element(name, index), "expected an integer, got " + typeName(j));
  const Limit& limit = CurrentLimit();
  // A limit of 0 to 1e12 becomes 0 to 2147483647 here, so the cast at the end cannot overflow.
  const double lo = std::max(limit.min, double(INT32_MIN)), hi = std::min(limit.max, double(INT32_MAX));
  // Exact for every integer that can pass: a double holds all of them.
  const double x = j.is_number_unsigned()  ? double(j.get<uint64_t>())
                   : j.is_number_integer() ? double(j.get<int64_t>())
                                           : j.get<double>();
  if (!(x >= lo && x <= hi))
    Fail(element(name, index), "the integer " + show(x) + " is outside " + show(lo) + " to " + show(hi));
  return int(x);
}

void JsonReader::Field(std::string_view name, int& v) {
  if (const json* j = find(name)) v = integer(name, *j);
}

void JsonReader::Field(std::string_view name, float& v) {
  if (const json* j = find(name)) v = float(number(name, *j));
}

void JsonReader::Field(std::string_view name, double& v) {
  if (const json* j = find(name)) v = number(name, *j);
}

void JsonReader::Field(std::string_view name, std::string& v) {
  const json* j = find(name);
  if (!j) return;
  if (!j->is_string()) Fail(name, "expected a string, got " + typeName(*j));
  v = j->get<std::string>();
}

// Checks the element count before converting, so callers may index the result up to minCount
// without a test of their own. Each element also goes through number() and its range check, with
// its index for the message.
std::vector<float> JsonReader::numbers(std::string_view name, const json& j, size_t minCount, size_t maxCount) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
    std::string want = minCount == maxCount ? std::to_string(minCount) : std::to_string(minCount) + " to " +
                                                                             std::to_string(maxCount);
    Fail(name, "expected an array of " + want + " numbers, got " + typeName(j));
  }
  std::vector<float> out;
  for (const json& e : j) {
    if (!e.is_number()) Fail(name, "expected numbers in the array, got " + typeName(e));
    out.push_back(float(number(name, e, int(out.size()))));
  }
  return out;
}

void JsonReader::Field(std::string_view name, Vector2& v) {
  if (const json* j = find(name)) {
    auto n = numbers(name, *j, 2, 2);
    v = {n[0], n[1]};
  }
}

void JsonReader::Field(std::string_view name, Vector3& v) {
  if (const json* j = find(name)) {
    auto n = numbers(name, *j, 3, 3);
    v = {n[0], n[1], n[2]};
  }
}

void JsonReader::Field(std::string_view name, Vector4& v) {
  if (const json* j = find(name)) {
    auto n = numbers(name, *j, 4, 4);
    v = {n[0], n[1], n[2], n[3]};
  }
}

void JsonReader::Field(std::string_view name, Vector2Int& v) {
  const json* j = find(name);
  if (!j) return;
  // Both elements must be stored as JSON integers, so 2.0 is refused here although a plain int
  // field takes it.
  if (!j->is_array() || j->size() != 2 || !(*j)[0].is_number_integer() || !(*j)[1].is_number_integer())
    Fail(name, "expected an array of 2 integers, got " + typeName(*j));
  v = {integer(name, (*j)[0], 0), integer(name, (*j)[1], 1)};
}

void JsonReader::Field(std::string_view name, Quaternion& v) {
  const json* j = find(name);
  if (!j) return;
  auto n = numbers(name, *j, 3, 4);
  // Three numbers are Euler angles, four are the quaternion's own components. The latter are
  // normalised, so the data need not have unit length.
  v = n.size() == 3 ? Quaternion::Euler(n[0], n[1], n[2]) : Quaternion{n[0], n[1], n[2], n[3]}.normalized();
}

void JsonReader::Field(std::string_view name, Color& v) {
  const json* j = find(name);
  if (!j) return;
  if (j->is_string()) {
    // "#RRGGBB" or "#RRGGBBAA"
    std::string s = j->get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(name, "expected a colour like \"#RRGGBB\"");
    float c[4] = {1, 1, 1, 1};
    // Each pass turns two digits into one channel. "#FF8000" runs with i = 0, 2 and 4 and gives 1,
    // 128/255 and 0; alpha keeps its initial 1. Nine characters allow a fourth pass, which sets
    // alpha.
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) Fail(name, "bad hex digit in colour " + s);
      c[i / 2] = float(hi * 16 + lo) / 255.f;
    }
    v = {c[0], c[1], c[2], c[3]};
    return;
  }
  auto n = numbers(name, *j, 3, 4);
  v = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.f};
}

void JsonReader::Field(std::string_view name, TemplateRef& v) {
  const json* j = find(name);
  if (!j) return;
  // An explicit null clears the reference, whereas an absent key leaves it alone.
  if (j->is_null()) {
    v.reset();
    return;
  }
  if (!j->is_string()) Fail(name, "expected a template path, got " + typeName(*j));
  std::string path = j->get<std::string>();
  // The path is checked before loading, so that a bad one is reported against this field.
  if (std::string problem = Assets::CheckReference(path, "template"); !problem.empty()) Fail(name, problem);
  v = Assets::LoadTemplate(path);
}

// Looks the key up without consuming it, so the field itself must still be read or the key is
// reported as unknown. Both an absent key and a null fail.
void JsonReader::Require(std::string_view name) {
  const Frame& f = m_Stack.back();
  if (f.isArray || !f.node || !f.node->is_object()) return;
  auto it = f.node->find(std::string(name));
  if (it == f.node->end() || it->is_null()) Fail(name, "a required reference is missing");
}

// Takes either a name, whose position in names is the value, or an integer. With three names, 0 to
// 2 are accepted and 3 fails. Without names a string is refused and any integer within the current
// limit passes.
void JsonReader::FieldEnum(std::string_view name, int& v, const char* const* names, int count) {
  const json* j = find(name);
  if (!j) return;
  if (j->is_string() && names) {
    std::string s = j->get<std::string>();
    for (int i = 0; i < count; ++i)
      if (s == names[i]) {
        v = i;
        return;
      }
    Fail(name, "unknown value \"" + s + "\"");
  }
  if (!j->is_number_integer()) Fail(name, "expected an enumeration value, got " + typeName(*j));
  const int value = integer(name, *j);
  // A number for a named enumeration must be one of its values, or the game would act on a value it does not know.
  if (names && (value < 0 || value >= count))
    Fail(name, "enumeration value " + std::to_string(value) + " out of range 0.." + std::to_string(count - 1));
  v = value;
}

void JsonReader::FieldRef(std::string_view name, RefSlot& slot) {
  const json* j = find(name);
  if (!j) return;
  if (j->is_null()) {
    slot.assign(nullptr);
    return;
  }
  if (!j->is_string()) Fail(name, "expected an object path, got " + typeName(*j));
  if (!m_Refs) Fail(name, "references to objects are not allowed here");
  // The path is only queued here, not resolved. The field path is built now, because the stack
  // will have moved on by the time the reference is dealt with.
  m_Refs->push_back(PendingRef{j->get<std::string>(), slot, fieldPath(name)});
}

bool JsonReader::BeginRecord(std::string_view name) {
  const json* j = find(name);
  // The label is taken while the parent is still on top of the stack. find advances next only when
  // it returns an element, hence the conditional 1.
  std::string label = m_Stack.back().isArray ? "[" + std::to_string(m_Stack.back().next - (j ? 1 : 0)) + "]"
                                             : std::string(name);
  if (!j) return false;
  if (!j->is_object()) Fail(name, "expected an object, got " + typeName(*j));
  m_Stack.push_back(Frame{j, false, 0, {}, label});
  return true;
}

void JsonReader::EndRecord() {
  // Checked before the pop, since a failure needs this frame's label in its path.
  checkUnknown(m_Stack.back());
  m_Stack.pop_back();
}

bool JsonReader::BeginArray(std::string_view name, size_t& n) {
  const json* j = find(name);
  if (!j) return false;
  std::string label = m_Stack.back().isArray ? "[" + std::to_string(m_Stack.back().next - 1) + "]" : std::string(name);
  if (!j->is_array()) Fail(name, "expected an array, got " + typeName(*j));
  // The caller learns the length here and then reads that many elements, each call moving the
  // frame on by one.
  n = j->size();
  m_Stack.push_back(Frame{j, true, 0, {}, label});
  return true;
}

// Array elements have no keys, so there is nothing to check for unknown fields.
void JsonReader::EndArray() { m_Stack.pop_back(); }

// Hands the caller the keys, then opens the object as an ordinary record. Each key has to be read
// by name like a field, or checkUnknown will reject it when the record ends.
bool JsonReader::BeginMap(std::string_view name, std::vector<std::string>& keys) {
  const json* j = find(name);
  if (!j) return false;
  if (!j->is_object()) Fail(name, "expected an object, got " + typeName(*j));
  keys.clear();
  for (auto it = j->begin(); it != j->end(); ++it) keys.push_back(it.key());
  m_Stack.push_back(Frame{j, false, 0, {}, std::string(name)});
  return true;
}

// Writer ------------------------------------------------------------------------------------------------------

void JsonWriter::put(std::string_view name, json value) {
  json& top = *m_Stack.back();
  if (top.is_array()) {
    top.push_back(std::move(value));
  } else {
    top[std::string(name)] = std::move(value);
  }
}

// As the data writes it: relative to the assets folder, where a reader takes it from.
void JsonWriter::Field(std::string_view name, TemplateRef& v) {
  if (!v) return put(name, nullptr);
  const std::filesystem::path relative =
      std::filesystem::path(v->Path()).lexically_relative(Assets::Root().lexically_normal());
  // With the root at /game/assets, /game/assets/ui/a.json is written as ui/a.json. A path outside
  // the root would start with "..", so it is written as it stands, as is one with no relative
  // form.
  put(name, relative.empty() || *relative.begin() == ".." ? v->Path() : relative.generic_string());
}

void JsonWriter::FieldEnum(std::string_view name, int& v, const char* const* names, int count) {
  // A value with a known name is written as that name, which the reader maps back to the same
  // index.
  if (names && v >= 0 && v < count) {
    put(name, names[v]);
  } else {
    put(name, v);
  }
}

bool JsonWriter::BeginRecord(std::string_view name) {
  json& top = *m_Stack.back();
  json* child;
  if (top.is_array()) {
    top.push_back(json::object());
    child = &top.back();
  } else {
    child = &(top[std::string(name)] = json::object());
  }
  // The pointer leads into the parent's own storage. It stays valid because nothing is added to
  // the parent until this child is popped; a later push_back may move the child, but by then no
  // pointer to it is left on the stack.
  m_Stack.push_back(child);
  return true;
}

void JsonWriter::EndRecord() { m_Stack.pop_back(); }

// n is left untouched: when writing, the caller already knows the count, and the array grows as
// elements are put.
bool JsonWriter::BeginArray(std::string_view name, size_t& n) {
  json& top = *m_Stack.back();
  json* child;
  if (top.is_array()) {
    top.push_back(json::array());
    child = &top.back();
  } else {
    child = &(top[std::string(name)] = json::array());
  }
  m_Stack.push_back(child);
  return true;
}

}  // namespace engine::internal
