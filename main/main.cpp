#include "main/m0ain.h"

int main(int argc, char** argv) { vorbix_main(argc, argv); }
