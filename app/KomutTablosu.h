#pragma once
// The flag table: each working flag with its handler, in the table's order. Handlers live in the
// files of their family (KomutlarTemel, ...); a flag joins the table once it works.

#include "app/Komutlar.h"

#include <vector>

namespace Komutlar {

struct Komut {
    QString bayrak;
    Isleyici isleyici;
};

const std::vector<Komut>& tablo();

// Handlers of the basic family.
int surum(Baglam& b);
int durumKlasoru(Baglam& b);

// Handlers of the engine family.
int hataSinifla(Baglam& b);

} // namespace Komutlar
