/*
 * Looks texts up through QCoreApplication::translate under one shared context, for QString and
 * std::string callers.
 */
#include "runtime/sys/translate.h"

#include <QCoreApplication>

namespace vardo::sys {

QString GetTranslatedQString(const char* text) {
  if (!text) return QString();
  return QCoreApplication::translate(TranslationContext, text);
}

std::string GetTranslatedString(std::string_view text) {
  if (text.empty()) return std::string();
  // A string_view need not be null-terminated, but translate reads a C string.
  std::string source(text);
  QString translated = QCoreApplication::translate(TranslationContext, source.c_str());
  if (translated.isNull()) return source;
  return translated.toStdString();
}

}  // namespace vardo::sys
