#pragma once
// The one view that draws any of the four setup sheets of the server settings, as a window-modal
// dialog 520 wide: its page block, the error line, and Cancel beside the main button. Its work runs
// off the main thread; a failure stays inside the sheet, a success hands one result line to the tab
// through `bitti` and closes it. Work still running when the sheet is cancelled ends on its success
// path all the same: the model's part lands and `bitti` is called; only the sheet is gone.

#include "core/SunucuAyari.h"
#include "server/Snapshot.h"
#include "ui/server/SunucuIslemleri.h"
#include "ui/server/SunucuSayfasi.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class Model;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

class SunucuSayfasiGorunumu final : public QDialog {
    Q_OBJECT

public:
    using Bitti = std::function<void(const std::optional<QString>&)>;

    // Builds the sheet of `sayfa`; the identity sheet starts asking the server for its key at once.
    SunucuSayfasiGorunumu(Model& m, SunucuSayfasi sayfa, Bitti bitti, SunucuIslemleri islemler = {},
                          QWidget* ust = nullptr);
    ~SunucuSayfasiGorunumu() override;

    SunucuSayfasi sayfa() const { return sayfa_; }
    // The main button's label and whether the sheet's own rule holds it disabled.
    QString tamamAdi() const;
    bool tamamKapali() const;

    // The main button's action.
    void tamam();

private:
    // Runs `is` off the main thread with the sheet shown as busy, then `son` with its result. The
    // continuation is bound to the model, so it runs after a cancel too; it must check `kendi`.
    template <class Is, class Son> void arka(Is is, Son son);
    void hataAta(const std::optional<QString>& metin);
    void durumGuncelle();
    void boyutla();
    void bulunanGoster();
    void bittiVeKapat(const std::optional<QString>& metin);
    // The host name this computer writes under once connected: its own, or the other computer's
    // when the user chose to take it over.
    QString devamAdi() const;

    Model& m_;
    SunucuSayfasi sayfa_;
    Bitti bitti_;
    SunucuIslemleri islemler_;

    std::optional<QString> bilgi_;
    std::optional<QString> hata_;
    bool calisiyor_ = false;
    std::optional<QString> satirlar_;
    std::optional<QList<Snapshot>> bulunan_;
    std::optional<QString> baskaHost_; // the newest snapshot's host when it is another computer's
    QString uretilen_;                 // the generated password of a new repository

    QVBoxLayout* blok_;
    QLabel* bilgiEtiketi_ = nullptr;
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
