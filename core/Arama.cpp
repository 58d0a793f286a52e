#include "core/Arama.h"

#include "core/GeriYukle.h"
#include "platform/Klasor.h"

#include <algorithm>
#include <atomic>

namespace Arama {

namespace {

std::atomic<quint64> aramaNo{1};

struct Arayan {
    QString aranan;
    const std::function<bool()>& iptal;
    QString kopya;
    std::vector<Dugum::Ptr> sonuc;
    bool bitti = false;

    void gez(const Klasor& klasor, const QString& onek, int derinlik) {
        auto girdiler = klasor.girdiler();
        if (!girdiler) return;
        // The system lists a folder in an order of its own (a hash of the names, or of their
        // encrypted forms); sorted, every search of the same copy walks it alike: by the name as
        // the search compares it (without case and accents), then by its code points. The folded
        // name made for the order is the one the match looks in.
        struct Oge {
            QString katli;
            Klasor::Girdi g;
        };
        std::vector<Oge> sirali;
        sirali.reserve(girdiler->size());
        for (Klasor::Girdi& g : *girdiler) {
            QString k = katla(g.ad);
            sirali.push_back({std::move(k), std::move(g)});
        }
        std::sort(sirali.begin(), sirali.end(), [](const Oge& a, const Oge& b) {
            return a.katli != b.katli ? a.katli < b.katli : a.g.ad < b.g.ad;
        });
        for (const Oge& o : sirali) {
            const QString& ad = o.g.ad;
            if (bitti) return;
            if (int(sonuc.size()) >= enCok || iptal()) {
                bitti = true;
                return;
            }
            // The kind as the listing tells it; a status call only where it does not.
            bool dizin;
            if (o.g.klasor) {
                dizin = *o.g.klasor;
            } else {
                const auto d = klasor.durum(ad);
                dizin = d && d->klasor;
            }
            const QString goreli = onek + ad;
            if (o.katli.contains(aranan)) sonuc.push_back(std::make_shared<Dugum>(goreli, ad, kopya, dizin));
            // Descriptor walks reach any depth; the bound keeps a looping file system finite.
            if (dizin && derinlik < 4096) {
                const Klasor alt = klasor.alt(ad, Klasor::Bag::yasak);
                if (alt.acik()) gez(alt, goreli + QLatin1Char('/'), derinlik + 1);
            }
        }
    }
};

} // namespace

QString katla(const QString& metin) {
    bool ascii = true;
    for (const QChar c : metin)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return metin.toCaseFolded();
    const QString ayrik = metin.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(ayrik.size());
    for (const QChar c : ayrik)
        if (c.category() != QChar::Mark_NonSpacing) r.append(c);
    return r.toCaseFolded();
}

std::vector<Dugum::Ptr> ara(const QString& kopya, const QString& metin, const std::function<bool()>& iptal) {
    const auto kok = GeriYukle::kopyaYolu(kopya, QString());
    if (!kok) return {};
    const Klasor klasor = Klasor::ac(*kok);
    if (!klasor.acik()) return {};
    Arayan a{katla(metin), iptal, kopya, {}, false};
    a.gez(klasor, QString(), 0);
    return std::move(a.sonuc);
}

quint64 yeniArama() {
    return ++aramaNo;
}

bool gecerli(quint64 no) {
    return aramaNo.load() == no;
}

} // namespace Arama
