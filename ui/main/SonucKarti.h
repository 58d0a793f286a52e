#pragma once
// The card of the last backup's result, shown in the overview's progress section while the engine
// is idle: the outcome's symbol and colour, the title, the explanation, the advice and the time, and
// a "Details" disclosure with the skipped items and the technical error text. Closed each time it
// is made.

#include "engine/YedekSonucu.h"
#include "ui/main/Renk.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;
class SimgeliEtiket;

class SonucKarti : public QWidget {
    Q_OBJECT
public:
    static Renk::Rol renk(SonucTuru tur);
    static QString simge(SonucTuru tur);
    // The outcome's colour, but the primary colour where that is the secondary one.
    static Renk::Rol oneriRengi(SonucTuru tur);
    // The skipped items the card lists: the first 50.
    static QStringList listelenen(const QStringList& atlanan);
    // The end of the technical text the card shows: its last 3000 characters, cut between two
    // whole characters (never inside a surrogate pair or a combining sequence).
    static QString teknikSonu(const QString& teknik);

    explicit SonucKarti(const YedekSonucu& s, QWidget* ust = nullptr);

    const YedekSonucu& sonuc() const { return s_; }
    bool acik() const;

private:
    YedekSonucu s_;
    QToolButton* ayrinti_ = nullptr;
    QWidget* icerik_ = nullptr;
};
