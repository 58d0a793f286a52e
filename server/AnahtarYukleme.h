#pragma once
// The one-time upload of the public key with the server account's password: the ssh command line,
// the remote command and the password's way into ssh (the executable's askpass mode reading an
// owner-only scratch file in a private folder of the state folder). Ssh::anahtarYukle is the entry; its
// building blocks are here for tests.

#include "core/SunucuAyari.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace AnahtarYukleme {

// The remote command: "install-ssh-key" on a storage box; elsewhere one that creates ".ssh" (700),
// starts a new line when authorized_keys lacks a final line feed (so the new key never fuses with
// the last one), appends the key read from standard input and makes the file 600.
QString uzakKomut(bool storageBox);

// ssh's arguments: port, the system's known-hosts file with strict checking, password login only
// with one prompt, a 20 s time-out, "--", the address, the remote command.
QStringList argumanlar(const SunucuAyari& ayar);

// The folder of the one-time password file: "ssh-parola" in the state folder's work folder, mode
// 0700, the user's own. The file lives there only while ssh runs; one left by a process that died
// is removed when the next upload starts. Nothing of it is in a folder that other users share.
QString parolaKlasoru();

// The askpass program: this executable, whose entry answers OMBREL_ASKPASS (empty when unknown).
QString yardimci();

// The upload with an explicit ssh program and askpass program (tests pass stand-ins). An account
// that runs the SFTP server alone refuses the command; for it the key is added to
// ~/.ssh/authorized_keys over SFTP with `sftp` (the same password), its existing lines kept. Only
// where that fails too does it say to add the key another way.
[[nodiscard]] std::optional<QString> yukle(const SunucuAyari& ayar, const QString& parola, const QString& ssh,
                                           const QString& yardimciProgram,
                                           const QString& sftp = QStringLiteral("/usr/bin/sftp"));

} // namespace AnahtarYukleme
