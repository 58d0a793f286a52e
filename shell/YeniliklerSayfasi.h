#pragma once
// The What's New sheet: the release notes of the running version, shown once after an update (and
// on request from the Help menu), over the main window.

#include <QDialog>

class YeniliklerSayfasi : public QDialog {
    Q_OBJECT
public:
    // `notlar`: the notes' text (Yenilikler::metin), empty when there are none.
    YeniliklerSayfasi(const QString& notlar, const QString& surumMetni, QWidget* ust = nullptr);
};
