/*
 * Asks on a worker whether a service manager runs and, only if none does, builds the disk watcher
 * that starts the agent. Until the answer comes, `bekci_` is empty.
 */
#include "shell/DogrudanAjan.h"

#include "app/agent/DiskBekcisi.h"
#include "app/agent/KurulumAjan.h"
#include "core/ArkaIs.h"
#include "core/Ayarlar.h"
#include "core/Deneme.h"
#include "core/Disk.h"
#include "platform/Baglamalar.h"

DogrudanAjan::DogrudanAjan() {
    const auto yoneticiVar = [] { return Kurulum::sistemAjanOrtami().servis.yoneticiVar(); };
    ArkaIs::calistir(&baglam_, yoneticiVar, [this](bool var) {
        if (var) return;
        DiskBekcisi::Ayar ayar;
        // Loads the settings anew on each call, so a disk chosen later is picked up. No disk
        // chosen or none mounted gives an empty identity.
        ayar.diskKimligi = [] {
            const Ayarlar a = Ayarlar::yukle();
            const auto yol = a.diskUUID ? Disk::birim(a.diskUUID) : std::nullopt;
            if (!yol) return QString();
            return DiskBekcisi::baglamaKimligi(Baglamalar::liste(), *yol);
        };
        ayar.ajaniBaslat = [] { Kurulum::sistemAjanOrtami().dogrudanBaslat(); };
        bekci_ = std::make_unique<DiskBekcisi>(ayar);
        QObject::connect(bekci_.get(), &DiskBekcisi::baslatildi, [](const QString& neden) {
            Deneme::yaz(QStringLiteral("dogrudan: ajan baslatildi (") + neden + QLatin1Char(')'));
        });
        // Written once the first look is done: a mount from here on starts the agent.
        QObject::connect(bekci_.get(), &DiskBekcisi::hazir,
                         [] { Deneme::yaz(QStringLiteral("dogrudan: disk izleniyor")); });
    });
}

// Defined here because unique_ptr needs the complete DiskBekcisi, which the header only declares.
DogrudanAjan::~DogrudanAjan() = default;

void DogrudanAjan::durdur() {
    bekci_.reset();
}
