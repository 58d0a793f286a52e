#pragma once
// The system's own SSH identity toward the backup server: its ed25519 key, the known-hosts file that
// holds the one server identity the user confirmed, the option set of every key-based connection,
// remote commands, the SFTP connection test and the one-time upload of the public key.

#include "core/SunucuAyari.h"
#include "platform/Calistirici.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Ssh {

// The system's own private key, SunucuAyari::sshKlasoru() + "/dravik-ombrel_ed25519" (its public half beside
// it, ".pub").
QString kendiAnahtari();
// The system's own known-hosts file, SunucuAyari::sshKlasoru() + "/dravik-ombrel_known_hosts".
QString bilinenler();
// True when the known-hosts file exists: a server identity has been confirmed.
bool sunucuOnayli();

// None when the address, port, server folder and paths can be handed to ssh, sftp, ssh-keyscan and
// restic's transport safely; else the reason. Refused: an address without user and host, any part
// starting with "-" (ssh would read it as an option), blanks, quotes, backslashes and control
// characters (they break the quoting of the transport and the password command), a host with
// characters no host name or address holds (";", "/", "$", ...), a port outside
// 1..65535, and quotes, backslashes or control characters in the key and known-hosts paths. The one
// check of every server command: restic's runner refuses the same settings.
[[nodiscard]] std::optional<QString> ayarHatasi(const SunucuAyari& ayar);

// Creates the system's key unless the file exists (an existing key is never replaced). None on
// success, else ssh-keygen's trimmed output.
[[nodiscard]] std::optional<QString> anahtarOlustur();

// The public key text of the key in use (its ".pub" file, else derived from the private key), or none.
std::optional<QString> acikAnahtar(const SunucuAyari& ayar);

// None when the private key at `yol` can be used (readable, not a ".pub", no pass phrase), else the
// reason for the user.
[[nodiscard]] std::optional<QString> anahtarUygun(const QString& yol);

struct SunucuAnahtari {
    QString satirlar;  // the one host-key line to trust, in known-hosts format, without a line feed
    QString parmakIzi; // ssh-keygen's fingerprint line of exactly that key
};

// Asks the server for its host keys (ssh-keyscan, standard output only). Only well-formed key lines
// for this host count; of them the ed25519 key is chosen, else the first. Gives that key's line and
// fingerprint, or none when the server gave no usable key or the settings are refused.
std::optional<SunucuAnahtari> sunucuAnahtari(const SunucuAyari& ayar);

// The identity trusted for the server of `ayar` (its host and port) as the known-hosts file holds it,
// with its fingerprint; none when the file holds none for that server. Runs ssh-keygen.
std::optional<SunucuAnahtari> onayliAnahtar(const SunucuAyari& ayar);
// True when both lines carry the same key (type and key blob), whatever host they name.
bool ayniAnahtar(const SunucuAnahtari& a, const SunucuAnahtari& b);

// Records the key line that the user confirmed as the only trusted server identity, replacing the
// known-hosts file atomically (owner-only). Refuses, and leaves the file alone, unless the text is
// exactly one well-formed host-key line. None on success, else the reason.
[[nodiscard]] std::optional<QString> sunucuyuOnayla(const QString& satirlar);

// The options of every key-based connection: port, the chosen key only, no prompts, only the
// system's own known-hosts file (the global one is ignored) with strict checking, a keep-alive every
// 15 s of which three may go unanswered (a dead connection ends within 60 s), a 20 s connection
// time-out. Twenty elements, "-p" first.
QStringList secenekler(const SunucuAyari& ayar);

// Runs a remote command on the server with the key; `girdi` goes to its standard input (none: an
// empty input, never ours). Settings refused by ayarHatasi give kod 127 and the reason, unrun.
Sonuc calistir(const SunucuAyari& ayar, const QString& uzakKomut,
               const std::optional<QString>& girdi = std::nullopt);

// Tests an SFTP connection with the key. None when it works (or, with the test transport
// Restic::sftpKomutu, when the settings pass ayarHatasi), else a user message.
[[nodiscard]] std::optional<QString> dene(const SunucuAyari& ayar);

// Adds the public key to the server account with its one-time password, which reaches ssh only
// through the executable's askpass mode and an owner-only file in a private folder of the state
// folder, deleted before returning.
// None when the key was added, else a user message. Blocks until ssh has ended.
[[nodiscard]] std::optional<QString> anahtarYukle(const SunucuAyari& ayar, const QString& parola);

} // namespace Ssh
