/*
 * Parses desktop-entry text into a key/value table and converts single values to and from their
 * stored form. The functions share no state and do not call one another: girdiler leaves escapes
 * in its values, so resolving them with kacisCoz is a separate step. execArgumani escapes in two
 * layers, of which kacisCoz undoes only the outer one.
 */
#include "platform/MasaustuDosyasi.h"

#include <QStringList>

namespace MasaustuDosyasi {

std::optional<QHash<QString, QString>> girdiler(const QByteArray& metin) {
    QHash<QString, QString> r;
    bool grupta = false;
    bool bulundu = false;
    for (const QString& ham : QString::fromUtf8(metin).split(QLatin1Char('\n'))) {
        const QString satir = ham.trimmed();
        if (satir.isEmpty() || satir.startsWith(QLatin1Char('#'))) continue;
        if (satir.startsWith(QLatin1Char('['))) {
            grupta = satir == QLatin1String("[Desktop Entry]");
            // Stays set once the group is seen, so a group without entries gives an empty table,
            // not none.
            bulundu = bulundu || grupta;
            continue;
        }
        const qsizetype esit = satir.indexOf(QLatin1Char('='));
        // Splits at the first "=" only: "Exec=a b=c" gives "a b=c". A line with no key before it
        // is skipped.
        if (grupta && esit > 0) r.insert(satir.left(esit).trimmed(), satir.mid(esit + 1).trimmed());
    }
    if (!bulundu) return std::nullopt;
    return r;
}

QString kacisCoz(const QString& deger) {
    QString r;
    r.reserve(deger.size());
    for (qsizetype i = 0; i < deger.size(); ++i) {
        const QChar ch = deger[i];
        // A backslash ending the text has no partner and is kept.
        if (ch != QLatin1Char('\\') || i + 1 == deger.size()) {
            r += ch;
            continue;
        }
        const QChar sonraki = deger[++i];
        if (sonraki == QLatin1Char('s'))
            r += QLatin1Char(' ');
        else if (sonraki == QLatin1Char('n'))
            r += QLatin1Char('\n');
        else if (sonraki == QLatin1Char('t'))
            r += QLatin1Char('\t');
        else if (sonraki == QLatin1Char('r'))
            r += QLatin1Char('\r');
        else if (sonraki == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        else
            r += QLatin1Char('\\') + QString(sonraki);
    }
    return r;
}

QString execArgumani(const QString& arguman) {
    QString alintili;
    for (const QChar k : arguman) {
        if (k == QLatin1Char('"') || k == QLatin1Char('`') || k == QLatin1Char('$') || k == QLatin1Char('\\'))
            alintili += QLatin1Char('\\');
        if (k == QLatin1Char('%')) alintili += QLatin1Char('%');
        alintili += k;
    }
    QString dosyada;
    // Runs over the quoted result, so backslashes added above are doubled too: a$b becomes "a\$b",
    // then "a\\$b".
    for (const QChar k : QLatin1Char('"') + alintili + QLatin1Char('"')) {
        if (k == QLatin1Char('\\'))
            dosyada += QStringLiteral("\\\\");
        else if (k == QLatin1Char('\n'))
            dosyada += QStringLiteral("\\n");
        else if (k == QLatin1Char('\t'))
            dosyada += QStringLiteral("\\t");
        else if (k == QLatin1Char('\r'))
            dosyada += QStringLiteral("\\r");
        else
            dosyada += k;
    }
    return dosyada;
}

} // namespace MasaustuDosyasi
