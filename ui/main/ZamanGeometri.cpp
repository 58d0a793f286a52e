/*
 * Computes the timeline's range, visible span, marks, bar looks and hit test from plain values,
 * keeping no state. The range comes first: aralik sets the axis, gosterilen picks the copies on
 * it, and gorunur limits the zoomed span to it. The visible span then decides both the step from
 * eksenAdimi and the label format of etiket. Copies are passed on as positions in the caller's
 * list, valid only for that same list.
 */
#include "ui/main/ZamanGeometri.h"

#include "ui/main/BolumBilgisi.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace ZamanGeometri {

namespace {

double saniye(const KopyaBilgisi& b) {
    return double(b.tarih().toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

double tabanGorunur(Olcek olcek, const Aralik& aralik) {
    // The factor 1.08 is one period plus the two margins of 4 % that aralik adds.
    if (const auto p = BolumBilgisi::sure(olcek)) return *p * 1.08;
    return aralik.genislik();
}

double enYeni(const std::vector<KopyaBilgisi>& bilgiler) {
    if (bilgiler.empty()) return 0;
    double r = saniye(bilgiler.front());
    for (const KopyaBilgisi& b : bilgiler)
        r = std::max(r, saniye(b));
    return r;
}

double enEski(const std::vector<KopyaBilgisi>& bilgiler) {
    if (bilgiler.empty()) return enYeni(bilgiler);
    double r = saniye(bilgiler.front());
    for (const KopyaBilgisi& b : bilgiler)
        r = std::min(r, saniye(b));
    return r;
}

Aralik aralik(const std::vector<KopyaBilgisi>& bilgiler, Olcek olcek) {
    const double hi = enYeni(bilgiler);
    const double lo = enEski(bilgiler);
    // Without a period the copies' own span serves, at least an hour, so that a single copy or
    // none still gives a nonzero width. Copies 1000 s apart give p = 3600 and a range of 3888 s.
    const double p = BolumBilgisi::sure(olcek).value_or(std::max(hi - lo, 3600.0));
    double s = olcek == Olcek::tumu ? lo : std::max(lo, hi - 40 * p);
    // Stretches a short history to a full period. With a period of one day and copies over 100
    // days, the line above has already set the start 40 days back.
    s = std::min(s, hi - p);
    return {s - 0.04 * p, hi + 0.04 * p};
}

std::vector<int> gosterilen(const std::vector<KopyaBilgisi>& bilgiler, const Aralik& aralik) {
    std::vector<int> r;
    for (int i = 0; i < int(bilgiler.size()); ++i)
        if (saniye(bilgiler[size_t(i)]) >= aralik.alt) r.push_back(i);
    return r;
}

double carpanSinirla(double carpan) {
    return std::clamp(carpan, enAzCarpan, enCokCarpan);
}

double gorunur(Olcek olcek, const Aralik& aralik, double carpan) {
    const double g = std::max(tabanGorunur(olcek, aralik) / carpan, 1800.0);
    // The cap comes after the 1800 s minimum, so the whole range wins should the two conflict. A
    // base of 93312 s at factor 200 would be 467 s and is raised to 1800.
    return std::min(g, aralik.genislik());
}

Adim eksenAdimi(double gorunur, bool kucuk) {
    // In days. A span of 800 days gives 3 * 2 = 6 months between marks, or 12 in the compact form.
    const double d = gorunur / 86400;
    Adim a;
    if (d <= 2)
        a = {Adim::Birim::saat, 3};
    else if (d <= 10)
        a = {Adim::Birim::gun, 1};
    else if (d <= 62)
        a = {Adim::Birim::gun, 7};
    else if (d <= 400)
        a = {Adim::Birim::ay, 2};
    else
        a = {Adim::Birim::ay, std::max(3, 3 * int(d / 365))};
    if (kucuk) a.sayi *= 2;
    return a;
}

std::vector<QDateTime> isaretler(double alt, double ust, const Adim& adim) {
    std::vector<QDateTime> r;
    // Rounded up to a whole millisecond so that no mark falls before `alt`.
    const QDateTime bas = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(alt * 1000)));
    QDateTime an;
    switch (adim.birim) {
    case Adim::Birim::saat:
        an = QDateTime(bas.date(), QTime(bas.time().hour(), 0));
        break;
    case Adim::Birim::gun:
        an = QDateTime(bas.date(), QTime(0, 0));
        break;
    case Adim::Birim::ay:
        an = QDateTime(QDate(bas.date().year(), bas.date().month(), 1), QTime(0, 0));
        break;
    }
    // The first boundary at or after the lower end, then every step; a bounded count keeps a
    // degenerate range from looping.
    for (int n = 0; n < 10000; ++n) {
        // Starting from the unit boundary at or before `bas`, single units are added until `bas`
        // is reached, and only then full steps. From 14:20 with a step of 3 hours the marks are
        // 15:00, 18:00 and 21:00.
        if (an >= bas) {
            if (double(an.toMSecsSinceEpoch()) / 1000.0 > ust) break;
            r.push_back(an);
        }
        switch (adim.birim) {
        case Adim::Birim::saat:
            an = an.addSecs(3600 * (an >= bas ? adim.sayi : 1));
            break;
        case Adim::Birim::gun:
            an = an.addDays(an >= bas ? adim.sayi : 1);
            break;
        case Adim::Birim::ay:
            an = an.addMonths(an >= bas ? adim.sayi : 1);
            break;
        }
    }
    return r;
}

QString etiket(const QDateTime& an, double gorunur) {
    const QLocale yerel;
    // The limits of 2 and 62 days match those in eksenAdimi, so hour steps are labelled with times
    // and day steps with dates.
    if (gorunur <= 172800) return yerel.toString(an.time(), QLocale::ShortFormat);
    if (gorunur <= 5356800) return yerel.toString(an.date(), QStringLiteral("d MMM"));
    return yerel.toString(an.date(), QStringLiteral("MMM yy"));
}

double enBuyuk(const std::vector<KopyaBilgisi>& bilgiler) {
    // Starting at 1 keeps the divisor log10(enBuyuk + 1) in boy above zero.
    double r = 1;
    for (const KopyaBilgisi& b : bilgiler)
        if (b.aktarilan) r = std::max(r, *b.aktarilan);
    return r;
}

double boy(const KopyaBilgisi& bilgi, double enBuyuk) {
    if (!bilgi.aktarilan) return 0.18;
    // Adding 1 lets zero bytes give 0.18. With a largest change of 999999, a copy of 999 bytes
    // gets 0.18 + 0.82 * 3 / 6 = 0.59.
    return 0.18 + 0.82 * std::log10(std::max(*bilgi.aktarilan, 0.0) + 1) / std::log10(enBuyuk + 1);
}

CubukRengi renk(const KopyaBilgisi& bilgi, const QSet<QString>& vurgulu) {
    // Tested first, so a highlighted copy without statistics is still shown as highlighted.
    if (vurgulu.contains(bilgi.ad)) return CubukRengi::vurgulu;
    if (!bilgi.aktarilan) return CubukRengi::istatistiksiz;
    return CubukRengi::vurgu;
}

double opaklik(const KopyaBilgisi& bilgi, const std::optional<QString>& secili,
               const std::optional<QString>& uzerinde) {
    return bilgi.ad == secili || bilgi.ad == uzerinde ? 1.0 : 0.55;
}

std::optional<int> enYakin(const std::vector<KopyaBilgisi>& bilgiler, const std::vector<int>& gosterilen,
                           double an, double x, const std::function<std::optional<double>(double)>& konum) {
    std::optional<int> en;
    double fark = 0;
    for (int i : gosterilen) {
        const double f = std::abs(saniye(bilgiler[size_t(i)]) - an);
        if (!en || f < fark) {
            en = i;
            fark = f;
        }
    }
    if (!en) return std::nullopt;
    const auto bx = konum(saniye(bilgiler[size_t(*en)]));
    // Only the nearest copy is tested for distance. A bar exactly 24 units away no longer counts.
    if (!bx || std::abs(*bx - x) >= dokunmaPayi) return std::nullopt;
    return en;
}

double balonSolu(double x, double genislik, double balon) {
    // In a view 400 wide, a balloon of 120 starts at 170 for a bar at 300 and at 110 for one at
    // 100. The outer max puts a balloon wider than the view at 0.
    if (x > genislik / 2) return std::max(0.0, std::min(x - 10 - balon, genislik - balon));
    return std::max(0.0, std::min(x + 10, genislik - balon));
}

} // namespace ZamanGeometri
