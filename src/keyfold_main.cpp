/*
 * Hands the command line to program_entry and exits with its status.
 */
#include "program_entry.h"

int main(int argc, char** argv) { return keyfold::program_entry(argc, argv); }
