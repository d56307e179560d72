#pragma once

// The rule list's batch figures: writing the rule data file of 100,000 pending rules against
// one fwrite of the same bytes, and the duplicate check of one added rule against them.

#include <QtGlobal>

namespace Bench {

struct RuleFigures
{
    qint64 fileBytes = 0;
    double saveMs = 0;       // SaveDataToFile, best of several runs
    double markMs = 0;       // marking every row through the screen (its line kept ready)
    double saveUnkeptMs = 0; // SaveDataToFile with no line kept (rows restored from a batch)
    double fwriteMs = 0;     // fopen, one fwrite of the file's bytes, fclose; best of several
    double dupCheckUs = 0;   // median over many checks
};

RuleFigures ruleFigures(int rows);

} // namespace Bench
