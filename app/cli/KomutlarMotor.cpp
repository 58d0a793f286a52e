// Commands that run one step of the backup engine on input the user gives.

#include "app/cli/KomutTablosu.h"
#include "core/Ayarlar.h"
#include "core/Kopyalar.h"
#include "engine/BuyukDosyalar.h"
#include "engine/Programlar.h"
#include "engine/Yedekleme.h"

#include <QJsonArray>
#include <algorithm>

#include <QFile>

namespace Komutlar {

int hataSinifla(Baglam& b) {
    const QString yol = b.arg(1);
    // An unreadable or missing file counts as an empty text, which holds no vanished file. rsync -8
    // prints names that are not UTF-8 as raw bytes; those are replaced rather than emptying the text.
    QFile f(yol);
    const QString metin = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    const auto adlar = Yedekleme::kaybolanlar(metin);
    if (!adlar) {
        b.cikti << QStringLiteral("gerçek hata") << "\n";
        return Basarisiz;
    }
    b.cikti << "kaybolan " << adlar->size() << ": " << adlar->join(QStringLiteral(" | ")) << "\n";
    return Basari;
}

int gfs(Baglam& b) {
    QList<qint64> sayilar;
    for (const QString& parca : b.arg(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool tamam = false;
        const qint64 n = parca.toLongLong(&tamam, 10);
        if (tamam) sayilar << n;
    }
    if (sayilar.size() != 5) return EksikArguman;
    const Saklama saklama{sayilar[0], sayilar[1], sayilar[2], sayilar[3], sayilar[4]};
    QStringList adlar;
    for (QString satir; b.girdi.readLineInto(&satir);)
        if (!satir.isEmpty()) adlar << satir;
    const QSet<QString> tutulan = Kopyalar::tutulacaklar(adlar, saklama);
    std::sort(adlar.begin(), adlar.end());
    for (const QString& ad : adlar)
        if (tutulan.contains(ad)) b.cikti << ad << "\n";
    return Basari;
}

int ozet(Baglam& b) {
    auto r = BuyukDosyalar::ozet(b.arg(1), [] { return false; });
    if (auto* hata = std::get_if<BuyukDosyalar::Hata>(&r)) return b.hataVer(hata->mesaj);
    b.cikti << std::get<QString>(r) << "\n";
    return Basari;
}

int programlar(Baglam& b) {
    QJsonArray a;
    for (const Program& p : Programlar::secili(b.ayarlar, std::nullopt))
        a.append(p.toJson());
    b.json(a);
    return Basari;
}

} // namespace Komutlar
