/*
 * Keeps one built archive in the cache beside a ".kimlik" text that says what it was built from,
 * and has it rebuilt when that text no longer matches. The text joins the version, a SHA-256 over
 * the state of the application's items and the install prefix. hazirla compares it with the stored
 * one, lets the caller's function build at a path of this process, renames the result into place
 * and writes the text last, so an archive without its text counts as stale.
 */
#include "engine/KurtulusOnbellegi.h"

#include "core/Dosya.h"
#include "core/Yol.h"
#include "engine/Kurtulus.h"
#include "platform/DosyaSistemi.h"
#include "platform/Paket.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace KurtulusOnbellegi {

namespace {

QString kimlikYolu() {
    return yol() + QStringLiteral(".kimlik");
}

// Adds one item as its path, a space, three numbers of its state and a line end. A missing item
// adds " -" instead, so its disappearance changes the digest too.
void durumEkle(QCryptographicHash& h, const QString& kok, const QString& goreli) {
    h.addData(goreli.toUtf8());
    if (const auto d = DosyaSistemi::durum(kok + QLatin1Char('/') + goreli))
        h.addData(QStringLiteral(" %1 %2 %3\n")
                      .arg(static_cast<qint64>(d->boy))
                      .arg(d->zamanNs)
                      .arg(d->dugum)
                      .toUtf8());
    else
        h.addData(QByteArrayLiteral(" -\n"));
}

} // namespace

QString yol() {
    return Yol::onbellek() + QLatin1Char('/') + Kurtulus::dmgAdi();
}

QString yapimYeri() {
    return Yol::onbellek() + QStringLiteral("/.yapiliyor-%1-").arg(QCoreApplication::applicationPid()) +
           Kurtulus::dmgAdi();
}

QString kimlik() {
    const QString onek = Paket::onek();
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& parca : Paket::uygulamaParcalari()) {
        QStringList adlar{parca};
        // Hidden and System bring in dot files, broken links and special files, whose changes
        // would otherwise go unnoticed. When the part is a plain file the walk finds nothing and
        // its own name, already in the list, stands alone.
        QDirIterator it(onek + QLatin1Char('/') + parca,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        // Cuts the prefix and its slash: with "/usr", "/usr/bin/x" loses 5 characters and becomes
        // "bin/x".
        while (it.hasNext())
            adlar << it.next().mid(onek.size() + 1);
        // A folder walk has no fixed order; unsorted, an unchanged tree could give another digest.
        std::sort(adlar.begin(), adlar.end());
        for (const QString& ad : adlar)
            durumEkle(h, onek, ad);
    }
    return Kurtulus::surumYapi() + QLatin1Char(' ') + QString::fromLatin1(h.result().toHex()) +
           QLatin1Char(' ') + onek;
}

bool guncel() {
    // Without a stored text the answer is false at once, and the costly walk in kimlik() is
    // spared.
    const auto kayit = Dosya::oku(kimlikYolu());
    return kayit && *kayit == kimlik() && QFile::exists(yol());
}

std::optional<QString> hazirla(const std::function<std::optional<QString>(const QString&)>& yap) {
    // The identity is taken before the build: a prefix changed meanwhile is built again next time.
    const QString k = kimlik();
    if (const auto kayit = Dosya::oku(kimlikYolu()); kayit && *kayit == k && QFile::exists(yol()))
        return std::nullopt;
    QDir().mkpath(Yol::onbellek());
    const QString yapilan = yapimYeri();
    if (auto hata = yap(yapilan)) return hata;
    // The old identity goes first: a stop between the two steps leaves a cache that is built again.
    QFile::remove(kimlikYolu());
    // Both paths lie in the cache folder, so the rename stays within one folder and replaces the
    // old archive in one step.
    if (::rename(QFile::encodeName(yapilan).constData(), QFile::encodeName(yol()).constData()) != 0) {
        // Saved first, as removing the file may overwrite errno.
        const int hataNo = errno;
        QFile::remove(yapilan);
        return QStringLiteral("rename: ") + QString::fromLocal8Bit(std::strerror(hataNo));
    }
    // On failure the new archive stays without its text, so the next call builds it again.
    if (!Dosya::atomikYaz(kimlikYolu(), k.toUtf8()))
        return QStringLiteral("the archive's record in the cache could not be written");
    return std::nullopt;
}

} // namespace KurtulusOnbellegi
