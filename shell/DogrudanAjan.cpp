#include "shell/DogrudanAjan.h"

#include "app/agent/DiskBekcisi.h"
#include "app/agent/KurulumAjan.h"
#include "core/Ayarlar.h"
#include "core/Deneme.h"
#include "core/Disk.h"
#include "platform/Baglamalar.h"

#include <QFutureWatcher>
#include <QtConcurrent>

DogrudanAjan::DogrudanAjan() {
    auto* izleyici = new QFutureWatcher<bool>(&baglam_);
    QObject::connect(izleyici, &QFutureWatcherBase::finished, &baglam_, [izleyici, this] {
        izleyici->deleteLater();
        if (izleyici->result()) return;
        DiskBekcisi::Ayar ayar;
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
    izleyici->setFuture(QtConcurrent::run([] { return Kurulum::sistemAjanOrtami().servis.yoneticiVar(); }));
}

DogrudanAjan::~DogrudanAjan() = default;

void DogrudanAjan::durdur() {
    bekci_.reset();
}
