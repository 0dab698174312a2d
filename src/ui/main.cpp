/*
 * Hands the command line to runApp and returns its exit code.
 */
#include "ui/window/App.h"

int main(int argc, char** argv) {
    return sorvana::ui::runApp(argc, argv);
}
