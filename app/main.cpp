#include "app/Giris.h"
#include "app/Uygulama.h"

int main(int argc, char** argv) {
    return Giris::main(argc, argv, Uygulama::calistir);
}
