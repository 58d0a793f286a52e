/*
 * Prepares what a test needs to use a restic repository: it checks the programs, points the tested
 * code at them through environment variables and runs restic itself on request. The transport
 * chosen in the constructor decides what `doldur` writes into the settings. An ssh test passes
 * those filled settings to `guvenKur` before it connects, and `calistir` takes the script that
 * `parolaKomutu` wrote.
 */
#include "tests/support/SunucuDeposu.h"
#include "tests/support/TestGrubu.h"

#include "server/Ssh.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

// Root passes file modes by two capabilities. With both out of the bounding set, the exec of
// restic cannot give them back.
QString SunucuDeposu::kullaniciRestici(GeciciOrtam& ortam) {
    if (::geteuid() != 0) return restic;
    const QString program = ortam.yol("kisitli-restic");
    ortam.dosya("kisitli-restic",
                "#!/bin/sh\nexec /usr/bin/setpriv --bounding-set=-dac_override,-dac_read_search "
                "--inh-caps=-all " +
                    restic.toUtf8() + " \"$@\"\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return program;
}

SunucuDeposu::SunucuDeposu(GeciciOrtam& ortam, Tasima tasima) : ortam_(ortam), tasima_(tasima) {
    if (!QFileInfo(restic).isExecutable()) {
        neden_ = QStringLiteral("restic is not installed (Debian package restic)");
        return;
    }
    // Comes after the check for restic, so that a test about to be skipped does not also fail for
    // its group.
    gercekIsDenetimi("a restic repository");
    ortam_.ayarla("OMBREL_RESTIC", restic);
    if (tasima_ == Tasima::sftp) {
        if (!QFileInfo(sftpSunucusu).isExecutable()) {
            neden_ = QStringLiteral("sftp-server is not installed (Debian package openssh-sftp-server)");
            return;
        }
        ortam_.ayarla("OMBREL_SFTP_KOMUT", sftpSunucusu);
        surum_ = Restic::surumu(restic);
        return;
    }
    sshd_ = std::make_unique<YerelSshd>(ortam_.yol("sshd"));
    if (!sshd_->hazir()) {
        neden_ = sshd_->hata();
        return;
    }
    ortam_.ayarla("OMBREL_DURUM", ortam_.kok() + QStringLiteral("/Dravik Ombrel deneme/com.ornek.ombrel"));
}

// After `durdur` there is no server object, and even an ssh repository gets the example address
// here: settings meant to name the stopped server have to be filled before it stops.
void SunucuDeposu::doldur(SunucuAyari& a) const {
    if (tasima_ == Tasima::ssh && sshd_) {
        a.adres = sshd_->adres();
        a.port = sshd_->port();
    } else {
        a.adres = QStringLiteral("yedek@sunucu.example");
    }
    a.depoYolu = ortam_.kok() + QStringLiteral("/depo");
}

// The order matters: the key must exist before its public half can be read and authorized. A
// failed ASSERT leaves this function only; the calling test goes on unless it checks for a fatal
// failure.
void SunucuDeposu::guvenKur(const SunucuAyari& a) const {
    ASSERT_TRUE(sshd_) << "no loopback server in this repository";
    ASSERT_EQ(Ssh::anahtarOlustur(), std::nullopt);
    const std::optional<QString> acik = Ssh::acikAnahtar(a);
    ASSERT_TRUE(acik);
    ASSERT_TRUE(sshd_->yetkilendir(*acik));
    const auto k = Ssh::sunucuAnahtari(a);
    ASSERT_TRUE(k);
    ASSERT_EQ(Ssh::sunucuyuOnayla(k->satirlar), std::nullopt);
}

QString SunucuDeposu::parolaKomutu(const SunucuAyari& a, const QByteArray& parola) const {
    const QString dosya = ortam_.dosya(QStringLiteral("parola"), parola + '\n');
    QFile::setPermissions(dosya, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The script answers to `--depo-parolasi` followed by the repository exactly as `a.depo()`
    // writes it. That text and the file's path stand in single quotes in the script, so neither
    // may hold a single quote.
    const QString komut =
        ortam_.dosya(QStringLiteral("parola-komutu"),
                     "#!/bin/sh\n[ \"$1\" = --depo-parolasi ] && [ \"$2\" = '" + a.depo().toUtf8() +
                         "' ] || exit 1\nexec cat '" + QFile::encodeName(dosya) + "'\n");
    QFile::setPermissions(komut, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return komut;
}

Sonuc SunucuDeposu::calistir(const SunucuAyari& a, const QString& parolaKomutu, const QStringList& argumanlar,
                             const Restic::SatirIslemi& satir, const Restic::DurTesti& dur) const {
    Sonuc s = Restic::yurut(restic, Restic::secenekler(a, parolaKomutu, surum_) + argumanlar, satir, dur);
    s.kod = Restic::kodDuzelt(s.kod, s.cikti, surum_);
    return s;
}
