#pragma once
// The error every failed ad request carries: the network's code and its description.
#include <string>

namespace TovrinSDKSlim {

class IAdNetworkError {
 public:
  // Networks that report the code as text: anything but a whole decimal number reads as 0.
  IAdNetworkError(const std::string& errorCode, std::string errorDescription);
  IAdNetworkError(int errorCode, std::string errorDescription);

  int getErrorCode() const { return code; }
  int getCode() const { return code; }
  const std::string& getDescription() const { return description; }
  // "code : description"
  std::string ToString() const;

  std::string description;
  int code = 0;
};

}  // namespace TovrinSDKSlim
