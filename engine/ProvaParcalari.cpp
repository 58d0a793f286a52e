// A source's dry run in parts side by side, their lists and errors joined.

#include "engine/ProvaParcalari.h"

#include "engine/ParcaliKopya.h"

#include <QFile>
#include <future>

namespace Yedekleme {

Sonuc parcalarlaProva(const QString& program, const QStringList& secenekler, const QStringList& sonSecenekler,
                      const QString& yol, const QString& karsi, const std::vector<QStringList>& parcalar,
                      const QString& liste, const QString& hatalar) {
    const std::vector<ParcaliKopya::Secim> secim = ParcaliKopya::secimler(yol, karsi, parcalar);
    const auto argumanlar = [&](size_t i) {
        return QStringList(secim[i].secenekler) << secenekler << secim[i].yollar << sonSecenekler;
    };
    if (secim.size() == 1) return komut(program, argumanlar(0), std::nullopt, liste, hatalar);
    const auto cikti = [&liste](size_t i) { return QStringLiteral("%1.%2").arg(liste).arg(i); };
    const auto hata = [&liste](size_t i) { return QStringLiteral("%1.%2.err").arg(liste).arg(i); };
    // A dry run writes nothing: a run that fails leaves the others to end on their own.
    std::vector<std::future<Sonuc>> calisan;
    for (size_t i = 0; i < secim.size(); ++i) {
        QFile::remove(cikti(i));
        QFile::remove(hata(i));
        calisan.push_back(
            std::async(std::launch::async, [&program, a = argumanlar(i), c = cikti(i), h = hata(i)] {
                return komut(program, a, std::nullopt, c, h);
            }));
    }
    ParcaliKopya::Kosular kosular;
    for (auto& c : calisan)
        kosular.sonuclar.push_back(c.get());
    ParcaliKopya::ekle(liste, cikti, secim.size());
    ParcaliKopya::ekle(hatalar, hata, secim.size());
    return ParcaliKopya::birlesik(kosular);
}

} // namespace Yedekleme
