#pragma once
// A restic repository on a server of the test's own, reached in one of two ways:
//   ssh   behind a loopback sshd, logged in with our own key, as a user's server is; the state
//         folder's path holds blanks (they reach the known-hosts path and our key's path) and
//         names a test identifier, so that the executable's runs count as test runs;
//   sftp  through a local sftp-server that stands in for the whole ssh login (OMBREL_SFTP_KOMUT,
//         heeded in test mode only), at an address that is never dialled.
// Either way OMBREL_RESTIC names Debian's restic and the repository is "<root>/depo" (not created:
// the tests create it through what they test). `neden()` says why it cannot be had, for GTEST_SKIP.

#include "core/SunucuAyari.h"
#include "server/Restic.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/YerelSshd.h"

#include <QString>
#include <memory>
#include <optional>

class SunucuDeposu {
public:
    enum class Tasima { ssh, sftp };

    static inline const QString restic = QStringLiteral("/usr/bin/restic");
    static inline const QString sftpSunucusu = QStringLiteral("/usr/lib/openssh/sftp-server");

    // The restic a user runs: as root, a wrapper in `ortam` that runs restic without the rights that
    // read past file modes, so that an unreadable file stays unreadable; `restic` itself otherwise.
    static QString kullaniciRestici(GeciciOrtam& ortam);

    // Starts the server (ssh) and sets the environment of `ortam`, which outlives this.
    SunucuDeposu(GeciciOrtam& ortam, Tasima tasima);

    std::optional<QString> neden() const { return neden_; }
    // The server's address, its port with ssh, and the repository's folder, into `a`.
    void doldur(SunucuAyari& a) const;
    // The loopback server (ssh only).
    YerelSshd& sshd() const { return *sshd_; }
    // Stops the loopback server, as a server that goes down does (ssh only).
    void durdur() { sshd_.reset(); }
    // Our key made and authorized on the server and the server's key trusted, as the setup does
    // before anything else (ssh only). A step that fails fails the test.
    void guvenKur(const SunucuAyari& a) const;

    // A password command that answers `parola` for the repository of `a` alone (and fails for any
    // other), from a file only its owner reads; for restic run straight through the runner.
    QString parolaKomutu(const SunucuAyari& a, const QByteArray& parola) const;
    // restic's version (sftp only; nothing when restic does not tell it).
    std::optional<Restic::ProgramSurumu> surum() const { return surum_; }
    // restic with the options of `a` and that password command, its exit code read as the engine
    // reads it.
    Sonuc calistir(const SunucuAyari& a, const QString& parolaKomutu, const QStringList& argumanlar,
                   const Restic::SatirIslemi& satir = {}, const Restic::DurTesti& dur = {}) const;

private:
    GeciciOrtam& ortam_;
    Tasima tasima_;
    std::unique_ptr<YerelSshd> sshd_;
    std::optional<Restic::ProgramSurumu> surum_;
    std::optional<QString> neden_;
};

#define SUNUCU_DEPOSU_YOKSA_ATLA(depo)                                                                       \
    do {                                                                                                     \
        if ((depo).neden()) GTEST_SKIP() << (depo).neden()->toStdString();                                   \
    } while (0)
