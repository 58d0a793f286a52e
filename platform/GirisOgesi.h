#pragma once
// The login item: a file of the user's session that opens the application hidden ("--gizli") when
// the user logs in. On Linux an XDG autostart entry "$XDG_CONFIG_HOME/autostart/<label>.desktop"
// (a LaunchAgent on macOS). Whether to switch it, the recorded decision and the log stay with the
// caller.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class GirisOgesi {
public:
    virtual ~GirisOgesi() = default;

    // The item's file for `etiket`, an absolute path. The item is on when this file exists.
    virtual QString yol(const QString& etiket) = 0;

    // The file's wanted content: it starts `calistirilabilir` (absolute path) with "--gizli".
    virtual QByteArray istenen(const QString& etiket, const QString& calistirilabilir) = 0;

    // True when the file exists and holds the wanted entries (compared entry by entry, so that a
    // reordered or commented file still counts as current).
    virtual bool guncel(const QString& etiket, const QString& calistirilabilir) = 0;

    // Why the session could not start `calistirilabilir` at login (the text to show), or none.
    [[nodiscard]] virtual std::optional<QString> yolHatasi(const QString& calistirilabilir) {
        (void)calistirilabilir;
        return std::nullopt;
    }

    // Writes the wanted file atomically, creating its folder. The error's text on failure, and
    // then the previous file is whole; a path that yolHatasi refuses is never written.
    [[nodiscard]] virtual std::optional<QString> yaz(const QString& etiket,
                                                     const QString& calistirilabilir) = 0;

    // Unloads the item from the running session before its file goes (nothing to do on Linux,
    // where the session reads the file only at login).
    virtual void bosalt(const QString& etiket) = 0;

    // False only while the system holds the item for the user's approval (never on Linux).
    virtual bool izinli(const QString& etiket) = 0;
};

namespace GirisOgeleri {

// The session's login items (XDG autostart on Linux).
std::unique_ptr<GirisOgesi> sistem();

} // namespace GirisOgeleri
