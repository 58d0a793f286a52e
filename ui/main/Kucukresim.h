#pragma once
// Thumbnails of files for the question page: an image file's picture scaled on a worker thread and
// kept by path, else the file type's icon, else a generic document icon. A request for a path that
// is not ready gives the placeholder at once and `hazir` later; the thumbnails made while the
// window was busy are handed back together, in one `hazir`, when its event loop turns again.

#include "core/ArkaIs.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <optional>

class Kucukresim final : public QObject {
    Q_OBJECT
public:
    explicit Kucukresim(int boyut, QObject* ust = nullptr);
    ~Kucukresim() override;

    // The thumbnail of the file at `yol` (none: the placeholder); the placeholder until it is made.
    QIcon simge(const std::optional<QString>& yol);
    // The thumbnail of `yol` was made (or found to be none) and is in the cache.
    bool hazirMi(const QString& yol) const { return onbellek_.contains(yol); }
    int boyut() const { return boyut_; }
    // Waits until every thumbnail asked for has been made on the workers; their answers land when
    // the event loop turns (for tests and benchmarks).
    void isleriBekle() { havuz_.waitForDone(); }
    static QIcon yerTutucu();

signals:
    // These paths' thumbnails were made since the last `hazir`.
    void hazir(const QStringList& yollar);

private:
    void teslimEt();

    const int boyut_;
    QStringList hazirlar_; // made, not yet told
    QHash<QString, QIcon> onbellek_;
    QSet<QString> bekleyen_;
    QThreadPool havuz_;
    ArkaIs resimler_{&havuz_}; // the thumbnails being made, two at a time
};
