/*
 * Builds the flag table once, at the first call, and hands out that same list.
 */
#include "app/KomutTablosu.h"

namespace Komutlar {

const std::vector<Komut>& tablo() {
    static const std::vector<Komut> t = {
        {QStringLiteral("--hata-sinifla"), hataSinifla},
        {QStringLiteral("--surum"), surum},
        {QStringLiteral("--durum-klasoru"), durumKlasoru},
    };
    return t;
}

} // namespace Komutlar
