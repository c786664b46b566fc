#include "option_table.h"

const option::Descriptor optionTable[] = {
    {UNKNOWN, 0, "", "", option::Arg::None,
     "  a tool to create tape images out of binary files\n"
     "\n"
     "  usage:\n"
     "    cassforge [-r] input.bin output.tap\n"
     "      creates a headerless tape block\n"
     "    cassforge -b input.bin output.tap zxname [start]\n"
     "      creates a basic file that autostarts at line 'start'\n"
     "    cassforge -c input.bin output.tap zxname start\n"
     "      creates a code file that loads at address 'start'\n"
     "  options:"},
    {HELP, 0, "h", "help", option::Arg::None, "    -h, --help  \tprint usage and exit."},
    {BASIC, 0, "b", "basic", option::Arg::None, "    -b, --basic  \tcreate basic *.tap file."},
    {CODE, 0, "c", "code", option::Arg::None, "    -c, --code  \tcreate code *.tap file."},
    {RAW, 0, "r", "raw", option::Arg::None,
     "    -r, --raw  \tcreate a raw block, i.e. do not generate block id and checksum."},
    {0, 0, nullptr, nullptr, nullptr, nullptr},
};
