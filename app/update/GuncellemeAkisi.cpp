/*
 * Turns the XML of an update feed into a list of offered versions and picks the newest one above
 * the running version. oku() walks the XML once and fills one item at a time; enYeni() then ranks
 * the items with karsilastir(), which can also order two version texts on its own. Nothing here
 * keeps state between calls, and a failure comes back as a value: oku() gives either the items or
 * an error text.
 */
#include "app/update/GuncellemeAkisi.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace GuncellemeAkisi {

namespace {

const QString sparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// The literal prefix counts as well as the namespace, so a feed that binds "sparkle:" to another
// URI is still read.
bool sparkleAdi(const QXmlStreamReader& x, QLatin1String ad) {
    return x.name() == ad &&
           (x.namespaceUri() == sparkle || x.qualifiedName() == QLatin1String("sparkle:") + ad);
}

QString sparkleOzniteligi(const QXmlStreamAttributes& o, const QString& ad) {
    for (const auto& a : o)
        if (a.name() == ad &&
            (a.namespaceUri() == sparkle || a.qualifiedName() == QStringLiteral("sparkle:") + ad))
            return a.value().toString().trimmed();
    return {};
}

// Pieces of a version: runs of digits and runs of anything else but the separators.
QStringList parcalar(const QString& s) {
    // "1.2-beta3" gives "1", "2", "beta", "3". The separators vanish, so "1-2" and "1.2" give the
    // same pieces.
    static const QRegularExpression parca(QStringLiteral("\\d+|[^\\d.\\-_+ ]+"));
    QStringList r;
    for (auto it = parca.globalMatch(s); it.hasNext();)
        r << it.next().captured();
    return r;
}

bool sayi(const QString& s) {
    return !s.isEmpty() && s.at(0).isDigit();
}

} // namespace

int karsilastir(const QString& a, const QString& b) {
    QStringList pa = parcalar(a), pb = parcalar(b);
    const qsizetype n = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter version is filled up with "0": "2" against "2.0.1" compares 2 with 2, 0 with
        // 0, then 0 with 1, and is the lower one.
        QString x = i < pa.size() ? pa.at(i) : QStringLiteral("0");
        QString y = i < pb.size() ? pb.at(i) : QStringLiteral("0");
        if (sayi(x) && sayi(y)) {
            // Compared as digit strings without leading zeros, so no length overflows.
            while (x.size() > 1 && x.startsWith(QLatin1Char('0')))
                x.remove(0, 1);
            while (y.size() > 1 && y.startsWith(QLatin1Char('0')))
                y.remove(0, 1);
            // With the leading zeros gone, the longer digit string is the larger number: "10"
            // beats "9" by length alone. Only equal lengths need the text comparison.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
        } else if (sayi(x) != sayi(y)) {
            // A number is above a text ("1.0" > "1.0beta" reads as 0 > "beta").
            return sayi(x) ? 1 : -1;
        } else if (int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::variant<std::vector<GuncellemeOgesi>, QString> oku(const QByteArray& xml) {
    QXmlStreamReader x(xml);
    std::vector<GuncellemeOgesi> ogeler;
    bool rss = false;
    std::optional<GuncellemeOgesi> oge;
    bool kapYok = true;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (!rss) {
                if (x.name() != QLatin1String("rss"))
                    return QStringLiteral("the update feed is not an RSS feed");
                rss = true;
            } else if (x.name() == QLatin1String("item") && x.namespaceUri().isEmpty()) {
                oge = GuncellemeOgesi{};
                kapYok = true;
            } else if (oge && sparkleAdi(x, QLatin1String("version"))) {
                // readElementText() moves the reader on to the end tag. A child element in the
                // text raises an XML error, which refuses the whole feed.
                oge->surum = x.readElementText().trimmed();
            } else if (oge && sparkleAdi(x, QLatin1String("shortVersionString"))) {
                oge->gorunenSurum = x.readElementText().trimmed();
            } else if (oge && x.name() == QLatin1String("enclosure") && x.namespaceUri().isEmpty()) {
                const auto o = x.attributes();
                kapYok = false;
                // Without a url attribute the address is an invalid QUrl, and the item is dropped
                // at its end tag.
                oge->adres = QUrl(o.value(QStringLiteral("url")).toString().trimmed());
                bool tamam = false;
                const qint64 u = o.value(QStringLiteral("length")).toString().trimmed().toLongLong(&tamam);
                oge->uzunluk = tamam && u >= 0 ? u : -1;
                oge->imza = sparkleOzniteligi(o, QStringLiteral("edSignature"));
                // The attribute only fills a gap: a version element read earlier is kept, and one
                // that comes later overwrites the attribute.
                if (oge->surum.isEmpty()) oge->surum = sparkleOzniteligi(o, QStringLiteral("version"));
                if (oge->gorunenSurum.isEmpty())
                    oge->gorunenSurum = sparkleOzniteligi(o, QStringLiteral("shortVersionString"));
            }
        } else if (x.isEndElement() && oge && x.name() == QLatin1String("item") &&
                   x.namespaceUri().isEmpty()) {
            if (!kapYok && !oge->surum.isEmpty() && oge->adres.isValid()) {
                if (oge->gorunenSurum.isEmpty()) oge->gorunenSurum = oge->surum;
                ogeler.push_back(*oge);
            }
            oge.reset();
        }
    }
    // atEnd() is also true after an error, so the loop ends quietly and the error must be asked
    // for here. Items gathered before it are thrown away.
    if (x.hasError())
        return QStringLiteral("the update feed is not valid XML (line %1: %2)")
            .arg(x.lineNumber())
            .arg(x.errorString());
    if (!rss) return QStringLiteral("the update feed is empty");
    return ogeler;
}

std::optional<GuncellemeOgesi> enYeni(const std::vector<GuncellemeOgesi>& ogeler, const QString& calisan) {
    std::optional<GuncellemeOgesi> r;
    for (const auto& o : ogeler) {
        if (karsilastir(o.surum, calisan) <= 0) continue;
        // Strictly greater, so of several items with an equal version the first in the feed stays.
        if (!r || karsilastir(o.surum, r->surum) > 0) r = o;
    }
    return r;
}

} // namespace GuncellemeAkisi
