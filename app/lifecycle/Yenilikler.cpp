/*
 * Cuts one version's section out of the changelog by splitting at the headings, picks its language
 * part, and can break a text of notes into typed rows. The launch check looks up the running
 * version's notes first, then compares that version with the stored one and records it in the same
 * call, so asking twice gives false the second time.
 */
#include "app/lifecycle/Yenilikler.h"

#include "app/lifecycle/Varsayilanlar.h"
#include "core/Deneme.h"
#include "core/Dosya.h"
#include "core/Json.h"
#include "core/UygulamaBilgisi.h"
#include "platform/Paket.h"

#include <QLocale>
#include <QStringList>

namespace Yenilikler {

namespace {
const QString anahtar = QStringLiteral("sonGorulenSurum");
}

std::optional<QString> metin(const QString& degisiklikler, const QString& surum, bool turkce) {
    // The text before the first heading is a piece too, so a heading on the very first line (not
    // preceded by a newline) is never found.
    const QStringList parcalar = degisiklikler.split(QStringLiteral("\n## ["));
    // The bracket makes the match exact: "1.2]" is no prefix of "1.2.1] ...".
    const QString bas = surum + QLatin1Char(']');
    for (const QString& parca : parcalar) {
        if (!parca.startsWith(bas)) continue;
        // The rest of the heading line is dropped; a heading with nothing after it leaves an empty
        // text and so gives none.
        const qsizetype satirSonu = parca.indexOf(QLatin1Char('\n'));
        const QString govde = satirSonu < 0 ? QString() : parca.mid(satirSonu + 1);
        const QStringList diller = govde.split(QStringLiteral("<!-- tr -->"));
        QString secilen = (turkce && diller.size() >= 2) ? diller.at(1) : diller.at(0);
        secilen = secilen.trimmed();
        if (secilen.isEmpty()) return std::nullopt;
        return secilen;
    }
    return std::nullopt;
}

std::vector<YenilikSatiri> satirlar(const QString& notlar) {
    std::vector<YenilikSatiri> r;
    for (const QString& satir : notlar.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (satir.startsWith(QLatin1String("### ")))
            r.push_back({YenilikSatiri::Tur::baslik, satir.mid(4)});
        else if (satir.startsWith(QLatin1String("- ")))
            r.push_back({YenilikSatiri::Tur::madde, satir.mid(2)});
        else
            r.push_back({YenilikSatiri::Tur::duz, satir});
    }
    return r;
}

QString dosya() {
    return Paket::kaynakKlasoru() + QStringLiteral("/CHANGELOG.md");
}

bool turkce() {
    for (const QString& dil : QLocale::system().uiLanguages()) {
        // The prefix also covers regional forms: "de-DE, tr-TR, en-US" gives true, as German is
        // passed over and Turkish comes before English.
        if (dil.startsWith(QLatin1String("tr"))) return true;
        if (dil.startsWith(QLatin1String("en"))) return false;
    }
    return false;
}

std::optional<QString> metin(const QString& surum) {
    auto t = Dosya::oku(dosya());
    if (!t) return std::nullopt;
    return metin(*t, surum, turkce());
}

bool gosterilmeli(QSettings& varsayilanlar, const QString& surum, bool notlarVar) {
    // Read before the write below replaces it. After 1.0, a start of 1.1 finds "1.0" and is due if
    // there are notes; the next finds "1.1" and is not. A first start finds nothing and just
    // records.
    const QVariant once = varsayilanlar.value(anahtar);
    Varsayilanlar::yaz(varsayilanlar, anahtar, surum);
    return once.isValid() && once.toString() != surum && notlarVar;
}

bool gosterilmeli() {
    if (Deneme::etkin()) return Deneme::ayar(QStringLiteral("OMBREL_GOSTER")) == QStringLiteral("yenilikler");
    const QString surum = UygulamaBilgisi::surum();
    auto v = Varsayilanlar::ac();
    return gosterilmeli(*v, surum, metin(surum).has_value());
}

} // namespace Yenilikler
