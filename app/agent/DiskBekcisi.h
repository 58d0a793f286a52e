#pragma once
// The direct mode's trigger of the background agent. Without a user service manager nothing starts
// the agent when the backup disk is mounted or on the server backup's schedule, so the running
// window application does: it waits for the mount table to change (BaglamaBekcisi; no busy loop),
// asks whether the backup volume is now mounted, and starts one agent run when it has just come;
// and it starts one on the schedule's period as well. A volume is told apart by its mount (the
// mount table's mount id), so that an unplug and a replug between two looks still count as a new
// mount.

#include "platform/Baglamalar.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <atomic>
#include <memory>
#include <vector>

class BaglamaBekcisi;

class DiskBekcisi : public QObject {
    Q_OBJECT
public:
    struct Ayar {
        QString bagTablosu; // the mount table's file; empty: this process's own
        std::function<QString()>
            diskKimligi;                   // the backup volume's mount, empty while it is away; on a worker
        std::function<void()> ajaniBaslat; // starts one agent run, detached; on a worker, ended
                                           // before this watcher is
        int aralikMs = 15 * 60 * 1000;     // the schedule's period
    };

    explicit DiskBekcisi(Ayar ayar, QObject* ust = nullptr);
    ~DiskBekcisi() override;

    // The identity of the mount at `noktasi` in a mount table: its mount id and mount point, empty
    // when nothing is mounted there.
    static QString baglamaKimligi(const std::vector<Baglama>& tablo, const QString& noktasi);

    // After hazir(): whether the mount table is watched (when it cannot be opened, only the period
    // starts the agent).
    bool izliyor() const { return hazir_ && *acik_; }
    bool hazirMi() const { return hazir_; }

signals:
    // The first look is done; changes from here on are followed.
    void hazir();
    // An agent run was started: "disk" (the volume came) or "zaman" (the period).
    void baslatildi(const QString& neden);
    // A look after a change found the volume's mount `kimlik` (empty: away).
    void bakildi(const QString& kimlik);

private:
    void ilk(const QString& once, const QString& simdi);
    void gordu(const QString& kimlik);
    void baslat(const QString& neden);

    Ayar ayar_;
    QTimer zaman_;
    QString onceki_; // the mount seen last
    bool hazir_ = false;
    std::shared_ptr<std::atomic<bool>> acik_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<BaglamaBekcisi> bekci_;
    QThreadPool baslatmalar_; // the starts still running, waited for at the end
};
