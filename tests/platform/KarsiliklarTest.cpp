// Texts written with the Mac's words reach the user in this system's words, and nothing else changes.

#include "platform/Karsiliklar.h"

#include <gtest/gtest.h>

// Each row goes through Karsiliklar::metin once and the whole result is compared, so a word left
// over, a lost space or a changed full stop fails the row just as a wrong replacement does. The
// rows share no state, so their order is free and a new text needs only a new row.
TEST(KarsiliklarTest, MacWordsBecomeThisSystemsWords) {
    struct Durum {
        // Held as UTF-8 bytes, because some rows carry curly quotes, "›" or Turkish letters; %1
        // and %2 stand here unfilled and must come out unfilled too.
        const char* giren;
        const char* cikan;
    };
    // The same word turns out differently by its surroundings, so a change to one replacement can
    // break another row. "The Mac restarted." gives "This computer" with its capital, "another
    // Mac" gives "another computer", and "NOTE: Mac is" gains a "this". Likewise "System Settings
    // > Login Items" keeps a "Settings >" step, while the path through "General" shrinks to
    // "Startup Applications" alone. Rows with equal sides guard against replacing too much.
    const Durum durumlar[] = {
        // The unreadable-file advice speaks of permissions and owners, not of a privacy setting.
        {"macOS did not allow Ombrel to read them. Everything else is in the backup.",
         "Their permissions or their owner do not let Ombrel read them. Everything else is in the backup."},
        {"Turn on Full Disk Access for Dravik Ombrel in System Settings, then back up again. The next "
         "backup continues where it stopped.",
         "Check the permissions and the owner of these files (Properties in Files, or ls -l) so that your "
         "user can read them, then back up again. The next backup continues where it stopped."},
        {"Restored to Mac: %1, skipped (a file with that name exists): %2",
         "Restored to this computer: %1, skipped (a file with that name exists): %2"},
        {"Skipped (deleted on the Mac during the backup): %1",
         "Skipped (deleted on this computer during the backup): %1"},
        {"Check the cable and connect the disk directly to the Mac, not through a hub.",
         "Check the cable and connect the disk directly to this computer, not through a hub."},
        {"The Mac restarted.", "This computer restarted."},
        {"If this Mac is lost, only this password opens the backup on another Mac.",
         "If this computer is lost, only this password opens the backup on another computer."},
        {"On a new Mac these folders come back first", "On a new computer these folders come back first"},
        {"Show in Finder", "Show in Files"},
        {"The password is in the Keychain.", "The password is in the keyring."},
        {"Open System Settings > Login Items", "Open Settings > Startup Applications"},
        {"In System Settings › General › Login Items, check that it is allowed.",
         "In Startup Applications, check that it is allowed."},
        {"Unlock with Touch ID", "Unlock with your password"},
        {"Keep the icon in the Dock", "Keep the icon in the task bar"},
        {"updated for macOS", "updated for Linux"},
        // The window application's own texts: the permissions screen, About and the quit log.
        {"macOS lets you decide what an app may access.", "Linux lets you decide what an app may access."},
        {"Under “Allow in the Background”, turn on Dravik Ombrel.",
         "Under “Startup Applications”, turn on Dravik Ombrel."},
        {"Your files never leave this Mac and the backup disk.",
         "Your files never leave this computer and the backup disk."},
        {"to check for updates (app version and macOS version, no personal data).",
         "to check for updates (app version and Linux version, no personal data)."},
        {"NOTE: Mac is restarting or shutting down", "NOTE: this computer is restarting or shutting down"},
        // What stays: Full Disk Access, whole other words, texts without such words.
        {"Full Disk Access is off", "Full Disk Access is off"},
        {"MacBook, Machine, iMac, Docker, Finders", "MacBook, Machine, iMac, Docker, Finders"},
        {"Backup complete", "Backup complete"},
        {"Yedekleme tamamlandı", "Yedekleme tamamlandı"},
        {"", ""},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every broken row, each
    // named by its input text. Both sides are decoded with fromUtf8 so that the non-ASCII rows
    // compare as characters.
    for (const Durum& d : durumlar)
        EXPECT_EQ(Karsiliklar::metin(QString::fromUtf8(d.giren)), QString::fromUtf8(d.cikan)) << d.giren;
}
