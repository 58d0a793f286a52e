#pragma once
// Following the mount table: a listener thread of its own waits on the table's file, which the
// kernel wakes at every mount and unmount (no busy loop, no timer), and tells of each change. What
// changed is read from the table (Baglamalar) by whoever is told.

#include <QString>
#include <functional>
#include <memory>
#include <thread>

class UyandirmaBorusu;

class BaglamaBekcisi {
public:
    struct Ayar {
        QString tablo;                    // the mount table's file; empty: this process's own
        std::function<void()> acmadan;    // before the table is opened (a look to compare with)
        std::function<void(bool)> acildi; // once: whether the table is followed (false: nothing follows)
        std::function<void()> degisti;    // after each change; changes close together may come as one
    };

    // Starts the listener. Every callback runs on the listener's thread, in the order above; one
    // may block (the next change is then told once it returns).
    explicit BaglamaBekcisi(Ayar ayar);
    // Wakes the listener and waits for it to end: no callback runs once this returns.
    ~BaglamaBekcisi();

    BaglamaBekcisi(const BaglamaBekcisi&) = delete;
    BaglamaBekcisi& operator=(const BaglamaBekcisi&) = delete;

private:
    std::unique_ptr<UyandirmaBorusu> dur_;
    std::thread dinleyici_;
};
