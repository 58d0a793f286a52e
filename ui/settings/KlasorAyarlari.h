#pragma once
// The Folders tab: the folders to back up, the rsync exclusion patterns and the script that runs
// before every backup (chosen only after an explicit approval, which is logged). Every change is
// written into the model's settings and saved at once.

#include "ui/settings/AyarlarOrtami.h"

#include <QWidget>
#include <optional>

class KisaltilmisEtiket;
class Model;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class KlasorAyarlari final : public QWidget {
    Q_OBJECT
public:
    KlasorAyarlari(Model& m, AyarlarOrtami o, QWidget* ust = nullptr);

    // The exclusion list an editor text stands for: split at line breaks, each piece trimmed of
    // white space, empty pieces left out, the order kept.
    static QStringList haricListesi(const QString& metin);

    // Fills the editor from the settings (as showing the tab does).
    void editoruDoldur();

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void ekle();
    void cikar();
    void onceSec();
    void haricDegisti();
    void yenile();

    Model& model_;
    AyarlarOrtami ortam_;
    std::optional<QString> secim_;
    QListWidget* liste_ = nullptr;
    QToolButton* cikar_ = nullptr;
    QLabel* durumNotu_ = nullptr; // shown while a source holds the state folder
    QPlainTextEdit* haric_ = nullptr;
    KisaltilmisEtiket* onceYolu_ = nullptr;
    QPushButton* onceKaldir_ = nullptr;
    QStringList gosterilen_;
};
