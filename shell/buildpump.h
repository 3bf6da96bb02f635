// The GUI side of a running build: between bursts of make's output the
// event loop gets a turn, so the window repaints and the user can stop the
// build (Project > Stop Build).
#pragma once

#include <functional>

#include "buildsystem/driver/driver.h"

namespace vide {

class ShellBuildPump : public BuildPump {
public:
  // `stopRequested` reads the project view's stopBuild.
  explicit ShellBuildPump(std::function<bool()> stopRequested) : stopRequested_(std::move(stopRequested)) {}
  bool ProcessInput() override;
  void UpdateDisplay() override;
  bool StopRequested() const override { return stopRequested_ && stopRequested_(); }
  int WaitTimeoutMs() const override { return 8; }
  int turns() const { return turns_; }

private:
  std::function<bool()> stopRequested_;
  int turns_ = 0;
};

}  // namespace vide
