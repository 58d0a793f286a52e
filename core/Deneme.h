#pragma once
// The test-mode switches: a snapshot of the environment, whether the process runs under the test
// harness (`OMBREL_DURUM` present), and the test hooks that only count in test mode.

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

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

// A decimal as the layout log writes it: the shortest form, with ".0" for whole numbers.
QString ondalik(double sayi);

// The stress run of the restore browser: its pause between two steps in milliseconds, when test
// mode is on and OMBREL_STRES reads as an unsigned whole number; none otherwise (no run).
std::optional<int> stresBeklemesi();

// The window widths the stress run steps through, in this order.
constexpr std::array<int, 6> stresGenislikleri{820, 900, 1040, 1180, 1320, 1500};

// The selections the stress run cycles through: none first; then each top-level item of the copy
// (`kokler`, in their order), each followed by its first 8 children, each of those followed by its
// first 6 children. `cocuklar` gives the children's paths of a path (nothing for a file).
std::vector<std::optional<QString>>
stresSecimleri(const QStringList& kokler, const std::function<QStringList(const QString&)>& cocuklar);

// What step `n` of the stress run does: the selection's position in a list of `uzunluk` (at least 1)
// and, every seventh step (n modulo 7 is 3), the width to give the window.
struct StresAdimi {
    size_t secim = 0;
    std::optional<int> genislik;
};
StresAdimi stresAdimi(quint64 n, size_t uzunluk);

// Forgets the snapshot and closes the layout log, so that the next use reads the environment again
// (and empties the log anew). For tests only.
void testIcinSifirla();

} // namespace Deneme
