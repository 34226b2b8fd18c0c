/*
 * Prepares the process before the console is opened, then returns runCuepick's result as the exit
 * status.
 */
#include "console/console.hpp"
#include "menu.hpp"

int main(int argc, char** argv) {
  cuepick::prepareProcess();
  const std::vector<std::string> arguments = cuepick::commandLineArguments(argc, argv);
  const std::unique_ptr<cuepick::Console> console = cuepick::openConsole();
  return cuepick::runCuepick(arguments, *console, cuepick::openRomImage);
}
