/*
 * Answers whether each user-granted permission is there, and opens the settings place for the
 * background agent. The checks for disk access, agent and notifications first ask denemede(),
 * which short-circuits them to true; bildirimIste() skips that shortcut and measures. Agent and
 * notification answers come from the objects passed in, while disk access is tried directly on the
 * file system.
 */
#include "core/Izinler.h"

#include "core/Deneme.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether the folder can be listed (an empty one too).
bool listelenir(const QString& klasor) {
    DIR* d = ::opendir(QFile::encodeName(klasor).constData());
    if (!d) return false;
    // readdir() returns null both at the end and on an error, and only errno tells them apart, so
    // it must be zero before the loop.
    errno = 0;
    while (::readdir(d)) {
    }
    const bool tamam = errno == 0;
    ::closedir(d);
    return tamam;
}

QString ortam(const QString& ad) {
    return Deneme::e().value(ad);
}

} // namespace

namespace Izinler {

bool denemede() {
    return Deneme::e().contains(QStringLiteral("OMBREL_DURUM")) &&
           !Deneme::e().contains(QStringLiteral("OMBREL_IZIN_DENE"));
}

bool tamDiskErisimi(const std::optional<TamDiskYoklamasi>& yoklama) {
    if (denemede()) return true;
    std::optional<TamDiskYoklamasi> y = yoklama;
    if (!y) {
        // The environment is consulted only when the caller gave no probe; an unset or empty value
        // leaves none.
        if (auto kanca = Deneme::ayar(QStringLiteral("OMBREL_TCC_YOL")); kanca && !kanca->isEmpty())
            y = TamDiskYoklamasi{*kanca, ortam(QStringLiteral("HOME"))};
    }
    if (!y) return true;
    const int fd = ::open(QFile::encodeName(y->dosya).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // errno still belongs to open() here, so no other call may come between. A missing file
    // (ENOENT) is no refusal and falls through to the folder test.
    if (errno == EPERM || errno == EACCES) return false;
    return !y->klasor.isEmpty() && listelenir(y->klasor);
}

bool arkaPlan(AjanSorgusu& ajan) {
    if (denemede()) return true;
    if (!ajan.kurulu()) return false;
    return ajan.durum() != AjanDurumu::onayBekliyor;
}

void bildirimDurumu(const std::function<void(bool)>& sonuc, BildirimIzni& izin) {
    if (!sonuc) return;
    if (denemede()) {
        sonuc(true);
        return;
    }
    sonuc(izin.izinli());
}

bool bildirimServisi(BildirimIzni& izin) {
    return denemede() || izin.servisVar();
}

void bildirimIste(const std::function<void(bool)>& sonuc, BildirimIzni& izin) {
    const bool cevap = izin.izinli();
    if (sonuc) sonuc(cevap);
}

void ayarlariAc(const QString& adres, const Acici& ac) {
    if (adres.isEmpty() || !ac) return;
    // Paths are recognised separately because one like "/home/a" has no scheme and would fail the
    // URL test below.
    const bool yol = QDir::isAbsolutePath(adres);
    const QUrl url(adres, QUrl::StrictMode);
    if (!yol && (!url.isValid() || url.scheme().isEmpty())) return;
    ac(adres);
}

void tamDiskAyari(const Acici&) {}

void bildirimAyari(const Acici&) {}

void arkaPlanAyari(const Acici& ac) {
    QString ayarlar = ortam(QStringLiteral("XDG_CONFIG_HOME"));
    if (ayarlar.isEmpty()) ayarlar = ortam(QStringLiteral("HOME")) + QStringLiteral("/.config");
    const QString otomatik = ayarlar + QStringLiteral("/autostart");
    // With HOME "/home/a" and no XDG_CONFIG_HOME this opens "/home/a/.config/autostart", or
    // "/home/a/.config" while the former is missing.
    ayarlariAc(QFileInfo::exists(otomatik) ? otomatik : ayarlar, ac);
}

} // namespace Izinler
