// Prints the columns the console gives each argument, as cuepick's line
// editor measures them: one line each.
//
// Usage: measure_cells.exe TEXT...

#include <cstdio>

#include "platform/windows/cell_measure.hpp"
#include "platform/windows/text_conversion.hpp"

int wmain(int argc, wchar_t** argv) {
  cuepick::ConsoleCellMeasure measure;
  for (int i = 1; i < argc; ++i) {
    std::printf("%d\n", measure.columnsOf(cuepick::utf8FromWide(argv[i]).value_or("")));
  }
  return 0;
}
