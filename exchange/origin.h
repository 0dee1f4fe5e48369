// The line that says where an exported file comes from, for the comment at
// the top of a netlist or a formula file.
#pragma once

#include <string>

// "Zelvar 1.0.0: C1=1e-9 L1=1833.3333333333e-6 ... k12=0.6741998625 vc1=1":
// the version, then the texts of the ten element boxes and VC1(0) as typed,
// by option name, in UTF-8. A control character of a text (a line break
// given on the command line) is written as \xNN, so that the line stays one
// comment line in any of the files.
std::string OriginLine();
