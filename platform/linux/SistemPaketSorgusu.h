#pragma once
// The package queries of a Debian system: "flatpak list" for the applications, "apt-mark showmanual"
// for the packages installed by hand, "dpkg-query -W" for their versions and "brew info" for
// Homebrew's. Their output goes to the runner's capture, their error output to /dev/null, so a
// warning never spoils a list.

#include "platform/PaketSorgusu.h"

class SistemPaketSorgusu final : public PaketSorgusu {
public:
    SistemPaketSorgusu(Calistirici& calistirici, PaketProgramlari programlar)
        : c_(calistirici), p_(std::move(programlar)) {}
    std::optional<PaketListesi> uygulamalar() override;
    std::optional<PaketListesi> elleKurulanlar() override;
    std::optional<BrewCevabi> homebrew() override;

private:
    Calistirici& c_;
    PaketProgramlari p_;
};
