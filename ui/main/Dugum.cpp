#include "ui/main/Dugum.h"

#include "core/GeriYukle.h"
#include "platform/Klasor.h"

#include <QCollator>
#include <algorithm>

Dugum::Dugum(QString id_, QString kopya_, bool klasor_)
    : id(std::move(id_)), ad(id.mid(id.lastIndexOf(QLatin1Char('/')) + 1)), klasor(klasor_),
      kopya(std::move(kopya_)), okundu_(!klasor_) {}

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

// The name as the file manager's order compares it: every run of digits padded to 20 places, so
// that runs compare by their value ("a2" before "a10") and the rest in the user's locale.
QString siraAnahtari(const QString& ad) {
    QString r;
    r.reserve(ad.size() + 8);
    for (qsizetype i = 0; i < ad.size();) {
        if (!ad[i].isDigit()) {
            r.append(ad[i++]);
            continue;
        }
        qsizetype j = i;
        while (j < ad.size() && ad[j].isDigit())
            ++j;
        if (j - i < 20) r.append(QString(20 - (j - i), QLatin1Char('0')));
        r.append(QStringView(ad).mid(i, j - i));
        i = j;
    }
    return r;
}

} // namespace

std::vector<Dugum::Ptr> Dugum::oku(const QString& kopya, const QString& rel) {
    // The copy's root: only a dated name, never ".devam" or another entry of the backups folder.
    const auto kok = GeriYukle::kopyaYolu(kopya, QString());
    if (!kok || !GeriYukle::kopyaYolu(kopya, rel)) return {};
    const Klasor kopyaKoku = Klasor::ac(*kok);
    if (!kopyaKoku.acik()) return {};
    const Klasor klasor = kopyaKoku.alt(rel, Klasor::Bag::yasak);
    if (!klasor.acik()) return {};
    const auto adlar = klasor.adlar();
    if (!adlar) return {};
    std::vector<Ptr> r;
    r.reserve(size_t(adlar->size()));
    const QString onek = rel.isEmpty() ? QString() : rel + QLatin1Char('/');
    for (const QString& ad : *adlar) {
        if (ad == QLatin1String(".DS_Store")) continue;
        const auto d = klasor.durum(ad);
        r.push_back(std::make_shared<Dugum>(onek + ad, kopya, d && d->klasor));
    }
    QCollator karsilastir;
    karsilastir.setCaseSensitivity(Qt::CaseInsensitive);
    // The collation keys are made once per name: comparing keys is much cheaper than collating
    // the names at every comparison of the sort.
    std::vector<std::pair<QCollatorSortKey, Ptr>> anahtarli;
    anahtarli.reserve(r.size());
    for (Ptr& d : r)
        anahtarli.emplace_back(karsilastir.sortKey(siraAnahtari(d->ad.toCaseFolded())), std::move(d));
    std::stable_sort(anahtarli.begin(), anahtarli.end(), [&](const auto& a, const auto& b) {
        if (a.second->klasor != b.second->klasor) return a.second->klasor;
        return a.first.compare(b.first) < 0;
    });
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = std::move(anahtarli[i].second);
    for (size_t i = 0; i < r.size(); ++i)
        r[i]->sira_ = int(i);
    return r;
}
