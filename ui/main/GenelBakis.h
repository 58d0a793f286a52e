#pragma once
// The overview page: where the backup disk stands, a postponed backup, the setup prompt while
// nothing is set up, and otherwise the status cards, the server card, the progress of a backup
// with its speed chart, the copies of the last 30 days, the sizes of the backed-up folders and a
// hint about old replaced items. Its toolbar steers a backup: Back Up Now, Pause or Resume, Stop
// (after a confirmation) and Eject Disk, each a call of the model.

#include "core/GeriYukleme.h"
#include "core/KopyaBilgisi.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class DurumKartlari;
class DurumSatiri;
class HizGrafigi;
class IlerlemeGorunumu;
class KaynakBoyutlari;
class Model;
class QAction;
class QLabel;
#include <QMessageBox>
class QPushButton;
class QToolBar;
class SimgeliEtiket;
class ZamanYeri;

class GenelBakis : public QWidget {
    Q_OBJECT
public:
    // The pieces that other windows give the page.
    struct Parcalar {
        std::function<void()> ayarlariAc;                      // "Open Settings…"
        std::function<QWidget*(Model&, QWidget*)> sunucuKarti; // shown while the server is set up
        std::function<ZamanYeri*(QWidget*)> zamanCizelgesi;    // the compact timeline
    };

    // The copies the compact timeline draws: those younger than 31 days at `simdi` (a copy dated
    // in the future included), in their order.
    static std::vector<KopyaBilgisi> sonOtuzGun(const std::vector<KopyaBilgisi>& gecmis, double simdi);
    // The replaced items that still stand beside a restored one and are older than 30 days.
    static int eskiKopyalar(const QList<GeriYukleme>& kayitlar, double simdi);
    // The postponed row's text; the date joins the time when the postponement was not today.
    static QString ertelemeMetni(double erteleme, double simdi);

    explicit GenelBakis(Model& m, Parcalar parcalar = {}, QWidget* ust = nullptr);

    QToolBar* araclar() const { return araclar_; }
    // The stop confirmation while it is open.
    QMessageBox* durdurmaOnayi() const { return onay_; }

public slots:
    void yenile();

private:
    QWidget* ustSatirKur();
    void kurulumIstemiKur(QWidget* kutu);
    QWidget* kuruluIcerikKur(QWidget* sayfa);
    void durdurSor();

    Model& model_;
    Parcalar parcalar_;
    QToolBar* araclar_;
    QAction *yedekle_, *duraklat_, *devam_, *durdur_, *cikar_;
    QWidget* ertelemeBolmesi_;
    SimgeliEtiket* erteleme_;
    QPushButton* ertelemeYedekle_;
    QWidget* kurulumBolmesi_;
    QWidget* kuruluIcerik_;
    QWidget* sunucuBolmesi_ = nullptr;
    HizGrafigi* hizGrafigi_;
    QWidget* zamanBolmesi_;
    ZamanYeri* zaman_;
    QWidget* kaynakBolmesi_;
    KaynakBoyutlari* kaynaklar_;
    SimgeliEtiket* eskiKopyalar_;
    QPointer<QMessageBox> onay_;
};
