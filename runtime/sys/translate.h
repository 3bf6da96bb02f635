// User-visible texts go through Qt's translator with the context "vardo-ide".
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vardo::sys {

inline constexpr const char* TranslationContext = "vardo-ide";

// The translation of `text`, or the text itself when there is none (also
// when no QCoreApplication exists yet).
std::string GetTranslatedString(std::string_view text);
QString GetTranslatedQString(const char* text);

}  // namespace vardo::sys
