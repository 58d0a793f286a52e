#pragma once
// The direct mode's trigger of the background agent. Without a user service manager nothing starts
// the agent when the backup disk is mounted or on the server backup's schedule, so the running
// window application does: it waits for the mount table to change (poll() on the mount table file
// reports every change; no busy loop), asks whether the backup volume is now mounted, and starts
// one agent run when it has just come; and it starts one on the schedule's period as well. A volume
// is told apart by its mount (the mount table's mount id), so that an unplug and a replug between
// two looks still count as a new mount.

#include <QObject>
#include <QTimer>
#include <functional>
#include <atomic>
#include <memory>
#include <thread>

class DiskBekcisi : public QObject {
    Q_OBJECT
public:
    struct Ayar {
        QString bagTablosu = QStringLiteral("/proc/self/mountinfo");
        std::function<QString()>
            diskKimligi;                   // the backup volume's mount, empty while it is away; on a worker
        std::function<void()> ajaniBaslat; // starts one agent run, detached; on a worker
        int aralikMs = 15 * 60 * 1000;     // the schedule's period
    };

    explicit DiskBekcisi(Ayar ayar, QObject* ust = nullptr);
    ~DiskBekcisi() override;

    // The identity of the mount at `noktasi` in a mount table's text: its mount id and mount point,
    // empty when nothing is mounted there.
    static QString baglamaKimligi(const QByteArray& tablo, const QString& noktasi);

    // False when the mount table could not be opened (then only the period starts the agent).
    bool izliyor() const { return fd_ >= 0; }

signals:
    // An agent run was started: "disk" (the volume came) or "zaman" (the period).
    void baslatildi(const QString& neden);
    // A look at the mount table after a change found the volume's mount `kimlik` (empty: away).
    void bakildi(const QString& kimlik);

private:
    void bak();
    void baslat(const QString& neden);

    Ayar ayar_;
    int fd_ = -1;
    int dur_[2] = {-1, -1}; // the listener's stop: closing the write end wakes it
    std::thread dinleyici_;
    QTimer zaman_;
    QString onceki_;         // the mount seen last
    bool bakiliyor_ = false; // a look is out; a change meanwhile looks once more after it
    bool yeniden_ = false;
    // Changes the listener has seen, counted at once on its thread: a look during which it grew
    // may have read the table before the change.
    std::shared_ptr<std::atomic<int>> degisim_ = std::make_shared<std::atomic<int>>(0);
};
