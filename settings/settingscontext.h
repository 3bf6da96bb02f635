#pragma once
// The settings module's meeting points, created by the application in module
// order and destroyed in reverse (members are declared in creation order).
// Tests create fresh ones; nothing here is a static global.

#include <memory>

#include "settings/idesettings.h"
#include "settings/settingscontainer.h"

namespace vide {

class SettingsContext {
 public:
  explicit SettingsContext(SettingsLocations locations = SettingsLocations::FromEnvironment())
      : ideSettings_(IDESettings::MakeFresh()), settingsContainer_(*this, std::move(locations)) {}
  SettingsContext(const SettingsContext&) = delete;
  SettingsContext& operator=(const SettingsContext&) = delete;

  const IDESettingsModuleInstances& module() const { return module_; }
  IDEConfigHolder& ideConfig() { return ideConfig_; }
  IDESettings& ideSettings() { return *ideSettings_; }
  const IDESettings& ideSettings() const { return *ideSettings_; }
  // The loaded settings replace the current ones in place: whoever holds a
  // reference to ideSettings() keeps seeing the live settings after a reload.
  void setIdeSettings(std::unique_ptr<IDESettings> s) {
    if (s) *ideSettings_ = std::move(*s);
  }
  IDESettingsContainer& settingsContainer() { return settingsContainer_; }

  // The active colour scheme (chosen by CompleteColorSchemes).
  const std::shared_ptr<IDEColorScheme>& colorScheme() const { return colorScheme_; }
  void setColorScheme(std::shared_ptr<IDEColorScheme> s) { colorScheme_ = std::move(s); }

 private:
  IDESettingsModuleInstances module_;
  IDEConfigHolder ideConfig_;
  std::unique_ptr<IDESettings> ideSettings_;
  std::shared_ptr<IDEColorScheme> colorScheme_;
  IDESettingsContainer settingsContainer_;
};

}  // namespace vide
