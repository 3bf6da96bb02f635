// The object notation: JSON (project files) and VXON (workspace and settings
// files, docs/vxon.md), written from and read into registered classes.
//
// Writers walk the class's properties in registration order and leave out
// each property whose set-test is false. Readers parse the whole document
// first; a document that does not parse completely is refused (nothing is
// set, the error names line and column); then a new object is set through
// its setters. Unknown keys are ignored; values of the wrong type are skipped
// and reported as warnings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/com/objectmodel.h"

namespace vardo::com {

enum class Notation { json, vxon };

struct ParseError {
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in bytes
  std::string message;
  // "line 3, column 7: expected ',' or '}'"
  std::string ToString() const;
};

// What a read met: the parse error that refused the document, or the
// warnings of an accepted one.
struct ReadReport {
  std::optional<ParseError> error;
  std::vector<std::string> warnings;
  std::vector<std::string> unknownKeys;  // paths of keys no property answered, e.g. "options.colour"
  std::string path;  // file path, when read from a file
  // One line: "<path>:<line>:<column>: <message>" (path left out when empty),
  // or the I/O error text.
  std::string message;
};

// ---------------------------------------------------------------- parsing

// Strict JSON (RFC 8259), keys in document order. nullopt when the text is
// not exactly one JSON value (surrounding white space allowed).
std::optional<Json> ParseJSON(std::string_view text, ParseError* error = nullptr);
// VXON: JSON plus comments, identifier keys, identifier values and trailing commas.
std::optional<Json> ParseVXON(std::string_view text, ParseError* error = nullptr);
std::optional<Json> Parse(std::string_view text, Notation notation, ParseError* error = nullptr);

// ---------------------------------------------------------------- writing

// The text of `object` as `cls`, starting at indentation level `indent` (the
// opening brace is not indented; inner lines are). No trailing newline.
std::string WriteJSONObject(const ClassInfo& cls, const void* object, int indent = 0);
std::string WriteVXONObject(const ClassInfo& cls, const void* object, int indent = 0);
std::string WriteObject(const ClassInfo& cls, const void* object, Notation notation, int indent = 0);

template <class T>
std::string WriteJSONObject(const T& object, int indent = 0) {
  return WriteJSONObject(*ClassFor<T>(), &object, indent);
}
template <class T>
std::string WriteVXONObject(const T& object, int indent = 0) {
  return WriteVXONObject(*ClassFor<T>(), &object, indent);
}

// A free-form value in the writers' style.
std::string WriteJSONValue(const Json& value, int indent = 0);
std::string WriteVXONValue(const Json& value, int indent = 0);

// The object as a tree (enumerations as their names, set-tests applied).
Json ObjectToJson(const ClassInfo& cls, const void* object);

// ---------------------------------------------------------------- reading

struct ObjectDeleter {
  const ClassInfo* cls = nullptr;
  void operator()(void* p) const {
    if (p && cls && cls->destroy) cls->destroy(p);
  }
};
using ObjectPtr = std::unique_ptr<void, ObjectDeleter>;

// Reads a new object of `cls` from `text`; null when the text does not parse
// or is not an object (text form) of the class. `report` may be null.
ObjectPtr GetObject(const ClassInfo& cls, std::string_view text, Notation notation,
                    ReadReport* report = nullptr);
template <class T>
std::unique_ptr<T> GetObject(std::string_view text, Notation notation, ReadReport* report = nullptr) {
  ObjectPtr p = GetObject(*ClassFor<T>(), text, notation, report);
  return std::unique_ptr<T>(static_cast<T*>(p.release()));
}

// Reads into an existing object (its constructed values stay where the
// document says nothing). The document is parsed first: on a parse error
// the object is left untouched and false returned.
bool ReadObject(const ClassInfo& cls, void* object, std::string_view text, Notation notation,
                ReadReport* report = nullptr);
template <class T>
bool ReadObject(T& object, std::string_view text, Notation notation, ReadReport* report = nullptr) {
  return ReadObject(*ClassFor<T>(), &object, text, notation, report);
}

// ------------------------------------------------------------------ files

// Writes the object's text plus a final newline through the atomic writer.
// False (and `error` set) when the file could not be written; the old file
// is then untouched.
bool WriteObjectFile(std::string_view path, const ClassInfo& cls, const void* object,
                     Notation notation, std::string* error = nullptr);
template <class T>
bool WriteObjectFile(std::string_view path, const T& object, Notation notation,
                     std::string* error = nullptr) {
  return WriteObjectFile(path, *ClassFor<T>(), &object, notation, error);
}

// Documents are read whole into memory; a larger file is no document of ours.
inline constexpr std::uint64_t textFileSizeLimit = 256u << 20;

// Reads the whole file; std::nullopt when it cannot be read (report->message
// says why). Only a regular file (or a link to one) of at most `sizeLimit`
// bytes is read: a FIFO or a device is refused, never waited on.
std::optional<std::string> ReadTextFile(std::string_view path, ReadReport* report = nullptr,
                                        std::uint64_t sizeLimit = textFileSizeLimit);

ObjectPtr ReadObjectFile(std::string_view path, const ClassInfo& cls, Notation notation,
                         ReadReport* report = nullptr);
template <class T>
std::unique_ptr<T> ReadObjectFile(std::string_view path, Notation notation, ReadReport* report = nullptr) {
  ObjectPtr p = ReadObjectFile(path, *ClassFor<T>(), notation, report);
  return std::unique_ptr<T>(static_cast<T*>(p.release()));
}

}  // namespace vardo::com
