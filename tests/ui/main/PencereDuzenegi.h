#pragma once
// The fixture of the main window's tests: a model on a temporary state folder, with a clock the test
// moves and every outside answer held by the test (the volumes, the image's attachment, the running
// engine, the agent, the permissions, the login item, the eject). The states of the window are made
// by writing the state folder's files as the agent writes them.

#include "app/model/AjanDenetimi.h"
#include "app/model/Model.h"
#include "core/KopyaBilgisi.h"
#include "engine/YedekSonucu.h"
#include "platform/BildirimIzni.h"
#include "platform/fake/KayitCalistirici.h"
#include "platform/fake/SahteBirimler.h"
#include "tests/support/ElleSaat.h"
#include "tests/support/GeciciOrtam.h"

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PencereDuzenegi : public ::testing::Test {
protected:
    // The agent, installed and touchable: a start takes the request markers of the state folder
    // as the agent's run does, and keeps their names.
    class Ajan final : public AjanDenetimi {
    public:
        bool dokunulur() override { return true; }
        bool hazir() override { return true; }
        bool kurulu() override { return true; }
        std::optional<QString> kur() override { return std::nullopt; }
        void kaldir() override {}
        Sonuc baslat() override;
        QStringList alinanlar() const;

    private:
        mutable std::mutex kilit_;
        QStringList alinanlar_;
    };
    class Bildirim final : public BildirimIzni {
    public:
        std::atomic<bool> izin{true};
        bool izinli() override { return izin; }
    };
    class Sorgu final : public AjanSorgusu {
    public:
        std::atomic<bool> kuruluMu{true};
        bool kurulu() override { return kuruluMu; }
        AjanDurumu durum() override { return kuruluMu ? AjanDurumu::etkin : AjanDurumu::kayitliDegil; }
    };

    GeciciOrtam ortam;
    ElleSaat saat{double(QDateTime::currentSecsSinceEpoch())};
    Ajan ajan;
    Bildirim bildirim;
    Sorgu sorgu;
    SahteBirimler birimler;
    KayitCalistirici calistirici;
    ModelOrtami o;
    QString birim = ortam.yol("medya/Yedek");

    // What the snapshot's sources answer.
    std::optional<pid_t> pid;
    bool durdu = false;
    Disk::Baglanti imaj = Disk::Baglanti::yok;
    double dolu = 0;
    std::atomic<bool> tamDisk{true}; // the permission that the test mode leaves to its hook
    std::atomic<int> cikarmalar{0};
    std::atomic<int> yenidenBaglamalar{0};
    QList<bool> acilisCagrilari; // the login item switched on (true) or off (false)

    void SetUp() override;

    // The settings: a backup disk and a source folder, or nothing chosen.
    void kurulumYaz(bool kurulu = true);
    // The backup volume mounted, with the image file on it unless `imajli` is false.
    void diskTak(bool imajli = true);
    // The backup volume's device present but not mounted, as after an eject.
    void diskCikarilmis();
    // A live engine copying `toplam` bytes, `biten` of them done.
    void kopyalama(double toplam, double biten);
    // The engine at another stage ("prova", "soru", ...).
    void asama(const QByteArray& satir);
    // The engine idle after a run that ended with `sonuc` ("bitti", "hata", ...).
    void bosta(const QByteArray& sonuc);
    void sonucYaz(const YedekSonucu& s);
    void gecmisYaz(const std::vector<KopyaBilgisi>& gecmis);
    // A copy's record finished `gunOnce` days before now.
    KopyaBilgisi kopya(double gunOnce);
    void yaz(const QString& ad, const QByteArray& icerik) const;

    // A model with the permissions measured (unless `olc` is false).
    std::unique_ptr<Model> kur(bool olc = true);
    void tik(Model& m, int kez = 1);

    template <typename T> static T* bul(QWidget* kok, const char* ad) {
        return kok->findChild<T*>(QLatin1String(ad));
    }
    // The top-level widget of that object name that is shown, or null.
    static QWidget* acikPencere(const char* ad);
};
