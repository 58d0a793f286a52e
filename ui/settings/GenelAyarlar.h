#pragma once
// The General tab: the backup disk among the mounted external volumes and its encrypted image (the
// creation sheet), ejecting after a backup, the permissions, the background agent, opening at login,
// the version, the state folder and uninstalling. Every change is saved at once.

#include "core/ArkaIs.h"
#include "ui/settings/AyarlarOrtami.h"

#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

class ImajOlustur;
class Model;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class GenelAyarlar final : public QWidget {
    Q_OBJECT
public:
    GenelAyarlar(Model& m, AyarlarOrtami o, QWidget* ust = nullptr);

    // Lists the volumes again on a worker, with whether each holds the image (showing the tab and
    // every mount change do it); a request while a listing runs lists once more after it.
    void birimleriYenile();
    // The listed volume of the chosen disk, or none.
    std::optional<Birim> secili() const;
    // The agent's row is being asked for (its answer comes from a worker).
    bool ajanSoruluyor() const { return ajanSoruluyor_; }
    // The volumes are being listed (the answer comes from a worker).
    bool birimlerOkunuyor() const { return birimlerOkunuyor_; }
    // The open image sheet, or null.
    ImajOlustur* sayfa() const { return sayfa_; }
    // The text of a volume's row: "%1 (%2 free of %3)".
    static QString birimMetni(const Birim& b);

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void diskBolumuKur(QVBoxLayout* sutun);
    void cikarBolumuKur(QVBoxLayout* sutun);
    void izinBolumuKur(QVBoxLayout* sutun);
    void hakkindaBolumuKur(QVBoxLayout* sutun);
    void diskSecildi(int sira);
    void sayfayiAc();
    void kaldirmayiSor();
    void yenile();
    void ajanCiz();

    Model& model_;
    AyarlarOrtami ortam_;
    std::vector<Birim> birimler_;
    ImajOlustur* sayfa_ = nullptr;

    QComboBox* disk_ = nullptr;
    QLabel* imajIpucu_ = nullptr;
    QWidget* imajBulundu_ = nullptr;
    QPushButton* imajDugmesi_ = nullptr;
    QCheckBox* cikar_ = nullptr;
    QWidget* tamDiskAcik_ = nullptr;
    QPushButton* tamDiskDugmesi_ = nullptr;
    QWidget* bildirimAcik_ = nullptr;
    QPushButton* bildirimDugmesi_ = nullptr;
    QLabel* bildirimYok_ = nullptr;
    QWidget* ajanAktif_ = nullptr;
    QPushButton* ajanOnay_ = nullptr;
    QPushButton* ajanEtkinlestir_ = nullptr;
    QCheckBox* acilis_ = nullptr;
    QLabel* acilisOnayEtiketi_ = nullptr;
    QPushButton* acilisOnay_ = nullptr;
    QPushButton* veri_ = nullptr;
    QPushButton* kaldir_ = nullptr;
    bool ajanSoruluyor_ = false, ajanTekrar_ = false;
    bool birimlerOkunuyor_ = false, birimTekrar_ = false;
    QSet<QString> imajli_; // the listed volumes that hold an image of the name below
    QString okunanAd_;     // the image name the list was read for
    // The agent's and the uninstall's programs, which never hold up the window.
    ArkaIs arka_;
    ArkaIs birimIsi_; // the volumes listed
};
