#pragma once
// The settings window: a tab view of General, Folders, History, Server and Recovery over the shared
// model, 560 by 480. It holds no backup state and has no Apply button: each tab saves every change
// at once.

#include "ui/settings/AyarlarOrtami.h"

#include <QWidget>

class Model;
class QTabWidget;

class AyarlarPenceresi final : public QWidget {
    Q_OBJECT
public:
    AyarlarPenceresi(Model& m, AyarlarOrtami o = {}, QWidget* ust = nullptr);
    QTabWidget* sekmeler() const { return sekmeler_; }

private:
    QTabWidget* sekmeler_;
};
