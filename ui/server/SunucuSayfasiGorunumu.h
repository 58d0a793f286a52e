#pragma once
// The one view that draws any of the four setup sheets of the server settings, as a window-modal
// dialog 520 wide: its page block, the error line, and Cancel beside the main button. Its requests
// are the tab's (SunucuIstekleri); a failure stays inside the sheet, a success gives the tab its
// result line and closes the sheet. Work still running when the sheet is cancelled ends on its
// success path all the same: the model's part and the result line land; only the sheet is gone.

#include "server/Snapshot.h"
#include "ui/server/SunucuIslemleri.h"
#include "ui/server/SunucuSayfasi.h"

#include <QDialog>
#include <QList>
#include <optional>

class Model;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;
class SunucuIstekleri;

class SunucuSayfasiGorunumu final : public QDialog {
    Q_OBJECT

public:
    // Builds the sheet of `sayfa` on the requests `istekler`, which it starts anew
    // (SunucuIstekleri::sayfaBasla); the identity sheet starts asking the server for its key at once.
    SunucuSayfasiGorunumu(SunucuIstekleri& istekler, SunucuSayfasi sayfa, SunucuIslemleri islemler = {},
                          QWidget* ust = nullptr);
    ~SunucuSayfasiGorunumu() override;

    SunucuSayfasi sayfa() const { return sayfa_; }
    // The main button's label and whether the sheet's own rule holds it disabled.
    QString tamamAdi() const;
    bool tamamKapali() const;

    // The main button's action.
    void tamam();

private:
    void baslikKur(SunucuSayfasi sayfa);
    void parolaAlaniKur(const QString& etiket);
    void kimlikKur(const SunucuAyari& s);
    void yeniKur();
    void acikAnahtarKur();
    void baglaKur();
    void dugmelerKur(QVBoxLayout* dikey);
    void hataGoster();
    void anahtarGoster();
    void durumGuncelle();
    void boyutla();
    void bulunanGoster();
    // The host name this computer writes under once connected: its own, or the other computer's
    // when the user chose to take it over.
    QString devamAdi() const;

    SunucuIstekleri& istekler_;
    Model& model_;
    SunucuSayfasi sayfa_;
    SunucuIslemleri islemler_;

    std::optional<QString> baskaHost_; // the computer whose backups this one may continue
    QString uretilen_;                 // the generated password of a new repository

    QVBoxLayout* blok_;
    QLabel* bilgiEtiketi_ = nullptr;
    QWidget* degisiklikKutusu_ = nullptr; // the changed identity: the earlier key and the warning
    QLabel* oncekiIz_ = nullptr;
    QCheckBox* degisiklikOnayi_ = nullptr;
    QLineEdit* parola_ = nullptr;
    QWidget* bulunanKutusu_ = nullptr;
    QLabel* bulunanSayisi_ = nullptr;
    QVBoxLayout* bulunanSatirlari_ = nullptr;
    QRadioButton* kendiAdi_ = nullptr;
    QRadioButton* baskaAdi_ = nullptr;
    QLabel* devam_ = nullptr;
    QLabel* hataEtiketi_;
    QProgressBar* donen_;
    QPushButton* iptal_;
    QPushButton* tamam_;
};
