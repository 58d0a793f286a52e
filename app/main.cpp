/*
 * Leaves the choice of role to Giris::main, passing the window starter along.
 */
#include "app/Giris.h"
#include "app/gui/Uygulama.h"

int main(int argc, char** argv) {
    return Giris::main(argc, argv, Uygulama::calistir);
}
