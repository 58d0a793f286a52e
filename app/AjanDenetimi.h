#pragma once
// What the window process asks of the background agent: whether it may touch the agent's jobs at
// all, whether the application has finished launching, whether the agent is installed, installing
// and removing it, and starting one run now. The model calls nothing else of the agent, so the
// installer can change behind this seam.

#include "platform/AjanServisi.h"
#include "platform/Calistirici.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class AjanDenetimi {
public:
    virtual ~AjanDenetimi() = default;

    // This process may change the agent's jobs (never a test run on the product's own identifier).
    virtual bool dokunulur() = 0;
    // The application has finished launching.
    virtual bool hazir() = 0;
    // The agent is installed for this executable.
    virtual bool kurulu() = 0;
    // Installs (or repairs) the agent; the error's text on failure. Blocks on the service manager.
    virtual std::optional<QString> kur() = 0;
    // Removes the agent's jobs. Blocks on the service manager.
    virtual void kaldir() = 0;
    // Starts one agent run now without waiting for it (a kickstart): the starter's exit status and
    // output. Whether the run took a request is judged by the caller, from its marker.
    virtual Sonuc baslat() = 0;
};

// The agent on the platform's agent service, labelled Yol::ajanEtiketi(). Installing loads the
// job from its unit files (`kurucu`, when given, writes them first and decides instead); without
// a service manager (the direct mode) a run is this executable with "--ajan", started detached in
// a session of its own. The guard is the test-mode rule: outside test mode always; in test mode
// only with OMBREL_AJAN_DENE under an identifier other than the product's.
class ServisAjanDenetimi final : public AjanDenetimi {
public:
    explicit ServisAjanDenetimi(AjanServisi& servis);

    std::function<std::optional<QString>()> kurucu; // the installer; empty: load the job as it stands
    std::function<bool()> dokunma;                  // the guard; empty: the test-mode rule above

    // Marks the application as launched; hazir() is false until then.
    void hazirOldu() { hazir_ = true; }

    bool dokunulur() override;
    bool hazir() override { return hazir_; }
    bool kurulu() override;
    std::optional<QString> kur() override;
    void kaldir() override;
    Sonuc baslat() override;

private:
    AjanServisi& servis_;
    std::atomic<bool> hazir_{false};
};

// The direct mode's start of one agent run: `program` with "--ajan", detached in a session of its
// own, so that it outlives the window; reaped in the background. Status 0, or 127 with the reason.
Sonuc ajaniDogrudanBaslat(const QString& program);
