#include "core/Dugum.h"

#include "core/GeriYukle.h"
#include "platform/Klasor.h"

#include <QCollator>
#include <QLocale>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

Dugum::Dugum(QString id_, QString kopya_, bool klasor_)
    : id(std::move(id_)), ad(id.mid(id.lastIndexOf(QLatin1Char('/')) + 1)), klasor(klasor_),
      kopya(std::move(kopya_)), okundu_(!klasor_) {}

Dugum::Dugum(QString id_, QString ad_, QString kopya_, bool klasor_)
    : id(std::move(id_)), ad(std::move(ad_)), klasor(klasor_), kopya(std::move(kopya_)), okundu_(!klasor_) {}

QString Dugum::gorunenAd(const QString& ad) {
    QString r = ad;
    for (QChar& c : r)
        if (c == QLatin1Char('\n'))
            c = QChar(0x21B5);
        else if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
    return r;
}

const std::optional<std::vector<Dugum::Ptr>>& Dugum::cocuklar() {
    if (!okundu_) cocuklarAta(oku(kopya, id));
    return cocuklar_;
}

void Dugum::cocuklarAta(std::vector<Ptr> cocuklar) {
    for (size_t i = 0; i < cocuklar.size(); ++i) {
        cocuklar[i]->ust_ = this;
        cocuklar[i]->sira_ = int(i);
    }
    cocuklar_ = std::move(cocuklar);
    okundu_ = true;
}

namespace {

// Code units of the name case-folded, every run of digits padded to 20 places so that runs compare
// by their value ("a2" before "a10"): the file manager's order where the locale adds no rules of its
// own (the C locale). One pass, one allocation.
QString duzAnahtar(const QString& ad) {
    QString r;
    r.reserve(ad.size() + 20);
    const qsizetype n = ad.size();
    auto rakam = [](QChar c) { return c.unicode() < 0x80 ? c >= u'0' && c <= u'9' : c.isDigit(); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = ad[i];
        if (rakam(c)) {
            qsizetype j = i;
            while (j < n && rakam(ad[j]))
                ++j;
            if (j - i < 20) r.append(QString(20 - (j - i), QLatin1Char('0')));
            r.append(QStringView(ad).mid(i, j - i));
            i = j;
            continue;
        }
        if (c.unicode() < 0x80) {
            r.append(c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c);
            ++i;
        } else if (c.isHighSurrogate() && i + 1 < n && ad[i + 1].isLowSurrogate()) {
            const char32_t k = QChar::toCaseFolded(QChar::surrogateToUcs4(c, ad[i + 1]));
            r.append(QChar::highSurrogate(k));
            r.append(QChar::lowSurrogate(k));
            i += 2;
        } else {
            r.append(c.toCaseFolded());
            ++i;
        }
    }
    return r;
}

// A collator of the user's locale in the file manager's order: case-insensitive, runs of digits by
// their value. Each thread makes its own.
QCollator dilSiralayicisi() {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    return c;
}

// The positions 0..n-1 of `adlar` in the order of their keys, stable. Keys are made once per name,
// by the function that `yapici` makes; a large folder makes them on several threads, each with a
// function of its own (a collation key costs about a microsecond).
template <class Yapici> std::vector<quint32> sirala(const std::vector<QString>& adlar, const Yapici& yapici) {
    const size_t n = adlar.size();
    using Anahtar = decltype(yapici()(QString()));
    std::vector<Anahtar> anahtarlar(n, yapici()(QString()));
    const size_t parca = 8192;
    auto yap = [&](size_t bas, size_t son) {
        auto y = yapici();
        for (size_t i = bas; i < son; ++i)
            anahtarlar[i] = y(adlar[i]);
    };
    if (n < 2 * parca) {
        yap(0, n);
    } else {
        std::vector<std::pair<size_t, size_t>> araliklar;
        for (size_t b = 0; b < n; b += parca)
            araliklar.emplace_back(b, std::min(n, b + parca));
        QtConcurrent::blockingMap(araliklar,
                                  [&](const std::pair<size_t, size_t>& a) { yap(a.first, a.second); });
    }
    std::vector<quint32> sira(n);
    for (size_t i = 0; i < n; ++i)
        sira[i] = quint32(i);
    std::stable_sort(sira.begin(), sira.end(),
                     [&](quint32 a, quint32 b) { return anahtarlar[a].compare(anahtarlar[b]) < 0; });
    return sira;
}

} // namespace

std::vector<quint32> Dugum::dogalSira(const std::vector<QString>& adlar) {
    if (QLocale().language() == QLocale::C)
        return sirala(adlar, [] {
            return [](const QString& ad) { return duzAnahtar(ad.normalized(QString::NormalizationForm_C)); };
        });
    return sirala(adlar, [] { return [k = dilSiralayicisi()](const QString& ad) { return k.sortKey(ad); }; });
}

std::vector<Dugum::Ptr> Dugum::oku(const QString& kopya, const QString& rel) {
    // The copy's root: only a dated name, never ".devam" or another entry of the backups folder.
    const auto kok = GeriYukle::kopyaYolu(kopya, QString());
    if (!kok || !GeriYukle::kopyaYolu(kopya, rel)) return {};
    const Klasor kopyaKoku = Klasor::ac(*kok);
    if (!kopyaKoku.acik()) return {};
    const Klasor klasor = kopyaKoku.alt(rel, Klasor::Bag::yasak);
    if (!klasor.acik()) return {};
    auto girdiler = klasor.girdiler();
    if (!girdiler) return {};
    // Folders first, then files; the kind as the listing tells it, a status call only where it
    // does not (a link is a file either way).
    std::vector<QString> klasorler, dosyalar;
    for (Klasor::Girdi& g : *girdiler) {
        if (g.ad == QLatin1String(".DS_Store")) continue;
        bool dizin;
        if (g.klasor) {
            dizin = *g.klasor;
        } else {
            const auto d = klasor.durum(g.ad);
            dizin = d && d->klasor;
        }
        (dizin ? klasorler : dosyalar).push_back(std::move(g.ad));
    }
    const bool c = QLocale().language() == QLocale::C;
    std::vector<Ptr> r;
    r.reserve(klasorler.size() + dosyalar.size());
    const QString onek = rel.isEmpty() ? QString() : rel + QLatin1Char('/');
    for (const bool dizin : {true, false}) {
        const std::vector<QString>& adlar = dizin ? klasorler : dosyalar;
        // The C locale compares code points; no collator is needed for it.
        const std::vector<quint32> sira =
            c ? sirala(adlar, [] { return [](const QString& ad) { return duzAnahtar(ad); }; })
              : sirala(adlar,
                       [] { return [k = dilSiralayicisi()](const QString& ad) { return k.sortKey(ad); }; });
        for (const quint32 i : sira) {
            auto d = std::make_shared<Dugum>(onek + adlar[i], adlar[i], kopya, dizin);
            d->sira_ = int(r.size());
            r.push_back(std::move(d));
        }
    }
    return r;
}
