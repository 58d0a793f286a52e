/*
 * Translates between a setup sheet and its fixed word by walking one table in either direction, so
 * both stay in agreement; a value missing from the table gives a null string or no sheet.
 */
#include "ui/server/SunucuSayfasi.h"

#include <array>
#include <utility>

namespace SunucuSayfalari {

namespace {

constexpr std::array<std::pair<SunucuSayfasi, const char*>, 4> kelimeler{{
    {SunucuSayfasi::kimlik, "kimlik"},
    {SunucuSayfasi::anahtar, "anahtar"},
    {SunucuSayfasi::yeni, "yeni"},
    {SunucuSayfasi::bagla, "bagla"},
}};

} // namespace

QString metin(SunucuSayfasi sayfa) {
    for (const auto& [s, k] : kelimeler)
        if (s == sayfa) return QString::fromLatin1(k);
    return QString();
}

std::optional<SunucuSayfasi> coz(const QString& metin) {
    // The comparison is exact, including case.
    for (const auto& [s, k] : kelimeler)
        if (metin == QLatin1String(k)) return s;
    return std::nullopt;
}

} // namespace SunucuSayfalari
