#pragma once
// What the window process asks of the background agent: whether it may touch the agent's jobs at
// all, whether the application has finished launching, whether the agent is installed, installing
// and removing it, and starting one run now. The model calls nothing else of the agent, so tests
// can hold it.

#include "app/agent/KurulumAjan.h"
#include "platform/Calistirici.h"

#include <QString>
#include <optional>

class AjanDenetimi {
public:
    virtual ~AjanDenetimi() = default;

    // This process may change the agent's jobs (never a test run on the product's own identifier).
    virtual bool dokunulur() = 0;
    // The application has finished launching. Main thread.
    virtual bool hazir() = 0;
    // The agent is installed for this executable.
    virtual bool kurulu() = 0;
    // Installs (or repairs) the agent; the error's text on failure. Blocks on the service manager.
    [[nodiscard]] virtual std::optional<QString> kur() = 0;
    // Removes the agent's jobs. Blocks on the service manager.
    virtual void kaldir() = 0;
    // Starts one agent run now without waiting for it (a kickstart): the starter's exit status and
    // output. Whether the run took a request is judged by the caller, from its marker.
    virtual Sonuc baslat() = 0;
};

// The agent as the installer keeps it (Kurulum, on `ortam`): the service manager's job, or in the
// direct mode a run of "--ajan" started detached in a session of its own.
class KurulumAjanDenetimi final : public AjanDenetimi {
public:
    explicit KurulumAjanDenetimi(Kurulum::AjanOrtami ortam = Kurulum::sistemAjanOrtami());

    const Kurulum::AjanOrtami& ortam() const { return ortam_; }

    bool dokunulur() override;
    bool hazir() override;
    bool kurulu() override;
    [[nodiscard]] std::optional<QString> kur() override;
    void kaldir() override;
    Sonuc baslat() override;

private:
    Kurulum::AjanOrtami ortam_;
};
