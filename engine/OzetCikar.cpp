// Building the change summary from the dry-run lists of the work folder.

#include "engine/OzetCikar.h"

#include "core/Dosya.h"
#include "core/Dugum.h"
#include "engine/RsyncCiktisi.h"

#include "core/Ayarlar.h"
#include "core/Yol.h"
#include "engine/BuyukDosyalar.h"
#include "platform/YolKodu.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace Yedekleme {

namespace {

struct Durum {
    double boy = 0;
    qint64 saniye = 0;
    double yer = 0; // bytes the data takes: the length, or less for a file with holes
};

// The item's own status, not following a final symbolic link; none when it cannot be read.
std::optional<Durum> durum(const QString& yol) {
    struct stat st {};
    if (::lstat(YolKodu::bayt(yol).constData(), &st) != 0) return std::nullopt;
    const double boy = static_cast<double>(st.st_size);
    // A small file kept inside its inode has no blocks of its own: it still takes up to one.
    return Durum{boy, static_cast<qint64>(st.st_mtim.tv_sec),
                 std::min(boy, std::max(static_cast<double>(st.st_blocks) * 512.0, 4096.0))};
}

// At most the first four folder components of a deleted file's copy path.
QString klasorAnahtari(const QString& kopyaYolu) {
    QStringList p = kopyaYolu.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!p.isEmpty()) p.removeLast();
    return p.mid(0, 4).join(QLatin1Char('/'));
}

struct Sayac {
    qint64 adet = 0;
    double boy = 0;
};

} // namespace

Ozet ozetCikar(const Ayarlar& ayarlar, const Kopyalar::Tabanlar& tabanlar) {
    Ozet z;
    for (const auto& [ad, kopya] : tabanlar)
        if (!z.sonYedek || *z.sonYedek < kopya) z.sonYedek = kopya;
    z.tabanlar = tabanlar;
    std::vector<SilinenDosya> silinen;
    std::map<QString, Sayac> klasorler;
    const auto kaynaklar = ayarlar.kaynakAdlari();
    for (size_t k = 0; k < kaynaklar.size(); ++k) {
        const KaynakAdi& kaynak = kaynaklar[k];
        std::optional<QString> sonKlasor;
        if (const auto t = tabanlar.find(kaynak.ad); t != tabanlar.end())
            sonKlasor = Yol::yedekler() + QLatin1Char('/') + t->second + QLatin1Char('/') + kaynak.ad;
        const QString devamKlasoru = Yol::devam() + QLatin1Char('/') + kaynak.ad;
        // Only a copy an earlier run left unfinished holds files already; looked for once, not for
        // every file of a first backup.
        const bool devamVar = QFileInfo(devamKlasoru).isDir();

        // Read as bytes, line by line: rsync prints the bytes of a name that is not UTF-8 as they are
        // (-8), and a list of a million items is walked in the memory of one.
        Dosya::satirlar(Yol::isKlasoru() + QStringLiteral("/prova-%1.txt").arg(k), [&](const QString& s) {
            auto g = satirCoz(s);
            if (!g) return;
            const QString kopyaYolu = kaynak.ad + QLatin1Char('/') + g->yol;
            if (g->kod == QLatin1String("del")) {
                if (g->yol.endsWith(QLatin1Char('/'))) {
                    z.silinenKlasor << kopyaYolu.chopped(1);
                    return;
                }
                SilinenDosya d;
                d.yol = kopyaYolu;
                if (sonKlasor) {
                    if (auto tam = Yol::guvenliYol(*sonKlasor, g->yol)) {
                        if (auto st = durum(*tam)) {
                            d.boy = st->boy;
                            d.zaman = static_cast<double>(st->saniye);
                        }
                    }
                }
                z.silinenBayt += d.boy;
                Sayac& c = klasorler[klasorAnahtari(kopyaYolu)];
                c.adet += 1;
                c.boy += d.boy;
                silinen.push_back(std::move(d));
                return;
            }
            z.oge += 1;
            // A file that becomes a hard link of another file of the transfer ("hf", with -H) is a new
            // or changed name like any other, but its bytes come with that other file.
            const bool bag = g->kod.startsWith(QLatin1String("hf"));
            if (!g->kod.startsWith(QLatin1String(">f")) && !bag) return;
            if (g->kod.contains(QLatin1String("+++")))
                z.yeni += 1;
            else
                z.degisen += 1;
            if (bag) return;
            auto kaynakYolu = Yol::guvenliYol(kaynak.yol, g->yol);
            if (!kaynakYolu) return;
            auto st = durum(*kaynakYolu);
            if (!st) return;
            auto devamYolu = devamVar ? Yol::guvenliYol(devamKlasoru, g->yol) : std::nullopt;
            // The copy keeps the holes of a sparse file: the room it needs is the data's.
            if (devamYolu && BuyukDosyalar::ayni(*devamYolu, *kaynakYolu))
                z.hazirBayt = z.hazirBayt.value_or(0) + st->boy;
            else
                z.aktarilacakBayt += st->yer;
        });
    }

    // The list reads in the restore browser's order ("note_2" before "note_10"); canonically
    // equivalent forms (a composed "ü" and "u" with a combining diaeresis) stay in the order found.
    std::vector<QString> yollar;
    yollar.reserve(silinen.size());
    for (const SilinenDosya& d : silinen)
        yollar.push_back(d.yol);
    const std::vector<quint32> sira = Dugum::dogalSira(yollar);
    z.silinen.reserve(silinen.size());
    for (size_t i = 0; i < sira.size(); ++i) {
        z.silinen.push_back(std::move(silinen[sira[i]]));
        z.silinen.back().i = static_cast<qint64>(i);
    }

    std::vector<std::pair<QString, Sayac>> enCok(klasorler.begin(), klasorler.end());
    std::sort(enCok.begin(), enCok.end(), [](const auto& a, const auto& b) {
        if (a.second.adet != b.second.adet) return a.second.adet > b.second.adet;
        if (a.second.boy != b.second.boy) return a.second.boy > b.second.boy;
        // Full ties by the folder's path: the dry run's parts list their deletions in an order of
        // their own, and the choice is the same as one rsync's list would give.
        return a.first < b.first;
    });
    for (size_t i = 0; i < enCok.size() && i < 5; ++i)
        z.enCok.push_back(EnCok{enCok[i].first, enCok[i].second.adet, enCok[i].second.boy});

    z.esik = Ozet::esigiGecer(static_cast<qint64>(z.silinen.size()), z.silinenBayt, ayarlar.silmeEsigiDosya,
                              ayarlar.silmeEsigiBayt);
    return z;
}

} // namespace Yedekleme
