#pragma once
// The support report: one text file that holds what the maker needs to understand a case (version,
// system, permissions, settings, last result, last errors, the log's tail), without any secret.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace DestekRaporu {

// Where a written report goes: a new mail with it attached, else the file shown in the file manager.
struct Paylasim {
    // (recipient, subject, body, file) -> true when a mail program took it
    std::function<bool(const QString&, const QString&, const QString&, const QString&)> eposta;
    std::function<void(const QString&)> goster;
};
Paylasim masaustu();

// The report's text at the moment `simdi`. Never fails: a file that cannot be read is reported as
// "(none)" (settings, last result) or as nothing (last errors, log). The settings appear with their
// free texts, commands and server addresses hidden ("(hidden, 214 characters)": the shape and the
// lengths stay), and each of those values, as it stands, without the spaces around it, line by line
// and the address's server part, is hidden as "(hidden)" wherever else it appears (a log line names the
// server, an error output the heartbeat or a command's line); a setting at its default stays.
QString metin(const QDateTime& simdi);
QString metin();

// The last `n` lines of a text: cut at every line feed (a final one gives an empty last piece), the
// last `n` pieces joined again with line feeds.
QString sonSatirlar(const QString& metin, int n);

// Writes the report to "<state folder>/destek/Ombrel-support-<yyyy-MM-dd_HHmmss>.txt" (local time,
// replacing a report of the same second; folder 0700, file 0600) and offers it by mail, or shows it in the
// file manager. Gives the written file, or none when the folder or the file could not be written (the caller
// sounds the alert).
[[nodiscard]] std::optional<QString> olustur(const Paylasim& paylasim = masaustu());

} // namespace DestekRaporu
