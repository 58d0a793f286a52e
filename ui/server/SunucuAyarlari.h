#pragma once
// The "Server" tab of the settings window: the server's address, port and folder, the SSH key and
// the server's identity, the four setup sheets, the connection test with its one result line, the
// schedule, and an Advanced group with the power and metered-connection rules, the upload limits,
// the retention counts, the host name, the heartbeat address and the long-absence warning. Every
// edit goes into the model's settings and is saved at once.
//
// Nothing here blocks the main thread: the key's creation, the public key (which may run
// ssh-keygen), the keyring's answer whether a repository password is stored and the test are the
// requests of SunucuIstekleri, whose answers are cached until what they depend on changes.

#include "app/model/SunucuIstekleri.h"
#include "core/SunucuAyari.h"
#include "ui/server/SunucuIslemleri.h"
#include "ui/server/SunucuSayfasi.h"
#include "ui/server/SunucuSayfasiGorunumu.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class Adimlayici;
class Model;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

class SunucuAyarlari final : public QWidget {
    Q_OBJECT

public:
    explicit SunucuAyarlari(Model& m, SunucuIslemleri islemler = {}, QWidget* ust = nullptr);

    // The result line, none when hidden.
    std::optional<QString> durum() const { return istekler_.durum(); }
    bool calisiyor() const { return istekler_.deneniyor(); }
    // The open setup sheet, or null.
    SunucuSayfasiGorunumu* sayfa() const { return sayfa_.data(); }

    // Opens a setup sheet (window-modal, not waiting for it).
    void sayfaAc(SunucuSayfasi sayfa);
    // The Test action.
    void dene();
    // The "Choose…" action.
    void anahtarSec();
    // Redraws from the model's settings. Called on each of its changes.
    void yenile();

signals:
    // A piece of background work of the tab has come back (the test, the key, a cached answer).
    void isBitti();

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void sunucuBolumuKur(QVBoxLayout* ana);
    void baglantiBolumuKur(QVBoxLayout* ana);
    void yedekBolumuKur(QVBoxLayout* ana);
    QFormLayout* gelismisBolumuKur(QVBoxLayout* ana);
    void gelismisSatirlariKur(QFormLayout* gf);
    // One edit of the server settings, then one save.
    void degistir(const std::function<void(SunucuAyari&)>& duzenle);

    Model& model_;
    SunucuIslemleri islemler_;
    SunucuIstekleri istekler_; // the tab's and its sheets'
    QPointer<SunucuSayfasiGorunumu> sayfa_;

    QLineEdit* adres_;
    QSpinBox* port_;
    QLineEdit* depoYolu_;
    QLabel* anahtarMetni_;
    QPushButton* anahtarOlustur_;
    QPushButton* anahtarSecDugmesi_;
    QPushButton* kendiAnahtari_;
    QLabel* onayli_;
    QLabel* kimlikDegisti_;
    QPushButton* denetle_;
    QPushButton* anahtarYukle_;
    QWidget* yedekSatiri_;
    QPushButton* yeniDepo_;
    QPushButton* mevcutDepo_;
    QProgressBar* donen_;
    QPushButton* deneDugmesi_;
    QLabel* durumSatiri_;
    QCheckBox* etkin_;
    QComboBox* zamanlama_;
    QFormLayout* yedekFormu_;
    QTimeEdit* saat_;
    QToolButton* gelismis_;
    QWidget* gelismisKutusu_;
    QCheckBox* pildeDe_;
    QCheckBox* olculuBekle_;
    // A row of a label and a stepper over one whole-number field.
    struct AdimSatiri {
        QLabel* etiket;
        Adimlayici* adim;
        std::function<int(const SunucuAyari&)> deger;     // the stepper's value of the settings
        std::function<QString(const SunucuAyari&)> metin; // the label
    };
    // Builds a row named `ad` into `satirlar_`; each click moves the value by `adim` within the
    // range and stores it through `yaz`.
    QWidget* adimSatiri(const char* ad, int enAz, int enCok, int adim,
                        std::function<int(const SunucuAyari&)> deger,
                        std::function<void(SunucuAyari&, int)> yaz,
                        std::function<QString(const SunucuAyari&)> metin);
    std::vector<AdimSatiri> satirlar_;
    QLineEdit* host_;
    QLineEdit* heartbeat_;
};
