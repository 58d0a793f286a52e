#pragma once
// The restore group's pieces of the main window: the Restore and Replaced Items pages, the backup
// question and the overview's compact timeline, handed to the window's shell.

#include "ui/main/AnaPencere.h"

namespace Sayfalar {

// Fills the shell's pieces with the restore group's views; a section they do not serve (the
// server's) keeps the page `parcalar` already had, or the shell's stand-in.
void ekle(AnaPencere::Parcalar& parcalar);

} // namespace Sayfalar
