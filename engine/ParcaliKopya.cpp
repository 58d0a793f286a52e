/*
 * Plans the rsync runs that copy one source side by side and folds what they leave behind. The run
 * at index 0 takes the rest of the source and each later one a part; their results become one
 * status, and numbered files are joined in index order.
 */
#include "engine/ParcaliKopya.h"

#include <QFile>

namespace ParcaliKopya {

QString desen(const QString& goreli) {
    // A name like a\b has no wildcard and stays as it is, while a\b* becomes a\\b\*.
    if (!goreli.contains(QLatin1Char('*')) && !goreli.contains(QLatin1Char('?')) &&
        !goreli.contains(QLatin1Char('[')))
        return goreli;
    QString kacisli;
    for (QChar c : goreli) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            kacisli += QLatin1Char('\\');
        kacisli += c;
    }
    return kacisli;
}

std::vector<Secim> secimler(const QString& yol, const QString& hedef,
                            const std::vector<QStringList>& parcalar) {
    std::vector<Secim> r(1);
    for (const QStringList& parca : parcalar) {
        Secim s{{QStringLiteral("-R")}, {}};
        for (const QString& ad : parca) {
            // The leading slash anchors the pattern at the source's top, so a deeper item of the
            // same name is still copied.
            r[0].secenekler << QStringLiteral("--exclude=/") + desen(ad);
            s.yollar << yol + QStringLiteral("/./") + ad;
        }
        s.yollar << hedef;
        r.push_back(s);
    }
    r[0].yollar << yol + QLatin1Char('/') << hedef;
    return r;
}

bool sert(int kod) {
    return kod != 0 && kod != 23 && kod != 24;
}

Sonuc birlesik(const Kosular& k) {
    if (k.ilkHata) return k.sonuclar[*k.ilkHata];
    Sonuc r;
    for (const Sonuc& s : k.sonuclar) {
        if (sert(s.kod)) return s;
        // Statuses 24, 0, 23 give 23, and a 24 after a 23 changes nothing.
        if (s.kod == 23 || (s.kod == 24 && r.kod == 0)) r = s;
    }
    return r;
}

void ekle(const QString& hedef, const std::function<QString(size_t)>& parca, size_t adet) {
    QFile f(hedef);
    const bool acik = f.open(QIODevice::Append);
    for (size_t i = 0; i < adet; ++i) {
        QFile p(parca(i));
        if (acik && p.open(QIODevice::ReadOnly))
            while (!p.atEnd())
                f.write(p.read(1 << 20));
        p.close();
        QFile::remove(parca(i));
    }
}

} // namespace ParcaliKopya
