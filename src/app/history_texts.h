#pragma once

#include <QString>
#include <vector>

#include "history/data_file_reader.h"

namespace vx {

// What could not be read of a data file, in the window's language.
QString ProblemText(const DataProblem& problem);
QString ProblemsText(const std::vector<DataProblem>& problems, const QString& separator);

}  // namespace vx
