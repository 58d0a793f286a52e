#pragma once
// The fixture of the main window's tests: the model's doubles, with an agent that takes the state
// folder's requests and the login item and the eject held by the test too. The states of the window
// are made by writing the state folder's files as the agent writes them.

#include "core/KopyaBilgisi.h"
#include "engine/YedekSonucu.h"
#include "tests/support/HazirAjan.h"
#include "tests/support/ModelDuzenegi.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class PencereDuzenegi : public ModelDuzenegi {
protected:
    // The agent, installed and touchable: a start takes the request markers of the state folder
    // as the agent's run does, and keeps their names.
    class Ajan final : public HazirAjan {
    public:
        Sonuc baslat() override;
        QStringList alinanlar() const;

    private:
        mutable std::mutex kilit_;
        QStringList alinanlar_;
    };

    PencereDuzenegi() : ModelDuzenegi(double(QDateTime::currentSecsSinceEpoch())) {}

    Ajan ajan;
    std::atomic<int> cikarmalar{0};
    std::atomic<int> yenidenBaglamalar{0};
    QList<bool> acilisCagrilari; // the login item switched on (true) or off (false)

    void SetUp() override;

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

    // A model with the permissions measured (unless `olc` is false).
    std::unique_ptr<Model> kur(bool olc = true);

    template <typename T> static T* bul(QWidget* kok, const char* ad) {
        return kok->findChild<T*>(QLatin1String(ad));
    }
    // The top-level widget of that object name that is shown, or null.
    static QWidget* acikPencere(const char* ad);
};
