/*
 * Carries out the window's requests on the background agent, naming the job by Yol::ajanEtiketi()
 * in each call to the service, so installing, removing and starting concern the same one. The
 * hooks kurucu and dokunma, when set, replace the default answer entirely. Without a service
 * manager, baslat hands over to ajaniDogrudanBaslat.
 */
#include "app/AjanDenetimi.h"

#include "core/Deneme.h"
#include "core/Yol.h"
#include "platform/Surec.h"

#include <QCoreApplication>
#include <thread>
#include <variant>

ServisAjanDenetimi::ServisAjanDenetimi(AjanServisi& servis) : servis_(servis) {}

bool ServisAjanDenetimi::dokunulur() {
    if (dokunma) return dokunma();
    if (!Deneme::etkin()) return true;
    return Deneme::e().contains(QStringLiteral("OMBREL_AJAN_DENE")) &&
           Yol::kimlik() != QStringLiteral("com.dravik.ombrel");
}

bool ServisAjanDenetimi::kurulu() {
    const auto is = servis_.goster(Yol::ajanEtiketi());
    // A job marked baslatilamaz counts as not installed, just like an absent one.
    return is && !is->baslatilamaz;
}

std::optional<QString> ServisAjanDenetimi::kur() {
    if (kurucu) return kurucu();
    const Sonuc s = servis_.yukle(Yol::ajanEtiketi());
    if (s.kod == 0) return std::nullopt;
    return s.cikti.trimmed();
}

void ServisAjanDenetimi::kaldir() {
    servis_.bosalt(Yol::ajanEtiketi());
}

Sonuc ServisAjanDenetimi::baslat() {
    if (servis_.yoneticiVar()) return servis_.baslat(Yol::ajanEtiketi());
    return ajaniDogrudanBaslat(QCoreApplication::applicationFilePath());
}

Sonuc ajaniDogrudanBaslat(const QString& program) {
    SurecIstegi istek;
    istek.program = program;
    istek.argumanlar = {QStringLiteral("--ajan")};
    istek.yeniOturum = true;
    auto sonuc = Surec::baslat(istek);
    if (const auto* hata = std::get_if<QString>(&sonuc)) return {127, *hata};
    const pid_t pid = std::get<pid_t>(sonuc);
    // The wait would block the caller, so a detached thread does it; pid is copied because the
    // thread outlives this call.
    std::thread([pid] {
        Surec::bitisiBekle(pid);
        Surec::topla(pid);
    }).detach();
    return {0, {}};
}
