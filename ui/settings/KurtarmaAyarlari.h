#pragma once
// The Recovery tab: the folders restored first on a new computer, the program list the engine
// writes into every backup (found on this computer once per life of the tab, then edited by the
// user), a note to the user's future self and, under Advanced, a priority list file and a setup
// script. Every change is written into the model's settings and saved at once.

#include "core/ArkaIs.h"
#include "ui/settings/AyarlarOrtami.h"

#include <QWidget>
#include <optional>
#include <vector>

class CubukluListe;
class KisaltilmisEtiket;
class Model;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class KurtarmaAyarlari final : public QWidget {
    Q_OBJECT
public:
    KurtarmaAyarlari(Model& m, AyarlarOrtami o, QWidget* ust = nullptr);

    // The programs shown: empty while the search runs, else the engine's list for the settings.
    std::vector<Program> programlar() const;
    bool araniyor() const { return !bulunan_.has_value(); }

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void oncelikBolumuKur(QVBoxLayout* sutun);
    void programBolumuKur(QVBoxLayout* sutun);
    void notBolumuKur(QVBoxLayout* sutun);
    void gelismisBolumuKur(QVBoxLayout* sutun);
    struct GelismisSatir {
        std::optional<QString> Ayarlar::*alan;
        KisaltilmisEtiket* deger;
        QPushButton* kaldir;
    };
    QWidget* satir(const QString& ad, const QString& etiket, const QString& yardim,
                   std::optional<QString> Ayarlar::*alan);
    void sec(std::optional<QString> Ayarlar::*alan);
    void oncelikEkle();
    void oncelikCikar();
    void programEkle();
    void programCikar();
    void aramayiBaslat();
    void yenile();
    void programlariCiz();

    Model& model_;
    AyarlarOrtami ortam_;
    std::optional<QString> oncelikSecim_;
    std::optional<QString> programSecim_;
    std::optional<std::vector<Program>> bulunan_;
    bool aramada_ = false;
    ArkaIs programAramasi_;
    CubukluListe* oncelik_ = nullptr;
    QToolButton* oncelikCikar_ = nullptr;
    QGroupBox* programBolumu_ = nullptr;
    QWidget* araniyorSatiri_ = nullptr;
    QWidget* programAlani_ = nullptr;
    CubukluListe* programListesi_ = nullptr;
    QToolButton* programCikar_ = nullptr;
    QPushButton* geriGetir_ = nullptr;
    QPlainTextEdit* not_ = nullptr;
    std::vector<GelismisSatir> gelismis_;
    QStringList cizilenOncelik_;
    std::vector<Program> cizilenProgramlar_;
};
