// Path text helpers. Pure string work: nothing here touches the file system
// except GetWorkingDir. Stored paths use '/'; on Linux the system form is '/'
// too, so MakeSystemPath and MakeSlashPath both turn '\' into '/'.
#pragma once

#include <string>
#include <string_view>

namespace vardo::sys {

// Joins `addition` to `path` with one '/' between them. An absolute
// `addition` replaces `path`; leading "./" components of `addition` are
// dropped and leading "../" components strip the last folder of `path`
// (as long as there is a named folder to strip).
std::string PathCat(std::string_view path, std::string_view addition);
// Same as PathCat; kept as its own name because callers ask for '/' explicitly.
std::string PathCatSlash(std::string_view path, std::string_view addition);

// `path` expressed relative to the folder `to` ("../" steps where needed).
// Both should be absolute or both relative. Components are compared
// exactly (Linux file identity). Empty when `path` equals `to`.
std::string MakePathRelative(std::string_view path, std::string_view to);

// Splits the first component off `path`: "a/b/c" gives part "a", rest "b/c";
// an absolute "/a/b" gives part "/", rest "a/b". Repeated separators are
// skipped. Returns false (and empty outputs) when `path` has no component.
bool SplitDirectory(std::string_view path, std::string& part, std::string& rest);

// The extension of the last component without the dot; "" when there is none.
// A leading dot ("~/.profile") does not start an extension.
std::string GetExtension(std::string_view path);
// Replaces (or adds) the extension; an empty `extension` removes it.
std::string ChangeExtension(std::string_view path, std::string_view extension);
// The path without the extension of its last component (and its dot).
std::string StripExtension(std::string_view path);

// The last component: "/a/b/c.vx" -> "c.vx"; a trailing '/' is ignored ("/a/b/" -> "b").
std::string GetLastDirectory(std::string_view path);
// The path without its last component: "/a/b/c" -> "/a/b", "/a" -> "/", "a" -> "".
std::string StripLastDirectory(std::string_view path);
// The last two components: "/a/b/c.vx" -> "b/c.vx" (the folder and the file name).
std::string GetLastDirectoryAndFile(std::string_view path);

// True when `path` lies strictly below the folder `of`; the remainder of
// `path` below `of` goes to `rest` when given. False when either is empty
// or when `path` is `of` itself. Exact component comparison unless `ignoreCase`.
bool IsPathInsideOf(std::string_view path, std::string_view of, std::string* rest = nullptr,
                    bool ignoreCase = false);

// '\' -> '/' (the system form on Linux).
std::string MakeSystemPath(std::string_view path);
// '\' -> '/' (the stored form).
std::string MakeSlashPath(std::string_view path);
inline std::string CopyUnixPath(std::string_view path) { return MakeSlashPath(path); }
inline std::string CopySystemPath(std::string_view path) { return MakeSystemPath(path); }
inline std::string GetSystemPathBuffer(std::string_view path) { return MakeSystemPath(path); }
inline std::string GetSlashPathBuffer(std::string_view path) { return MakeSlashPath(path); }

bool IsAbsolutePath(std::string_view path);

// The process's working directory, "" when it cannot be read. The IDE never
// changes its own working directory to start a child; children get theirs
// through DualPipeOptions::workingDir.
std::string GetWorkingDir();

}  // namespace vardo::sys
