/*
 * Forwards the model's requests to Kurulum, keeping its own environment for those that need one;
 * `baslat` alone chooses between two ways to act.
 */
#include "app/model/AjanDenetimi.h"

#include "core/Yol.h"

KurulumAjanDenetimi::KurulumAjanDenetimi(Kurulum::AjanOrtami ortam) : ortam_(std::move(ortam)) {}

bool KurulumAjanDenetimi::dokunulur() {
    return Kurulum::ajanaDokunulur();
}

bool KurulumAjanDenetimi::hazir() {
    return Kurulum::hazir;
}

bool KurulumAjanDenetimi::kurulu() {
    return Kurulum::ajanKurulu(ortam_);
}

std::optional<QString> KurulumAjanDenetimi::kur() {
    return Kurulum::ajaniKur(ortam_);
}

void KurulumAjanDenetimi::kaldir() {
    Kurulum::ajaniKaldir(ortam_);
}

Sonuc KurulumAjanDenetimi::baslat() {
    // Without a service manager the status is 0 whatever the direct start did, so it does not
    // prove that a run began.
    if (ortam_.servis.yoneticiVar()) return ortam_.servis.baslat(Yol::ajanEtiketi());
    if (ortam_.dogrudanBaslat) ortam_.dogrudanBaslat();
    return {0, QString()};
}
