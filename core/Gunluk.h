#pragma once
// The log of the whole system: "gunluk.log" in the state folder, one "yyyy-MM-dd HH:mm:ss text" entry
// per call, mirrored to the system log. Several processes append at once without losing entries.

#include <QString>

namespace Gunluk {

// True when the text holds one of the technical markers ("rsync", "ERROR", "WARNING", "NOTE:", ...):
// such lines go to the system log at debug level and the log view hides them unless asked.
bool teknik(const QString& metin);

// Appends one entry (local time, a blank, the text as kacir() gives it, a line feed) with one write
// to a file opened for appending, creating the state folder and the file when missing. Never fails
// toward the caller.
void yaz(const QString& metin);

// The text of one entry on one line, whatever names it holds: "\\" for a backslash, "\n", "\r" and
// "\t", "\xNN" for other control characters and for a byte of a name that is not UTF-8 (as
// YolKodu carries it), "\uNNNN" for the C1 controls and the Unicode line and paragraph separators.
// Every other character stands as it is, so the entry stays readable.
QString kacir(const QString& metin);

// The text that kacir() was given, for readers of the log.
QString coz(const QString& satir);

// Writes to the system log only; never creates the state folder or the log file.
void sistem(const QString& metin);

} // namespace Gunluk
