/*
 * Plays an encrypted-image tool from scripted results: each operation is logged in `kayit`, takes
 * the next result from its own queue, and changes the shared state only when that status is 0. The
 * queries baglamalar, canli, tur and destek read that state and log nothing.
 */
#include "platform/fake/KayitImajAraci.h"

namespace {

Sonuc sonraki(std::deque<Sonuc>& liste) {
    // A used-up queue gives a default-built Sonuc instead of reading from an empty deque.
    if (liste.empty()) return {};
    Sonuc s = liste.front();
    liste.pop_front();
    return s;
}

} // namespace

Sonuc KayitImajAraci::olustur(const QString& imaj, const QString& parola) {
    kayit << QStringLiteral("olustur ") + imaj;
    parolalar << parola;
    return sonraki(olusturSonuclari);
}

Sonuc KayitImajAraci::bagla(const QString& imaj, const QString& hedef, const QString& parola, bool salt) {
    kayit << QStringLiteral("bagla %1 %2%3").arg(imaj, hedef, salt ? QStringLiteral(" ro") : QString());
    parolalar << parola;
    Sonuc s = sonraki(baglaSonuclari);
    // A failed mount leaves `hal` as it was.
    if (s.kod == 0) hal = salt ? Hal::okuma : Hal::yazma;
    return s;
}

Sonuc KayitImajAraci::ayir(const QString& hedef, bool tembel) {
    kayit << QStringLiteral("ayir %1%2").arg(hedef, tembel ? QStringLiteral(" tembel") : QString());
    Sonuc s = sonraki(ayirSonuclari);
    if (s.kod == 0) {
        hal = Hal::yok;
        // A successful detach drops every mount listed at `hedef` and its dead mark, so canli
        // gives true for it afterwards.
        std::erase_if(listelenen, [&](const ImajBaglamasi& b) { return b.hedef == hedef; });
        olular.removeAll(hedef);
    }
    return s;
}

std::vector<ImajBaglamasi> KayitImajAraci::baglamalar(const QString&, const QString&) {
    return listelenen;
}

bool KayitImajAraci::canli(const QString& hedef) {
    return !olular.contains(hedef);
}

void KayitImajAraci::esitle(const QString&) {
    kayit << QStringLiteral("esitle");
}

ImajTuru KayitImajAraci::tur(const QString& imaj) {
    // Searching with find keeps a query from adding an entry to `turler`.
    auto it = turler.find(imaj);
    return it == turler.end() ? ImajTuru::yok : it->second;
}

BirimDestegi KayitImajAraci::destek(const QString&) {
    return destegi;
}

Sonuc KayitImajAraci::hazirla(const QString& birim) {
    kayit << QStringLiteral("hazirla ") + birim;
    Sonuc s = sonraki(hazirlaSonuclari);
    // destek ignores its path, so one success changes its answer for every path.
    if (s.kod == 0) destegi = {BirimDestegi::Hal::fscrypt, {}};
    return s;
}
