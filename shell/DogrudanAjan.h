#pragma once
// The direct mode's agent starts, held by the window application: where no user service manager
// runs (asked once, on a worker, at launch), it watches the backup disk and starts the agent when
// the disk is mounted and on the schedule's period (DiskBekcisi). Where a service manager runs, the
// manager starts the agent and this does nothing.

#include <QObject>
#include <memory>

class DiskBekcisi;

class DogrudanAjan {
public:
    // Asks for the service manager; the answer comes back on the calling thread's event loop.
    DogrudanAjan();
    ~DogrudanAjan();

    // Stops watching the disk (before the process quits).
    void durdur();

private:
    QObject baglam_; // the answer's receiver: no answer arrives after this is gone
    std::unique_ptr<DiskBekcisi> bekci_;
};
