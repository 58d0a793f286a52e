#pragma once
// Thumbnails of files for the question page: an image file's picture scaled on a worker thread and
// kept by path, else the file type's icon, else a generic document icon. A request for a path that
// is not ready gives the placeholder at once and `hazir` later.

#include "core/ArkaIs.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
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
    static QIcon yerTutucu();

signals:
    void hazir(const QString& yol);

private:
    const int boyut_;
    QHash<QString, QIcon> onbellek_;
    QSet<QString> bekleyen_;
    QThreadPool havuz_;
    ArkaIs resimler_{&havuz_}; // the thumbnails being made, two at a time
};
