#include "app/model/AjanDenetimi.h"

#include "core/Yol.h"

KurulumAjanDenetimi::KurulumAjanDenetimi(Kurulum::AjanOrtami ortam) : o_(std::move(ortam)) {}

bool KurulumAjanDenetimi::dokunulur() {
    return Kurulum::ajanaDokunulur();
}

bool KurulumAjanDenetimi::hazir() {
    return Kurulum::hazir;
}

bool KurulumAjanDenetimi::kurulu() {
    return Kurulum::ajanKurulu(o_);
}

std::optional<QString> KurulumAjanDenetimi::kur() {
    return Kurulum::ajaniKur(o_);
}

void KurulumAjanDenetimi::kaldir() {
    Kurulum::ajaniKaldir(o_);
}

Sonuc KurulumAjanDenetimi::baslat() {
    if (o_.servis.yoneticiVar()) return o_.servis.baslat(Yol::ajanEtiketi());
    if (o_.dogrudanBaslat) o_.dogrudanBaslat();
    return {0, QString()};
}
