#pragma once
// The base of the fixtures that drive a real Model on a temporary state folder: a clock the test
// moves and every outside answer held by the test (the volumes, the image's attachment, the running
// engine, the fill of the volume, the permissions, the agent's registration, the programs run).
// What the agent does differs from test to test: each fixture names its own in `o.ajan` before it
// makes a model.

#include "app/model/AjanDenetimi.h"
#include "app/model/Model.h"
#include "platform/BildirimIzni.h"
#include "platform/fake/KayitCalistirici.h"
#include "platform/fake/SahteBirimler.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

class ModelDuzenegi : public ::testing::Test {
protected:
    // Notifications allowed unless the test says (read on the model's queue).
    class Bildirim final : public BildirimIzni {
    public:
        std::atomic<bool> izin{true};
        bool izinli() override { return izin; }
    };
    // The agent's registration with the service manager: enabled unless the test says.
    class Sorgu final : public AjanSorgusu {
    public:
        std::atomic<bool> kuruluMu{true};
        bool kurulu() override { return kuruluMu; }
        AjanDurumu durum() override { return kuruluMu ? AjanDurumu::etkin : AjanDurumu::kayitliDegil; }
    };

    // The backup disk's UUID in the settings and on the volume diskTak() offers.
    static inline const QString diskKimligi = QStringLiteral("1111-2222");

    explicit ModelDuzenegi(double simdi = 1.8e9) : saat(simdi) {}

    // Wires `o` to the doubles, answers du with 2 MiB and writes settings with a backup disk.
    void SetUp() override;

    // The settings: the backup disk and one source folder, or nothing chosen.
    void ayarlariYaz(bool kurulu = true);
    // The backup volume present and mounted at `birim`.
    void diskTak();
    // A file of the state folder, written as the agent writes it.
    void yaz(const QString& ad, const QByteArray& icerik) const;
    // The summary of a planned run that will transfer `aktarilacakBayt`.
    void ozetYaz(double aktarilacakBayt) const;

    // A model on `o`, its first look done.
    std::unique_ptr<Model> kur();
    // `kez` ticks of the model's own timer.
    void tik(Model& m, int kez = 1);

    GeciciOrtam ortam;
    ElleSaat saat;
    Bildirim bildirimIzni;
    Sorgu ajanSorgusu;
    SahteBirimler birimler;
    KayitCalistirici calistirici;
    ModelOrtami o;
    QString birim = ortam.yol("medya/Yedek");

    // What the snapshot's sources answer.
    std::optional<pid_t> pid;
    bool durdu = false;
    Disk::Baglanti imaj = Disk::Baglanti::yok;
    double dolu = 0;
    std::atomic<bool> tamDisk{true};

    // The notifications sent, in order; written under the lock from the model's threads.
    std::mutex bildirimKilidi;
    QStringList bildirimler;
};
