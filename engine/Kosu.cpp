// The run's record and the tools its stages share.

#include "engine/Kosu.h"

#include "core/Bildirim.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Dosya.h"
#include "core/Durdurma.h"
#include "core/Yol.h"
#include "engine/IsKlasoru.h"

#include <QFile>
#include <QFileInfo>
#include <tuple>
#include <unistd.h>

namespace Yedekleme {

const QString& rsyncYolu() {
    static const QString yol = QStringLiteral("/usr/bin/rsync");
    return yol;
}

bool varVeyaBag(const QString& yol) {
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    return QFileInfo::exists(yol) || QFileInfo(yol).isSymLink();
}

QString metinVeyaBos(const QString& yol) {
    return Dosya::oku(yol).value_or(QString());
}

QString eklenen(const QString& yol, qint64 bas) {
    QFile f(yol);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(bas)) return QString();
    return QString::fromUtf8(f.readAll());
}

QString sonKarakterler(const QString& metin, qsizetype n) {
    if (metin.size() <= n) return metin;
    // With 10 code units and n = 4 the cut falls at index 6. If a low surrogate stands there, its
    // high half would be lost, so the text starts at 7 and comes out one unit shorter.
    qsizetype bas = metin.size() - n;
    if (metin.at(bas).isLowSurrogate()) ++bas;
    return metin.mid(bas);
}

void ayirBagliysa() {
    // A failure is in the log already (imajiAyir writes it).
    if (Disk::imajDurumu() != Disk::Baglanti::yok) std::ignore = Disk::imajiAyir();
}

YedekSonucu sonucYap(SonucTuru tur, const QString& baslik, const QString& aciklama,
                     const std::optional<QString>& oneri, const QString& teknik) {
    YedekSonucu r;
    r.tur = tur;
    r.baslik = baslik;
    r.aciklama = aciklama;
    r.oneri = oneri;
    r.teknik = teknik;
    return r;
}

void yazVeBildir(const YedekSonucu& r) {
    // The result is written before the notification goes out, so whoever reacts to the notice
    // comes after the write.
    r.yaz();
    bildir(r.baslik + QStringLiteral(". ") + r.oneri.value_or(QString()));
}

QString kanonik(const QString& yol) {
    QString k = QFileInfo(yol).canonicalFilePath();
    // canonicalFilePath gives an empty text for a path that does not exist; the fallback cleans
    // the absolute path without resolving its links.
    return k.isEmpty() ? Yol::yolDuzelt(QFileInfo(yol).absoluteFilePath()) : k;
}

bool icinde(const QString& yol, const QString& taban) {
    // The slash keeps siblings apart: "/a/bc" is not inside "/a/b", while "/a/b/c" is. A base that
    // already ends in one, such as "/", gets no second slash.
    return yol == taban ||
           yol.startsWith(taban.endsWith(QLatin1Char('/')) ? taban : taban + QLatin1Char('/'));
}

std::optional<QString> oncekiKlasor(const Kosu& kosu, const QString& ad) {
    const auto taban = kosu.tabanlar.find(ad);
    if (taban == kosu.tabanlar.end()) return std::nullopt;
    const QString yol = kosu.yedekler + QLatin1Char('/') + taban->second + QLatin1Char('/') + ad;
    // The table was read earlier in the run and the copy may have been deleted since, so the
    // folder is looked up again before it is used.
    if (!varVeyaBag(yol)) return std::nullopt;
    return yol + QLatin1Char('/');
}

QString haricSecenegi() {
    return QStringLiteral("--exclude-from=") + isK() + QStringLiteral("/haric.txt");
}

QString isDosyasi(const QString& bicim, size_t k) {
    return isK() + QLatin1Char('/') + bicim.arg(k);
}

QString esitleHatalari() {
    return isK() + QStringLiteral("/esitle.err");
}

QStringList kendiYerlerimiz(const QString& birim) {
    return {Yol::durum(), Yol::mnt(), birim};
}

void ozellikleriOku(Kosu& kosu) {
    const QStringList yerler = kendiYerlerimiz(kosu.birim);
    const bool yonetici = ::geteuid() == 0;
    // The thread gets its own copies of the paths, the places and the user check, and never
    // touches `kosu`, which later stages go on changing.
    kosu.ozellikler = std::async(std::launch::async, [yollar = kosu.yollar, yerler, yonetici] {
                          std::vector<Ozellikler::KaynakDurumu> r;
                          // A stopped run waits for this walk as it ends: it ends with the stop.
                          const auto durdu = [] { return Durdurma::durduruldu(); };
                          // One result is added per path, in order, so index i here belongs to
                          // source i.
                          for (const QString& yol : yollar)
                              r.push_back(Ozellikler::durum(yol, yerler, yonetici, durdu));
                          return r;
                      }).share();
}

} // namespace Yedekleme
