#include "engine/Bolme.h"

#include "core/Deneme.h"
#include "platform/Bilgisayar.h"
#include "platform/YolKodu.h"

#include <algorithm>
#include <map>
#include <set>

namespace Bolme {

namespace {

// Joins names into the groups that must stay in one run; a group's root is its smallest name.
struct Birlik {
    std::map<QByteArray, QByteArray> ust;
    QByteArray kok(const QByteArray& ad) {
        auto it = ust.try_emplace(ad, ad).first;
        if (it->second == ad) return ad;
        const QByteArray r = kok(it->second);
        ust[ad] = r;
        return r;
    }
    void birlestir(const QByteArray& a, const QByteArray& b) {
        const QByteArray ka = kok(a), kb = kok(b);
        if (ka == kb) return;
        if (kb < ka)
            ust[ka] = kb;
        else
            ust[kb] = ka;
    }
};

struct Grup {
    qint64 agirlik = 0;
    std::vector<QByteArray> adlar;
};

} // namespace

std::vector<QStringList> parcalar(const Dagilim& dagilim, size_t enCok) {
    if (enCok < 2 || dagilim.klasorler.empty()) return {};
    Birlik birlik;
    for (const auto& [ad, adet] : dagilim.klasorler)
        birlik.kok(ad);
    for (const auto& [a, b] : dagilim.baglar)
        birlik.birlestir(a, b);
    // A group holding an item that is not a top-level folder is the rest's, and so is its weight.
    std::set<QByteArray> kalanin;
    for (const auto& [a, b] : dagilim.baglar)
        for (const QByteArray& ad : {a, b})
            if (!dagilim.klasorler.count(ad)) kalanin.insert(birlik.kok(ad));
    std::map<QByteArray, Grup> gruplar;
    qint64 kalan = 1; // the top folder itself
    for (const auto& [ad, adet] : dagilim.klasorler) {
        const QByteArray k = birlik.kok(ad);
        if (kalanin.count(k)) {
            kalan += adet;
            continue;
        }
        Grup& g = gruplar[k];
        g.agirlik += adet;
        g.adlar.push_back(ad);
    }
    std::vector<Grup> sirali;
    for (auto& [k, g] : gruplar)
        sirali.push_back(std::move(g));
    // The heaviest first, each to the lightest run so far (the rest is run 0): the longest run is
    // then at most a third longer than the best split's.
    std::stable_sort(sirali.begin(), sirali.end(),
                     [](const Grup& a, const Grup& b) { return a.agirlik > b.agirlik; });
    std::vector<qint64> yuk(enCok, 0);
    yuk[0] = kalan;
    std::vector<std::vector<QByteArray>> kutular(enCok);
    for (const Grup& g : sirali) {
        const size_t i = static_cast<size_t>(std::min_element(yuk.begin(), yuk.end()) - yuk.begin());
        yuk[i] += g.agirlik;
        kutular[i].insert(kutular[i].end(), g.adlar.begin(), g.adlar.end());
    }
    std::vector<QStringList> r;
    for (size_t i = 1; i < enCok; ++i) {
        if (kutular[i].empty()) continue;
        std::sort(kutular[i].begin(), kutular[i].end());
        QStringList adlar;
        for (const QByteArray& ad : kutular[i])
            adlar << YolKodu::metin(ad);
        r.push_back(adlar);
    }
    return r;
}

size_t esZamanli() {
    if (const std::optional<QString> d = Deneme::ayar(QStringLiteral("OMBREL_PARCALAR"))) {
        bool tamam = false;
        const uint n = d->trimmed().toUInt(&tamam);
        if (tamam && n >= 1) return std::min<size_t>(n, 8);
    }
    return std::clamp<size_t>(Bilgisayar::islemciler(), 1, 8);
}

} // namespace Bolme
