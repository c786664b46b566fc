#include <iostream>

#include "tape_tool.h"

int main(int argc, char** argv) { return runTapeTool(argc, const_cast<const char**>(argv), std::cout, systemFiles()); }
