#pragma once
// The test-mode switches: a snapshot of the environment, whether the process runs under the test
// harness (`OMBREL_DURUM` present), and the test hooks that only count in test mode.

#include <QHash>
#include <QString>
#include <optional>

namespace Deneme {

// The process environment, read once at first use and kept for the life of the process.
const QHash<QString, QString>& e();

// True when the environment snapshot holds OMBREL_DURUM (any value, the empty text too).
bool etkin();

// The value of a test hook: the variable's value in test mode, otherwise none.
std::optional<QString> ayar(const QString& ad);

// The program of the dry runs: OMBREL_PROVA_RSYNC in test mode when set, else the system's rsync.
QString provaRsync();

// Appends one line to the layout log that OMBREL_DUZEN_GUNLUGU names (with or without test mode):
// the time in Unix seconds with three decimals, a blank, `metin` and a line feed, in one write. The
// file is emptied when the process first writes to it; without the variable, or when it cannot be
// opened, nothing is written. Any thread.
void yaz(const QString& metin);

// A truth value as the layout log writes it: "true" or "false".
inline QString dogru(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Forgets the snapshot and closes the layout log, so that the next use reads the environment again
// (and empties the log anew). For tests only.
void testIcinSifirla();

} // namespace Deneme
