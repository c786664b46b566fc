/*
 * Holds the rows that the option scanner searches and the text printed as help. The two are kept
 * in step by hand: a new option needs an OptionIndex ahead of OPTION_KINDS, a row, a larger array
 * size here and in the header, and a help line.
 */
#include "option_table.h"

const OptionRow optionTable[4] = {
    {HELP, 'h', "help"},
    {BASIC, 'b', "basic"},
    {CODE, 'c', "code"},
    {RAW, 'r', "raw"},
};

const char* const tapeToolHelp =
    "  a tool to create tape images out of binary files\n"
    "\n"
    "  usage:\n"
    "    cassforge [-r] input.bin output.tap\n"
    "      creates a headerless tape block\n"
    "    cassforge -b input.bin output.tap zxname [start]\n"
    "      creates a basic file that autostarts at line 'start'\n"
    "    cassforge -c input.bin output.tap zxname start\n"
    "      creates a code file that loads at address 'start'\n"
    "  options:\n"
    "    -h, --help   print usage and exit.\n"
    "    -b, --basic  create basic *.tap file.\n"
    "    -c, --code   create code *.tap file.\n"
    "    -r, --raw    create a raw block, i.e. do not generate block id and checksum.\n";
