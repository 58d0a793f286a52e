#pragma once
// One entry of the installed-program inventory that every backup stores beside its recovery recipe:
// a desktop application, a Homebrew cask or formula, a Flatpak application or an apt package.

#include <QJsonValue>
#include <QString>
#include <optional>

struct Program {
    // Where the program came from; stored in JSON as the case name.
    enum class Kaynak {
        appStore, // an application with a store receipt (none on Linux; kept so old lists read)
        homebrew, // installed by a Homebrew cask, or a cask whose application was not found
        indirme,  // any other desktop application
        arac,     // a Homebrew formula installed on request
        flatpak,  // a Flatpak application
        apt,      // a Debian package marked as installed by hand
    };

    QString id; // "app:<path>", "cask:<token>", "formula:<full name>",
                // "flatpak:<application id>" or "apt:<package>"
    QString ad; // display name, the sort key
    Kaynak kaynak = Kaynak::indirme;
    std::optional<QString> yol;    // path of the application's desktop file; applications only
    std::optional<QString> kimlik; // desktop file id or Flatpak application id, when known
    std::optional<QString> surum;  // version text
    std::optional<QString> brew;   // cask token or formula full name
    bool elle = false;             // the user added this application by hand

    bool operator==(const Program&) const = default;

    // "id", "ad", "kaynak" and "elle" required; the optional keys may be missing. A wrong type or a
    // "kaynak" that names no source gives none.
    static std::optional<Program> fromJson(const QJsonValue& v);
    // The optional fields without a value are left out.
    QJsonValue toJson() const;

    // The localized label of `kaynak`.
    QString kaynakAdi() const;

    static QString kaynakMetni(Kaynak k);
    static std::optional<Kaynak> kaynakCoz(const QString& metin);
};
