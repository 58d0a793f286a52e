#pragma once
// The login item as an XDG autostart entry: "<label>.desktop" in $XDG_CONFIG_HOME/autostart, which
// the desktop session starts at login. The session reads it only then, so nothing is loaded now.

#include "platform/GirisOgesi.h"

#include <QHash>

class XdgGirisOgesi final : public GirisOgesi {
public:
    // `klasor` is the autostart folder.
    explicit XdgGirisOgesi(QString klasor) : klasor_(std::move(klasor)) {}

    QString yol(const QString& etiket) override;
    QByteArray istenen(const QString& etiket, const QString& calistirilabilir) override;
    bool guncel(const QString& etiket, const QString& calistirilabilir) override;
    std::optional<QString> yaz(const QString& etiket, const QString& calistirilabilir) override;
    void bosalt(const QString& etiket) override;
    bool izinli(const QString& etiket) override;

    // $XDG_CONFIG_HOME (when absolute, else ~/.config) + "/autostart".
    static QString varsayilanKlasor();

    // One argument of an Exec line as a desktop file stores it: in double quotes with `"`, `` ` ``,
    // `$` and `\` escaped, `%` doubled, then the file's own escapes (`\` doubled, line breaks and
    // tabs as `\n`, `\t`), so that any path reaches the program as one argument, unchanged.
    static QString execArgumani(const QString& arguman);

    // The entries of the "[Desktop Entry]" group: comments, blank lines and other groups left out,
    // blanks around "=" dropped. Empty for a text without that group.
    static QHash<QString, QString> girdiler(const QByteArray& metin);

private:
    QString klasor_;
};
