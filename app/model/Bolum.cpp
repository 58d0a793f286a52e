/*
 * Converts the two enums to their words and back. One table per enum serves both directions
 * through the templates ad and coz, so a word given by metin is read back as the same value.
 */
#include "app/model/Bolum.h"

#include <array>
#include <utility>

namespace Bolumler {

namespace {

constexpr std::array<std::pair<Bolum, const char*>, 5> bolumler{{
    {Bolum::genel, "genel"},
    {Bolum::geriYukle, "geriYukle"},
    {Bolum::sunucu, "sunucu"},
    {Bolum::kopyalar, "kopyalar"},
    {Bolum::gunluk, "gunluk"},
}};

constexpr std::array<std::pair<Olcek, const char*>, 5> olcekler{{
    {Olcek::gun, "gun"},
    {Olcek::hafta, "hafta"},
    {Olcek::ay, "ay"},
    {Olcek::yil, "yil"},
    {Olcek::tumu, "tumu"},
}};

// A value without a row gives a null string, so a new enumerator needs a row and a larger array
// size.
template <typename T, size_t N> QString ad(const std::array<std::pair<T, const char*>, N>& tablo, T deger) {
    for (const auto& [d, m] : tablo)
        if (d == deger) return QString::fromLatin1(m);
    return {};
}

// The whole word must match, case included: "Gun" finds nothing.
template <typename T, size_t N>
std::optional<T> coz(const std::array<std::pair<T, const char*>, N>& tablo, const QString& metin) {
    for (const auto& [d, m] : tablo)
        if (metin == QLatin1String(m)) return d;
    return std::nullopt;
}

} // namespace

QString metin(Bolum bolum) {
    return ad(bolumler, bolum);
}
QString metin(Olcek olcek) {
    return ad(olcekler, olcek);
}
std::optional<Bolum> bolumCoz(const QString& metin) {
    return coz(bolumler, metin);
}
std::optional<Olcek> olcekCoz(const QString& metin) {
    return coz(olcekler, metin);
}

} // namespace Bolumler
