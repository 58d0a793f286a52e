#pragma once
// The card of the off-site copy on the overview: the live progress of a server run, or the state of
// the last one (last success, its explanation, the repository's size, the server's free space, the
// last check), an icon coloured by how current the server copy is, and "Back Up to Server Now".
// Holds nothing of its own but its request whether a repository password is stored (SunucuIstekleri):
// everything else is read from the model on each of its changes.

#include "app/model/SunucuIstekleri.h"
#include "server/SunucuDurum.h"
#include "server/SunucuIlerleme.h"

#include <QFrame>
#include <functional>
#include <optional>

class Model;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class SunucuKarti final : public QFrame {
    Q_OBJECT

public:
    enum class Renk { ikincil, kirmizi, turuncu, yesil };

    // `simdi` gives the current time in seconds since 1970 (the system's clock when empty).
    explicit SunucuKarti(Model& m, std::function<double()> simdi = {}, QWidget* ust = nullptr);

    // The text of a stage of the server run.
    static QString asamaAdi(SunucuAsamasi asama);
    // The colour of the icon: secondary without a success, red after a failed run, orange once the
    // last success is older than max(uyariSaat, 1) hours, else green.
    static Renk renk(const SunucuDurum& d, qint64 uyariSaat, double simdi);
    // The colour's word, as the icon's property "renk" holds it ("ikincil", "kirmizi", ...).
    static QString renkAdi(Renk r);

    // Redraws from the model. Called on every change the model announces.
    void yenile();

protected:
    void showEvent(QShowEvent* olay) override;

private:
    Model& model_;
    std::function<double()> simdi_;
    SunucuIstekleri istekler_; // asks the keyring whether the current repository has a password

    QLabel* ikon_;
    QWidget* ilerleme_;
    QLabel* asama_;
    bool durduruluyor_ = false; // a stop was sent and the run still reports progress
    QProgressBar* cubuk_;
    QLabel* baytlar_;
    QWidget* durum_;
    QLabel* baslik_;
    QLabel* aciklama_;
    QLabel* depo_;
    QLabel* bos_;
    QLabel* denetim_;
    QLabel* kapali_;
    QPushButton* yedekle_;
};
