// Entry point of the quib executable.
#include "app/app.h"

int main(int argc, char** argv) { QuibMain(argc, argv); }
