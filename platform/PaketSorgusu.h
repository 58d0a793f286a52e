#pragma once
// The system's package managers as the installed-program inventory asks them: the desktop
// applications of the application store (Flatpak), the packages the user installed by hand (apt)
// and what Homebrew installed. Gives plain facts; the inventory makes its entries and writes its
// warnings.

#include "platform/Calistirici.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One installed package as its manager lists it.
struct KuruluPaket {
    QString kimlik; // the manager's id: a Flatpak application id, a package name ("name:arch" abroad)
    QString ad;     // display name; "" when the manager gives none
    QString surum;  // version; "" when unknown

    bool operator==(const KuruluPaket&) const = default;
};

// The answer of one query: the manager's exit status and, at status 0, its packages, each id once in
// the manager's order.
struct PaketListesi {
    int kod = 0;
    std::vector<KuruluPaket> paketler;
};

// Homebrew's answer: its exit status and its standard output (the JSON of "brew info --json=v2
// --installed" at status 0).
struct BrewCevabi {
    int kod = 0;
    QByteArray json;
};

class PaketSorgusu {
public:
    virtual ~PaketSorgusu() = default;
    // The installed Flatpak applications (user and system installations, each id once); none when
    // the system has no Flatpak.
    virtual std::optional<PaketListesi> uygulamalar() = 0;
    // The packages installed by hand, with their versions where the package database gives them (a
    // failed version query leaves them out); none when the system has no such package manager.
    virtual std::optional<PaketListesi> elleKurulanlar() = 0;
    // What Homebrew installed (casks and formulae), as brew reports it; none when the system has no
    // brew. Bounded in time: a hung brew ends after about ten minutes with a non-zero status.
    virtual std::optional<BrewCevabi> homebrew() = 0;
};

// The programs the Linux queries run; none: that manager is absent.
struct PaketProgramlari {
    std::optional<QString> flatpak;   // flatpak
    std::optional<QString> aptMark;   // apt-mark, the packages installed by hand
    std::optional<QString> dpkgQuery; // dpkg-query, their versions
    std::optional<QString> brew;      // brew (Homebrew, also Linuxbrew)
};

namespace PaketSorgulari {

// The system's programs at their usual absolute paths, those that are executable files; brew the
// first of /home/linuxbrew/.linuxbrew/bin/brew, /opt/homebrew/bin/brew and /usr/local/bin/brew.
PaketProgramlari sistemProgramlari();

// The system's package managers, asked through `calistirici` with `programlar`.
std::unique_ptr<PaketSorgusu> sistem(Calistirici& calistirici,
                                     const PaketProgramlari& programlar = sistemProgramlari());

} // namespace PaketSorgulari
