#include "console/Application.h"

int main(int argc, char** argv) { return zant::runConsole(argc, argv); }
