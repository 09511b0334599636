// The process entry of Linux and web builds: hands over to the program's
// WinMain with the module's instance handle and the command line as one
// string, and exits with its result. exit() is what returning from main
// does; the web build needs it said, because there main has long returned
// to the browser by the time WinMain's loop ends (ASYNCIFY).
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  std::exit(WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT));
}
