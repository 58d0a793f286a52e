#pragma once
// The root of the main window. It shows a spinner until the model has measured the permissions
// once, the permissions screen while one is missing, and otherwise the sidebar of sections beside
// the selected section's page. Over that page it presents the backup question, the What's New
// sheet, every message of the model as an alert, and once the offer to open at login. It keeps no
// state of its own: the section, the sheets and the messages are the model's.

#include "app/model/Bolum.h"
#include "core/GeriYukleme.h"
#include "ui/main/GenelBakis.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class Model;
class QListWidget;
class QSplitter;
class QStackedWidget;

class AnaPencere : public QWidget {
    Q_OBJECT
public:
    // The pieces other windows provide. Any left out is replaced by a plain stand-in.
    struct Parcalar {
        std::function<QWidget*(Model&, QWidget*)> izinEkrani;        // the permissions screen
        std::function<QWidget*(Model&, Bolum, QWidget*)> sayfa;      // Restore, server, Replaced Items
        std::function<QDialog*(Model&, QWidget*)> soruSayfasi;       // the backup question
        std::function<QDialog*(Model&, QWidget*)> yeniliklerSayfasi; // What's New
        std::function<void(const QString&)> dosyaGoster;             // the log's "Show in Files"
        GenelBakis::Parcalar genel;                                  // the overview's pieces
    };

    // The sidebar's rows: every section, the server's only while the server is set up.
    static QList<Bolum> satirlar(bool sunucuTanimli);
    // The Replaced Items badge: restores that still stand with the replaced item kept beside them.
    static int rozet(const QList<GeriYukleme>& kayitlar);

    // What the window shows as a whole.
    enum class Kok { bekleme, izinler, icerik };
    // A question that waits for its answer comes first: the run that asks it holds the disk, and
    // nothing on the permissions screen can be done until it is answered.
    static Kok kok(bool izinOlculdu, bool izinlerTamam, bool soruBekliyor = false);

    explicit AnaPencere(Model& m, Parcalar parcalar = {}, QWidget* ust = nullptr);
    ~AnaPencere() override;

    Kok gosterilen() const;
    QListWidget* kenarCubugu() const { return kenar_; }
    QWidget* sayfa() const { return sayfa_; }
    QDialog* soru() const { return soru_; }
    QDialog* yenilikler() const { return yenilikler_; }
    QMessageBox* mesajKutusu() const { return mesaj_; }
    QMessageBox* acilisTeklifi() const { return teklif_; }

protected:
    void showEvent(QShowEvent* olay) override;
    bool eventFilter(QObject* nesne, QEvent* olay) override;

private:
    void kokGuncelle();
    void kenarGuncelle();
    void sayfaGuncelle();
    void modallariGuncelle();
    QWidget* enUstteki();

    Model& model_;
    Parcalar parcalar_;
    QStackedWidget* yigin_;
    QWidget* bekleme_;
    QWidget* izin_;
    QSplitter* bolunmus_;
    QListWidget* kenar_;
    QWidget* detay_;
    QPointer<QWidget> sayfa_;
    Bolum sayfaBolumu_ = Bolum::genel;
    QPointer<QDialog> soru_;
    QPointer<QDialog> yenilikler_;
    QPointer<QMessageBox> mesaj_;
    QString gosterilenMesaj_;
    QPointer<QMessageBox> teklif_;
    bool kapaniyor_ = false;
};
