/*
 * Keeps one secret per repository address in the keyring under a fixed service name and makes new
 * ones. Saving goes through the reading path again, so success means a later read gives the same
 * text. The overloads without a store pass the system's one on.
 */
#include "server/DepoParola.h"

#include "core/Deneme.h"
#include "core/Komut.h"

#include <QRandomGenerator>
#include <QStringList>

namespace DepoParola {

// Restic::anlam searches restic's output for these same texts, so none may contain another: the
// first one found decides the message.
QString yokIletisi(ParolaDepoDurumu durum) {
    switch (durum) {
    case ParolaDepoDurumu::kilitli:
        return QStringLiteral("the keyring is locked");
    case ParolaDepoDurumu::yok:
        return QStringLiteral("no keyring service answers");
    case ParolaDepoDurumu::acik:
        break;
    }
    return QStringLiteral("no password in the keyring");
}

namespace {

const QString testDegiskeni = QStringLiteral("OMBREL_TEST_DEPO_PAROLA");

QString satirSonlariniAt(QString s) {
    auto satirSonu = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    qsizetype bas = 0, son = s.size();
    while (bas < son && satirSonu(s.at(bas)))
        ++bas;
    // The bound `bas` stops this loop when the text is all line breaks: for "\n\n" both ends meet
    // at 2 and the result is empty.
    while (son > bas && satirSonu(s.at(son - 1)))
        --son;
    return s.mid(bas, son - bas);
}

} // namespace

QString servis() {
    return QStringLiteral("com.dravik.ombrel.sunucu");
}

QString etiket() {
    return QStringLiteral("Dravik Ombrel \u2013 server");
}

std::optional<QString> oku(const QString& depo, ParolaDeposu& gizli) {
    if (auto t = Deneme::ayar(testDegiskeni); t && !t->isEmpty()) return *t;
    const Sonuc s = gizli.bul(servis(), depo);
    // secret-tool answers 0 with no output when nothing matches; an empty password opens nothing.
    if (s.kod != 0 || s.cikti.isEmpty()) return std::nullopt;
    return satirSonlariniAt(s.cikti);
}

std::optional<QString> oku(const QString& depo) {
    return oku(depo, *ParolaDepolari::sistem(sistemCalistiricisi()));
}

bool kaydet(const QString& depo, const QString& parola, ParolaDeposu& gizli) {
    if (Deneme::ayar(testDegiskeni)) return true;
    // oku strips line breaks at the ends, so such a password would fail the comparison below after
    // it had already replaced the stored one.
    if (parola.contains(QLatin1Char('\n')) || parola.contains(QLatin1Char('\r')) || parola.contains(QChar(0)))
        return false;
    if (gizli.kaydet(servis(), depo, etiket(), parola).kod != 0) return false;
    const auto geri = oku(depo, gizli);
    return geri && *geri == parola;
}

bool kaydet(const QString& depo, const QString& parola) {
    return kaydet(depo, parola, *ParolaDepolari::sistem(sistemCalistiricisi()));
}

QString uret() {
    static const char alfabe[] = "abcdefghijkmnpqrstuvwxyz23456789";
    static_assert(sizeof alfabe - 1 == 32, "a power of two, so that masking is free of bias");
    QStringList gruplar;
    for (int g = 0; g < 6; ++g) {
        QString grup;
        for (int i = 0; i < 5; ++i)
            grup.append(QLatin1Char(alfabe[QRandomGenerator::system()->generate() & 31u]));
        gruplar << grup;
    }
    return gruplar.join(QLatin1Char('-'));
}

} // namespace DepoParola
