#pragma once
// The words by which the state files store an enumeration: one table per enumeration, read both
// ways, so that a value and its word are written down once.

#include <QString>
#include <cstddef>
#include <optional>

template <class E> struct Kelime {
    E deger;
    const char* metin; // Latin-1
};

namespace Kelimeler {

// The word of `deger` in `tablo`; the table names every value.
template <class E, std::size_t N> QString metin(const Kelime<E> (&tablo)[N], E deger) {
    for (const Kelime<E>& k : tablo)
        if (k.deger == deger) return QString::fromLatin1(k.metin);
    return QString();
}

// The value of `metin` in `tablo`, compared exactly; none for any other word.
template <class E, std::size_t N> std::optional<E> coz(const Kelime<E> (&tablo)[N], const QString& metin) {
    for (const Kelime<E>& k : tablo)
        if (metin == QLatin1String(k.metin)) return k.deger;
    return std::nullopt;
}

} // namespace Kelimeler
