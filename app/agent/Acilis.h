#pragma once
// Opening at login: the login item that starts the application hidden ("--gizli") when the user
// logs in (an XDG autostart entry on Linux), switching it on and off, and whether to ask about it
// at first launch. The decision is kept in the user defaults.

#include "platform/GirisOgesi.h"

#include <QString>
#include <optional>

namespace Acilis {

// The user default that records that a decision about opening at login was made (true).
inline constexpr const char* kararAnahtari = "acilisKarari";

// What the login item works with: the session's login items and the running executable.
struct AcilisOrtami {
    GirisOgesi& oge;
    QString calistirilabilir;
    bool paketten = true; // the program runs from a complete install prefix
};

// The system's: XDG autostart, Paket's executable.
AcilisOrtami sistemAcilisOrtami();

// The login item's file.
QString yol(const AcilisOrtami& o = sistemAcilisOrtami());

// Open at login is on: the login item's file exists.
bool acik(const AcilisOrtami& o = sistemAcilisOrtami());

// The system does not hold the login item for the user's approval.
bool izinli(const AcilisOrtami& o = sistemAcilisOrtami());

// Switches open at login on and records the decision; a current file is left alone. None on
// success or when nothing may be touched, else the text to show.
[[nodiscard]] std::optional<QString> ac(const AcilisOrtami& o = sistemAcilisOrtami());

// Switches open at login off and records the decision.
void kapat(const AcilisOrtami& o = sistemAcilisOrtami());

// Whether to offer the open-at-login question at first launch; switches it on, without asking, on
// a fresh installation, and rewrites the file of a moved copy when it is on.
bool ilkAcilis(const AcilisOrtami& o = sistemAcilisOrtami());

} // namespace Acilis
