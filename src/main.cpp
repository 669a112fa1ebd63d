/*
 * Passes the arguments to runApplication and returns its exit code.
 */
#include "app/application.h"

int main(int argc, char **argv) {
    return zv::runApplication(argc, argv);
}
