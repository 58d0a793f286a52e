#pragma once
// One disk backup run: the entry that consumes the markers, takes the lock and runs the flow
// (engine/Akis.h), and the records it keeps between runs.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace Yedekleme {

// The record of a postponed backup, Yol::ertelendi(): the identity of the mounting that was asked
// about (Disk::takilis), a tab, the Unix time of the postponement, a line feed.
struct Erteleme {
    QString takilis;
    qint64 zaman = 0; // whole seconds since 1970

    bool operator==(const Erteleme&) const = default;
};
// Replaces the record atomically; a failed write is ignored.
void ertelemeYaz(const Erteleme& erteleme);
// The record as it stands: pieces split at tabs (empty pieces dropped), the second a whole number
// once trimmed. None when the file is missing or of another shape.
std::optional<Erteleme> ertelemeOku();

// Why the state folder cannot hold a run's files (it cannot be created, or a file cannot be made in
// it), naming the folder and the system's reason; none when it can. Creates the folder when missing.
[[nodiscard]] std::optional<QString> durumKlasoruSorunu();

// One disk backup run: automatic (the agent) or manual ("simdi", "--yedekle"). Gives the exit status.
int calistir(bool elleArg);

} // namespace Yedekleme
