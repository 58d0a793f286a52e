/*
 * One table of kind and word pairs serves both directions, so writing and reading use the same
 * words; a new kind needs its row here and a decision in basarili().
 */
#include "core/SonucTuru.h"

#include "core/Kelime.h"

namespace SonucTurleri {

namespace {

constexpr Kelime<SonucTuru> kelimeler[] = {
    {SonucTuru::tamam, "tamam"},
    {SonucTuru::bilgi, "bilgi"},
    {SonucTuru::dikkat, "dikkat"},
    {SonucTuru::sorun, "sorun"},
};

} // namespace

QString metin(SonucTuru tur) {
    return Kelimeler::metin(kelimeler, tur);
}

std::optional<SonucTuru> coz(const QString& metin) {
    return Kelimeler::coz(kelimeler, metin);
}

bool basarili(SonucTuru tur) {
    return tur == SonucTuru::tamam || tur == SonucTuru::bilgi;
}

} // namespace SonucTurleri
