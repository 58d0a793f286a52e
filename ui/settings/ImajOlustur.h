#pragma once
// The sheet that creates the encrypted backup image on the chosen volume: the password typed twice,
// stored in the keyring and read back, then the image made beside whatever else the volume holds
// (the volume is never erased). The kind it makes is read from the disk when the sheet opens: a
// volume that cannot hold backups is refused before anything is written; one that first needs an
// administrator's step says so at once, prepares on request and offers a gocryptfs folder instead; one
// that holds an image already is joined with that image's password, typed once.
// The work runs off the main thread on copies; a failure shows in red and keeps what was typed.

#include "core/ArkaIs.h"
#include "ui/settings/AyarlarOrtami.h"

#include <QDialog>
#include <optional>

class Model;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class ImajOlustur final : public QDialog {
    Q_OBJECT
public:
    ImajOlustur(Model& m, Birim birim, AyarlarOrtami o, QWidget* ust = nullptr);

    // Characters as the user perceives them (extended grapheme clusters).
    static int karakterSayisi(const QString& metin);
    // Whether "Create" may run for these two fields (busy aside): 8 characters or more, and equal
    // as text under canonical equivalence.
    static bool parolalarUygun(const QString& p1, const QString& p2);

    bool yaziyor() const { return yaziyor_; }

    // What the sheet knows of the disk.
    // mevcut: the disk holds an image already, which the sheet joins with its password.
    enum class Tur { okunuyor, fscrypt, gocryptfs, hazirlik, mevcut };
    Tur tur() const { return tur_; }
    // The disk is being read (when the sheet opens, after a mount change or an activation).
    bool okuyor() const { return okuyor_; }

protected:
    bool event(QEvent* olay) override;

private:
    QWidget* baslikKur();
    QWidget* uyariKur();
    QWidget* yoneticiAlaniKur();
    struct Sonucu {
        std::optional<QString> hata;
        QStringList yonetici; // the administrator's commands the volume needs first
        QString imajAdi;      // the name the image was made under
    };
    void olustur();
    void hazirla();
    // Reads the disk again off the main thread: the image's name and what the volume needs.
    void diskiOku(bool sonraOlustur = false);
    // Reads the disk again unless a creation, a preparation or a read is under way; after a change
    // of the mount table (`degisti`) a read under way reads once more.
    void yenidenOku(bool degisti);
    QString secilenAd(const QString& ad) const;
    void bitti(const Sonucu& s);
    void durumuCiz();

    Model& model_;
    Birim birim_;
    AyarlarOrtami ortam_;
    std::optional<QString> birimSorunu_;
    bool yaziyor_ = false;
    bool okuyor_ = false, tekrarOku_ = false;
    std::optional<QString> hata_;
    QStringList yonetici_;
    Tur tur_ = Tur::okunuyor;
    QString imajAdi_;
    bool gocryptfsSecildi_ = false;
    ArkaIs arka_; // the disk read again and made ready

    QFormLayout* form_;
    QLineEdit* p1_;
    QLineEdit* p2_;
    QLabel* hataEtiketi_;
    QWidget* yoneticiAlani_;
    QLabel* aciklama_;
    QLabel* yoneticiMetni_;
    QLabel* yoneticiKomutlari_;
    QLabel* secimMetni_;
    QPushButton* yoneticiDugmesi_;
    QPushButton* gocryptfsDugmesi_;
    QProgressBar* donen_;
    QLabel* isMetni_; // what the busy bar waits for
    QString is_;
    QLabel* baslik_;
    QPushButton* olustur_;
    QLabel* ipucu_;
};
