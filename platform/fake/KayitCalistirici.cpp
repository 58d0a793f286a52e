/*
 * Records each call and its output files, then picks an answer without starting the program.
 */
#include "platform/fake/KayitCalistirici.h"

Sonuc KayitCalistirici::calistir(const QString& program, const QStringList& argumanlar,
                                 const std::optional<QString>&, const std::optional<QString>& cikti,
                                 const std::optional<QString>& hata) {
    cagrilar << (QStringList{program} + argumanlar).join(QLatin1Char(' '));
    ciktilar << cikti;
    hatalar << hata;
    // Queued answers are used up first: with two queued, the third call falls through to
    // `cevaplar`, then `varsayilan`.
    if (auto it = sirali.find(program); it != sirali.end() && !it->empty()) {
        Sonuc s = it->front();
        it->pop_front();
        return s;
    }
    return cevaplar.value(program, varsayilan);
}
