#pragma once
// The repository password in the user's keyring, one item per repository address; restic asks for
// it through the application's password mode. Also generates new passwords.

#include "platform/ParolaDeposu.h"

#include <QString>
#include <optional>

namespace DepoParola {

// The keyring service of repository passwords, "com.dravik.ombrel.sunucu".
QString servis();
// The item label, "Dravik Ombrel – server".
QString etiket();

// What the password mode writes to its error output when oku() finds none: "no password in the
// keyring" when the keyring answers, "the keyring is locked", "no keyring service answers" when none
// does; restic passes it on, and the message table recognises it there.
QString yokIletisi(ParolaDepoDurumu durum = ParolaDepoDurumu::acik);

// The password stored for the repository address `depo` (SunucuAyari::depo), line breaks at both ends
// removed (spaces kept); none when missing, locked or denied. In test mode a non-empty
// OMBREL_TEST_DEPO_PAROLA is the password and the keyring is not touched.
std::optional<QString> oku(const QString& depo, ParolaDeposu& gizli);
std::optional<QString> oku(const QString& depo);

// Stores the password for `depo` and reads it back: true only when it reads back unchanged. A
// password with a line break or NUL can never read back and answers false at once. In test mode the
// mere presence of OMBREL_TEST_DEPO_PAROLA answers true and stores nothing.
bool kaydet(const QString& depo, const QString& parola, ParolaDeposu& gizli);
bool kaydet(const QString& depo, const QString& parola);

// A new password: six groups of five characters of "abcdefghijkmnpqrstuvwxyz23456789" joined with
// "-" (150 bits), drawn from the system's secure random source without bias.
QString uret();

} // namespace DepoParola
