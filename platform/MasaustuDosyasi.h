#pragma once
// The desktop-entry format of the freedesktop menus and autostart folders: reading the entries of
// a file's "[Desktop Entry]" group and its string escapes, and writing one Exec argument. A format
// only; it reads and runs nothing itself.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace MasaustuDosyasi {

// The entries of the "[Desktop Entry]" group (the last of a repeated key wins), values as written:
// comments, blank lines and other groups left out, blanks around "=" dropped. None when the text
// has no such group.
std::optional<QHash<QString, QString>> girdiler(const QByteArray& metin);

// A string value with its escapes (\s, \n, \t, \r, \\) resolved; any other backslash stays.
QString kacisCoz(const QString& deger);

// One argument of an Exec line as the file stores it: in double quotes with `"`, `` ` ``, `$` and
// `\` escaped, `%` doubled, then the file's own escapes (`\` doubled, line breaks and tabs as `\n`,
// `\t`, `\r`), so that any path reaches the program as one argument, unchanged.
QString execArgumani(const QString& arguman);

} // namespace MasaustuDosyasi
