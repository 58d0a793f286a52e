#pragma once
// The Replaced Items page: the restore records whose kept items still wait, with undo (the kept
// item back in place, the restored version to the Trash), moving kept items to the Trash after a
// confirmation, and showing them in the file manager. The work is the model's.

#include <QSet>
#include <QWidget>
#include <functional>

class KayitModeli;
class Model;
class QStackedWidget;
class QTableView;
class QToolButton;

class KopyalarGorunumu final : public QWidget {
    Q_OBJECT
public:
    // `goster` reveals paths in the file manager (Masaustu::dosyayiGoster by default); `simdi` the
    // clock of the ages.
    explicit KopyalarGorunumu(Model& model, std::function<void(const QStringList&)> goster = {},
                              std::function<double()> simdi = {}, QWidget* ust = nullptr);

    // The selected records (only rows on show).
    const QSet<QString>& secim() const { return secim_; }
    void secimAta(const QSet<QString>& secim);
    // Every id of the set can be undone or trashed; an empty set never.
    bool hepsiEtkin(const QSet<QString>& idler) const;
    // The records for which a menu opened on `satir` acts: the selection when the row belongs to
    // it, else that row alone, none outside the rows.
    QSet<QString> menuKumesi(int satir) const;
    KayitModeli* kayitModeli() const { return kayitModeli_; }
    // Opens the confirmation of moving the selection's kept copies to the Trash.
    void copeOnayla();

private:
    QWidget* araclarKur();
    void menuAc(const QPoint& nokta);
    void yenile();
    void dugmeleriYenile();
    void gosterIdler(const QSet<QString>& idler);

    Model& model_;
    std::function<void(const QStringList&)> goster_;
    bool hepsi_ = false;
    QSet<QString> secim_;
    KayitModeli* kayitModeli_ = nullptr;
    QStackedWidget* sayfalar_ = nullptr;
    QTableView* tablo_ = nullptr;
    QToolButton* bitenler_ = nullptr;
    QToolButton* gosterDugmesi_ = nullptr;
    QToolButton* geriAl_ = nullptr;
    QToolButton* copeAt_ = nullptr;
};
