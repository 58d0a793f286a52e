#include "ui/main/Arama.h"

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
        auto adlar = klasor.adlar();
        if (!adlar) return;
        // The system lists a folder in an order of its own (a hash of the names, or of their
        // encrypted forms); sorted, every search of the same copy walks it alike: without regard
        // to case, names equal that way by their code points.
        std::sort(adlar->begin(), adlar->end(), [](const QString& a, const QString& b) {
            const int k = a.compare(b, Qt::CaseInsensitive);
            return k != 0 ? k < 0 : a < b;
        });
        for (const QString& ad : *adlar) {
            if (bitti) return;
            if (int(sonuc.size()) >= enCok || iptal()) {
                bitti = true;
                return;
            }
            const auto d = klasor.durum(ad);
            const bool dizin = d && d->klasor;
            const QString goreli = onek + ad;
            if (katla(ad).contains(aranan)) sonuc.push_back(std::make_shared<Dugum>(goreli, kopya, dizin));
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
