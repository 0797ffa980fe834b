/*
 * Hands argc and argv to process_entry, which never returns, so main needs no return statement.
 */
#include "lib/startup.h"

int main(int argc, char** argv) { veltrix::process_entry(argc, argv); }
