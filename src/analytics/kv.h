#pragma once
// One analytics parameter: a key and at most one value, text, whole number or real number.
#include <cstdint>
#include <string>
#include <utility>

namespace TovrinSDKSlim {

class kv {
 public:
  kv() = default;
  // The parameter forms events are built with: an int is sent as a whole number, a float as a real number, a bool as
  // the text "True" or "False".
  kv(std::string i_Key, std::string i_Value) : key(std::move(i_Key)) { SetValueString(std::move(i_Value)); }
  kv(std::string i_Key, const char* i_Value) : kv(std::move(i_Key), std::string(i_Value)) {}
  kv(std::string i_Key, int i_Value) : key(std::move(i_Key)) { SetValueLong(i_Value); }
  kv(std::string i_Key, int64_t i_Value) : key(std::move(i_Key)) { SetValueLong(i_Value); }
  kv(std::string i_Key, float i_Value) : key(std::move(i_Key)) { SetValueDouble(i_Value); }
  kv(std::string i_Key, double i_Value) : key(std::move(i_Key)) { SetValueDouble(i_Value); }
  kv(std::string i_Key, bool i_Value) : kv(std::move(i_Key), std::string(i_Value ? "True" : "False")) {}

  void ClearValues() {
    IsString = IsLong = IsDouble = false;
    valueString.clear();
    valueLong = 0;
    valueDouble = 0;
  }
  void SetValueString(std::string i_Value) {
    ClearValues();
    valueString = std::move(i_Value);
    IsString = true;
  }
  void SetValueLong(int64_t i_Value) {
    ClearValues();
    valueLong = i_Value;
    IsLong = true;
  }
  void SetValueDouble(double i_Value) {
    ClearValues();
    valueDouble = i_Value;
    IsDouble = true;
  }

  std::string key;
  bool IsString = false;
  std::string valueString;
  bool IsLong = false;
  int64_t valueLong = 0;
  bool IsDouble = false;
  double valueDouble = 0;
};

}  // namespace TovrinSDKSlim
