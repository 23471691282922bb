#pragma once
// What the ironSource kit's notifications carry, in place of the kit's own types while the kit is not in the build:
// whatever they are made with, they answer fixed texts, so every failure this adapter reports reads 100,
// "Dummy Description".
#include <string>

namespace TovrinSDKSlim {

class IronSourceError {
 public:
  IronSourceError(int i_ErrorCode, std::string i_ErrorDescription)
      : m_ErrorCode(i_ErrorCode), m_ErrorDescription(std::move(i_ErrorDescription)) {}
  std::string getErrorCode() const { return "100"; }
  std::string getCode() const { return "100"; }
  std::string getDescription() const { return "Dummy Description"; }

 private:
  [[maybe_unused]] int m_ErrorCode;
  [[maybe_unused]] std::string m_ErrorDescription;
};

class IronSourcePlacement {
 public:
  IronSourcePlacement(std::string i_PlacementName, std::string i_RewardName, int i_RewardAmount)
      : m_PlacementName(std::move(i_PlacementName)),
        m_RewardName(std::move(i_RewardName)),
        m_RewardAmount(i_RewardAmount) {}
  std::string getPlacementName() const { return "Dummy Placement"; }
  std::string getRewardName() const { return "Dummy Reward Name"; }

 private:
  [[maybe_unused]] std::string m_PlacementName;
  [[maybe_unused]] std::string m_RewardName;
  [[maybe_unused]] int m_RewardAmount;
};

}  // namespace TovrinSDKSlim
