/*
 * Hands the arguments and the window application's start to Giris::main.
 */
#include "app/lifecycle/Giris.h"
#include "shell/Uygulama.h"

int main(int argc, char** argv) {
    return Giris::main(argc, argv, Uygulama::calistir);
}
