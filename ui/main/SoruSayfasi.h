#pragma once
// The backup question, shown as a window-modal sheet while the agent waits for an answer: the plain
// view when the summary lists no deleted file, else the deleted-files view with a table and a
// thumbnail grid in which the user marks files to bring back. Every answer is one Model::karar,
// which writes the agent's decision file and closes the sheet; nothing else closes it.

#include "engine/Ozet.h"

#include <QDialog>
#include <QSet>
#include <functional>
#include <optional>

class Kucukresim;
class Model;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;
class SilinenModeli;

class SoruSayfasi final : public QDialog {
    Q_OBJECT
public:
    // Opens a file with its default program (Masaustu::dosyaAc by default); false when none took it.
    // Called on a worker thread, as it may wait for the desktop's answer.
    using Acici = std::function<bool(const QString& yol)>;

    // The grid shows first when OMBREL_IZGARA is set (whatever its value).
    explicit SoruSayfasi(Model& model, QWidget* ust = nullptr);

    // The files marked to bring back (built on each call) and their number, and the grid (true) or
    // the table on show.
    QSet<qint64> sec() const;
    qsizetype isaretAdet() const;
    bool izgara() const { return izgara_; }
    void izgaraAta(bool izgara);
    // The rows selected in the table, by the files' indexes.
    QSet<qint64> secili() const;
    // Opens temporary copies of the selected rows' files from the last backup.
    void kopyasiniAc();
    void aciciAta(Acici acici) { acici_ = std::move(acici); }

    // "Not Now" answers.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* olay) override;

private:
    void kur();
    void sadeKur(const Ozet& o, QVBoxLayout* d, QVBoxLayout* yazilar, QLabel* simge, QPushButton* simdiDegil);
    QHBoxLayout* kipKur();
    QStackedWidget* gorunumKur();
    QHBoxLayout* altSatirKur(QPushButton* simdiDegil);
    void cevapla(int islem);
    void altSatiriYenile();

    Model& model_;
    Acici acici_;
    bool izgara_ = false;
    bool silmeli_ = false;
    bool cevaplandi_ = false;
    Kucukresim* kucuk_ = nullptr;
    Kucukresim* buyuk_ = nullptr;
    SilinenModeli* silinenModeli_ = nullptr;
    QStackedWidget* gorunum_ = nullptr;
    QTableView* tablo_ = nullptr;
    QListView* izgaraGorunumu_ = nullptr;
    QToolButton* listeDugmesi_ = nullptr;
    QToolButton* izgaraDugmesi_ = nullptr;
    QPushButton* isaretle_ = nullptr;
    QPushButton* onayla_ = nullptr;
    QLabel* ipucu_ = nullptr;
    QWidget* icerik_ = nullptr;
    quint64 kurulanSurum_ = 0; // the summary's version and the last backup's text the page was built for
    QString kurulanSon_;
};
