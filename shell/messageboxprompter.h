// Questions to the user as modal message boxes owned by the main window.
#pragma once

#include "runtime/sys/prompter.h"

class QWidget;

namespace vide {

class MessageBoxPrompter : public Prompter {
public:
  explicit MessageBoxPrompter(QWidget* owner) : owner_(owner) {}
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons buttons) override;

private:
  QWidget* owner_;
};

}  // namespace vide
