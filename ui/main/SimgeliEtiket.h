#pragma once
// A label with a symbol before its text, both in one colour: the status lines, the figures' captions
// and the section titles of the main window. The text wraps rather than being cut.

#include "ui/main/Renk.h"
#include "ui/main/Yazi.h"

#include <QWidget>

class QLabel;

class SimgeliEtiket : public QWidget {
    Q_OBJECT
public:
    explicit SimgeliEtiket(QWidget* ust = nullptr, Yazi::Stil stil = Yazi::Stil::govde, bool kalin = false);

    // Shows the text and the symbol in the colour of `rol`; the text's colour too unless
    // `yalnizSimge`. Cheap when nothing changed.
    void ayarla(const QString& metin, const QString& simge, Renk::Rol rol, bool yalnizSimge = false);

    // Draws the symbol again (after someone drew over it).
    void yenidenCiz();

    QString metin() const;
    QString simge() const { return simge_; }
    Renk::Rol rol() const { return rol_; }
    QLabel* metinEtiketi() const { return metin_; }

protected:
    void changeEvent(QEvent* olay) override;

private:
    void ciz();

    QLabel* simgeEtiketi_;
    QLabel* metin_;
    Yazi::Stil stil_;
    bool kalin_;
    QString simge_;
    Renk::Rol rol_ = Renk::Rol::birincil;
    bool yalnizSimge_ = false;
};
