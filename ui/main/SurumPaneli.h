#pragma once
// The version panel beside the restore browser: for the selected item a preview, its name and its
// place on this computer, its distinct versions across the dated copies, and three actions: open a
// temporary copy of a version, save it into another folder, and restore it in place after a
// confirmation. Restoring and saving go through the model, as the command line's do.

#include "core/ArkaIs.h"
#include "core/Surum.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class Model;
class Onizleme;
class QLabel;
class QListWidget;
class QMessageBox;
class QPushButton;
class QStackedWidget;

class SurumPaneli final : public QWidget {
    Q_OBJECT
public:
    // Opens a file with its default program (Masaustu::dosyaAc by default); false when none took it.
    // Called on a worker thread, as it may wait for the desktop's answer.
    using Acici = std::function<bool(const QString& yol)>;

    explicit SurumPaneli(Model& model, QWidget* ust = nullptr);

    // The item (its path relative to a copy, none for nothing selected), the browsed copy and the
    // item's versions, newest first. A new item forgets the version chosen for the previous one.
    void ayarla(const std::optional<QString>& rel, const QString& kopya, const QList<Surum>& surumler);
    // The version shown: the one chosen in the list, else the one the browsed copy holds.
    std::optional<Surum> secim() const;
    void aciciAta(Acici acici) { acici_ = std::move(acici); }

signals:
    // A temporary copy was made (its path) and handed to the opener.
    void kopyaAcildi(const QString& yol);

private:
    QWidget* aciklamaKur(QWidget* oge);
    void surumSecildi();
    void yenile();
    void kopyasiniAc(const QString& kopya, const QString& rel);
    void onayla();
    void soruAc(bool simdikiVar);

    Model& model_;
    Acici acici_;
    std::optional<QString> rel_;
    QString kopya_;
    QList<Surum> surumler_;
    std::optional<QString> secili_;
    ArkaIs simdiki_; // whether an item stands at the restore's place now, asked before the question

    QStackedWidget* sayfalar_ = nullptr;
    Onizleme* onizleme_ = nullptr;
    QLabel* klasorSimgesi_ = nullptr;
    QLabel* ad_ = nullptr;
    QLabel* yer_ = nullptr;
    QLabel* sayi_ = nullptr;
    QListWidget* liste_ = nullptr;
    QPushButton* ac_ = nullptr;
    QPushButton* kaydet_ = nullptr;
    QPushButton* geriYukle_ = nullptr;
};
