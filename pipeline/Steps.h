#pragma once
// What the pipeline steps of tarvelo-cli share: each failure carries the exit
// code the program ends with.
#include <stdexcept>
#include <string>

namespace tarvelo::pipeline {

inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitFailed = 2;
inline constexpr int kExitToolMissing = 3;   // 7zz or osslsigncode is not installed
inline constexpr int kExitPackFailed = 4;    // 7zz could not pack the folder
inline constexpr int kExitVersionFailed = 5; // the version information could not be put in
inline constexpr int kExitSignFailed = 6;    // osslsigncode could not sign

class StepError : public std::runtime_error {
 public:
  StepError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};


}  // namespace tarvelo::pipeline
