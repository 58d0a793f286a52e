#pragma once
// The one gateway to restic: finds the program, builds the global options of every call (repository,
// password command, cache, SFTP transport), runs it with a cleaned environment, streams or collects
// its output, stops it on request without leaving a lock, and turns a failure into one sentence.

#include "core/SunucuAyari.h"
#include "platform/Calistirici.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Restic {

// The restic release whose command lines and JSON output the server engine is written for.
QString surum();

// The restic executable: OMBREL_RESTIC in test mode when set and not empty (unchecked), else the
// system's /usr/bin/restic when it is executable, else none.
std::optional<QString> yol();

// restic's cache folder: the state folder + "/restic-onbellek".
QString onbellek();

// A restic release as "restic version" names it.
struct ProgramSurumu {
    int ana = 0, orta = 0, alt = 0;
    auto operator<=>(const ProgramSurumu&) const = default;
};
// The release of the program at `program`, asked once per path and process; none when it cannot be
// told. Callers treat none like the oldest supported release (0.14), whose forms newer ones accept.
std::optional<ProgramSurumu> surumu(const QString& program);
// Reads "restic 0.14.0 compiled with ..." and the like.
std::optional<ProgramSurumu> surumCoz(const QString& metin);

// The test setting that replaces the SSH transport by another program: OMBREL_SFTP_KOMUT in test mode
// when not empty, else none. restic, the connection test and the fullness query all obey this one
// answer, so outside test mode the variable changes nothing.
std::optional<QString> sftpKomutu();

// The SSH options of restic's transport: Ssh::secenekler, with the known-hosts file named through the
// variable OMBREL_SSH_BILINENLER, which every restic run carries in its environment.
QStringList sshSecenekleri(const SunucuAyari& ayar);

// The global options, in order: -r <depo>, --password-command "<exe>" --depo-parolasi "<depo>",
// --cache-dir <onbellek>, -o sftp.connections=4, -o <transport>. `parolaProgrami` is the program
// restic runs for the password (our own executable); `surum` picks the transport's form: sftp.args
// from 0.16 on, else an sftp.command that runs /usr/bin/ssh with the same options. With
// sftpKomutu() the transport is "sftp.command=" + its value.
QStringList secenekler(const SunucuAyari& ayar, const QString& parolaProgrami,
                       const std::optional<ProgramSurumu>& surum);
// The same for our own executable (in test mode OMBREL_PAROLA_PROGRAMI when not empty) and the
// release of yol().
QStringList secenekler(const SunucuAyari& ayar);

using SatirIslemi = std::function<void(const QString&)>;
using DurTesti = std::function<bool()>;

// Runs restic with the global options of `ayar` followed by `argumanlar` and blocks until it ended.
// With `satir` every line of standard output (without its line feed) is passed on the calling thread
// as soon as it is complete; without it standard output is read and dropped. Either way `cikti`
// holds only the error output, where restic writes its own messages and ssh's: its standard output
// names folders and items (a restore's "restoring <Snapshot ... of [paths]>"), which must never be
// read as a cause. The error output, when there is any, follows after a line feed. `dur` is
// asked at launch and every 0.2 s; when it answers true restic gets SIGINT, so that it removes its
// repository lock, then SIGTERM after 15 s and SIGKILL after 5 s more if it has not ended. A lost
// SFTP connection (a line of restic's error output that ends in ": connection lost") is
// stopped the same way: restic would only retry it for minutes, as it never reconnects. A release
// without the exit codes 10, 11 and 12 has them derived from its messages. 127: restic is missing or
// could not start; 2: settings that Ssh::ayarHatasi() refuses (the reason in cikti).
Sonuc calistir(const SunucuAyari& ayar, const QStringList& argumanlar, const SatirIslemi& satir = {},
               const DurTesti& dur = {});

// The runner under calistir, for a complete argument list (global options included) and a given
// program. The environment loses the RESTIC_PASSWORD*, RESTIC_REPOSITORY* variables and gains
// OMBREL_SSH_BILINENLER (Ssh::bilinenler()); standard input is the null device. restic runs in a
// process group of its own, so signals sent to the caller's group (the window's stop) do not reach
// it; a stop reaches it only through `dur`.
Sonuc yurut(const QString& program, const QStringList& argumanlar, const SatirIslemi& satir = {},
            const DurTesti& dur = {});

// The result of a JSON run: the exit status, the standard-output lines joined with line feeds, and
// the error output trimmed.
struct JsonSonuc {
    int kod = 0;
    QString json;
    QString hata;
};
// calistir with "--json" appended, in line mode, with no stop test.
JsonSonuc json(const SunucuAyari& ayar, const QStringList& argumanlar);
// The same through yurut.
JsonSonuc json(const QString& program, const QStringList& argumanlar);

// Gives restic releases before 0.17 (0.17.1 for 12) the exit codes of newer ones: 10 no repository,
// 11 locked, 12 wrong password, read from restic's own words (kendiSozleri) of an exit with status 1.
int kodDuzelt(int kod, const QString& cikti, const std::optional<ProgramSurumu>& surum);

// restic's output without its reports about single items (a JSON error message naming its "item",
// "error: <operation> /<path>: <reason>", "ignoring error for /<path>: <reason>"): what is left are
// restic's and ssh's own words, in which no file's name can pass for a fault of the server.
QString kendiSozleri(const QString& cikti);

// The user's sentence for a failed run: first by exit code, then by the first listed text that
// kendiSozleri(cikti) contains (case-sensitive), else "The server backup failed.". Translated for
// the locale.
QString anlam(int kod, const QString& cikti);

} // namespace Restic
