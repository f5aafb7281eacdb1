// Quarrow program entry point (placeholder until the main window exists).
#include <cstdio>

int main()
{
    std::puts("Quarrow 2.01: the BACnet stack is being built; the program window is not there yet.");
    return 0;
}
