#pragma once
// The page "Restore from Server": the repository's snapshots newest first, the folders of the chosen
// snapshot, and one item brought back either in place (the current item is kept beside it and
// recorded with the replaced items) or as a copy into a chosen folder. Listing and restoring are
// requests of SunucuIstekleri; the page holds only what it shows.

#include "app/model/SunucuIstekleri.h"
#include "server/Snapshot.h"
#include "server/SunucuOge.h"
#include "ui/server/SunucuIslemleri.h"

#include <QList>
#include <QWidget>
#include <optional>

class Model;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

class SunucuGeriYukle final : public QWidget {
    Q_OBJECT

public:
    explicit SunucuGeriYukle(Model& m, SunucuIslemleri islemler = {}, QWidget* ust = nullptr);

    // Loads the snapshot list; runs on every appearance of the page.
    void yukle();
    // Shows the folder `klasor` of `snapshot`.
    void ac(const Snapshot& snapshot, const QString& klasor);
    // "Replace" and "Save As…" with the open snapshot and the selected item.
    void yerineKoy();
    void farkliKaydet();

    // The source-relative path ("<source name>/<rest>") of a path in a snapshot: the first source
    // folder that is a prefix of it followed by "/"; none when no source holds it (a source folder
    // itself included).
    std::optional<QString> rel(const QString& yol) const;
    // The folder the up button opens: none when no snapshot is open or the folder is the deepest one
    // that holds all of the snapshot's paths (the path itself when it has one).
    std::optional<QString> ust() const;

    const std::optional<QList<Snapshot>>& liste() const { return istekler_.liste(); }
    const QString& klasor() const { return istekler_.klasor(); }
    const std::optional<QList<SunucuOge>>& icerik() const { return istekler_.icerik(); }
    const std::optional<QString>& hata() const { return istekler_.hata(); }
    bool calisiyor() const { return istekler_.calisiyor(); }

signals:
    // A piece of background work has come back and been shown.
    void isBitti();

protected:
    void showEvent(QShowEvent* olay) override;

private:
    QWidget* listeKur();
    QWidget* secimYokKur();
    QWidget* snapshotAcikKur();
    void baglan();
    const Snapshot* snapshot() const;
    void secildi();
    void durumGuncelle();
    void listeGoster();
    void icerikGoster();

    Model& model_;
    SunucuIslemleri islemler_;
    SunucuIstekleri istekler_;
    std::optional<QString> secili_;
    std::optional<QString> oge_;

    QStackedWidget* sol_;
    QListWidget* snapshotlar_;
    QStackedWidget* sag_;
    QLabel* bosAciklama_;
    QToolButton* yukari_;
    QLabel* klasorYolu_;
    QStackedWidget* klasorYigini_;
    QListWidget* ogeler_;
    QLabel* hataEtiketi_;
    QProgressBar* donen_;
    QPushButton* farkliKaydet_;
    QPushButton* yerineKoy_;
    QTimer* yenidenDene_;
};
