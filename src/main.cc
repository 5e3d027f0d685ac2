/*
 * Passes the arguments to RealMain and exits with its result.
 */
#include "driver/program_run.h"

int main(int argc, char** argv) { return quorlen::RealMain(argc, argv); }
