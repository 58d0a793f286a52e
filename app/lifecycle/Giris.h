#pragma once
// The program's entry: decides once, before any window, loop or thread exists, which role this
// process plays (password helper, command line, or the window application).

namespace Giris {

// Starts the window application and gives its exit status.
using UygulamaBaslatici = int (*)(int argc, char** argv);

// The process entry; returns only the window application's exit status.
int main(int argc, char** argv, UygulamaBaslatici uygulama);

// The password helper: when OMBREL_ASKPASS names a readable file, writes its bytes and a line feed
// to standard output and gives true (the process then ends with 0).
bool sifreYardimcisi();

} // namespace Giris
