// The one way any layer asks the user a question. The shell implements it
// with a modal message box; tests answer from a script. No core function
// opens a dialog itself.
#pragma once

#include <string>

namespace vide {

enum class PromptButtons { ok, yesNo, yesNoCancel };
enum class PromptAnswer { ok, yes, no, cancel };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Asks `text` under `title`; returns the button chosen. An answer that
  // cannot be given (no window, shutting down) must come back as `cancel`.
  virtual PromptAnswer Ask(const std::string& title, const std::string& text,
                           PromptButtons buttons) = 0;
};

}  // namespace vide
