#pragma once
// The "Log" page: the recent lines of the application's log, or the error output of the last
// backup, as selectable fixed-width text that follows the newest line. The technical lines (rsync's
// output and internal messages) stay hidden until the user shows them; the log file can be shown
// in the file manager. The lines are the model's (the last 500 of each file, read off the main
// thread); the page only reads them.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class Model;
class QLabel;
class QPlainTextEdit;
class QToolButton;

class GunlukGorunumu : public QWidget {
    Q_OBJECT
public:
    struct Satir {
        QString metin;        // as the user reads it: the log's escapes decoded
        bool ikincil = false; // drawn in the secondary colour
        bool operator==(const Satir&) const = default;
    };
    // The technical lines of the log (a forward of Gunluk::teknik).
    static bool teknik(const QString& satir);
    // The lines shown: the error output whole when `hatalar`, else the log, its technical lines
    // only when `teknikGoster`.
    static QList<Satir> gosterilen(const QStringList& gunluk, const QStringList& hatalar, bool teknikGoster,
                                   bool hatalarAcik);

    // Puts the lines into `metin`, one block each, the secondary ones in the secondary colour of
    // `palet`, the rest in its text colour.
    static void doldur(QPlainTextEdit* metin, const QList<Satir>& satirlar, const QPalette& palet);

    // `goster` reveals a file in the file manager; it is called off the main thread. None: the
    // desktop's file manager.
    explicit GunlukGorunumu(Model& m, std::function<void(const QString&)> goster = {},
                            QWidget* ust = nullptr);

    QPlainTextEdit* metin() const { return metin_; }
    const QList<Satir>& satirlar() const { return satirlar_; }

public slots:
    void yenile();

private:
    Model& model_;
    std::function<void(const QString&)> goster_;
    QToolButton *gunlukSec_, *hatalarSec_, *teknikGoster_, *dosyaGoster_;
    QPlainTextEdit* metin_;
    QLabel* bos_;
    QList<Satir> satirlar_;
    bool ilk_ = true;
};
