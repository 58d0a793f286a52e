#pragma once
// The Restore page: the timeline of dated copies, the browsed copy's folder tree (or the results of
// a name search in it) and the version panel of the selected item. It browses only while the image
// is attached (unlocked read-only by this process, or by the agent during a backup); otherwise it
// shows the locked state with the unlock button. Folders are listed, searched and the versions
// found on worker threads; the image is never written here.

#include "core/ArkaIs.h"
#include "core/Surum.h"
#include "core/Dugum.h"

#include <QList>
#include <QModelIndex>
#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

class DugumModeli;
class Model;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeView;
class SurumPaneli;
class ZamanCizelgesi;

class GeriYukleGorunumu final : public QWidget {
    Q_OBJECT
public:
    explicit GeriYukleGorunumu(Model& model, QWidget* ust = nullptr);

    // The browsed copy: the selected one, else the newest, else "".
    QString kopya() const;
    const std::optional<QString>& secim() const { return secim_; }
    void secimAta(const std::optional<QString>& secim);
    // The search results (none in tree mode) and whether a search waits or runs.
    const std::optional<std::vector<Dugum::Ptr>>& sonuclar() const { return sonuclar_; }
    bool ariyor() const { return ariyor_; }
    const QList<Surum>& surumler() const { return surumler_; }
    // Searches started (past their delay) so far.
    int aramaSayisi() const { return aramaSayisi_; }
    DugumModeli* agacModeli() const { return dugumModeli_; }
    // Moves the browsed copy one step older (-1) or newer (+1).
    void kaydir(int adim);

signals:
    // The versions of the selected item came back.
    void surumlerGeldi();
    // A search's results were shown.
    void aramaBitti();

private:
    QWidget* ustSatirKur();
    QWidget* gozatmaKur();
    void yenile();
    void kopyaDegisti();
    QSet<QString> acikKlasorler(const QModelIndex& ust = {}) const;
    void acikKalsin(const QString& id);
    void ara();
    void surumleriYukle();
    void sonuclariGoster();

    Model& model_;
    QString gosterilenKopya_;
    bool ilk_ = true;
    std::optional<QString> secim_;
    // Folders open in the copy shown before, opened again in this one as their parents are listed.
    QSet<QString> acilacak_;
    QList<Surum> surumler_;
    std::optional<std::vector<Dugum::Ptr>> sonuclar_;
    bool ariyor_ = false;
    int aramaSayisi_ = 0;
    ArkaIs aramaIsi_; // the name search of the text typed last
    ArkaIs surumIsi_; // the versions of the selected item

    QLabel* altBaslik_ = nullptr;
    QLineEdit* arama_ = nullptr;
    QWidget* olcekler_ = nullptr;
    QButtonGroup* olcekGrubu_ = nullptr;
    QToolButton* eski_ = nullptr;
    QToolButton* yeni_ = nullptr;
    QToolButton* kilitle_ = nullptr;
    QStackedWidget* durum_ = nullptr;
    QLabel* kilitAciklama_ = nullptr;
    QWidget* kilidiAc_ = nullptr;
    QWidget* aciliyor_ = nullptr;
    ZamanCizelgesi* cizelge_ = nullptr;
    QStackedWidget* gorunum_ = nullptr;
    QTreeView* agac_ = nullptr;
    DugumModeli* dugumModeli_ = nullptr;
    QListWidget* sonucListesi_ = nullptr;
    QLabel* sonucYok_ = nullptr;
    QLabel* suruyor_ = nullptr;
    QTimer* gecikme_ = nullptr;
    SurumPaneli* panel_ = nullptr;
    QObject* stres_ = nullptr; // the test harness's stress run over the browsed copy, when on
};
