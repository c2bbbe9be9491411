// Program entry of the window program.
#include "ui/ftnmain.h"

int main(int argc, char** argv) {
    return RunelMain(argc, argv);
}
