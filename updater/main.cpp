#include "linuxplatform.h"

#include <string>

int main(int argc, char *argv[])
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    verprobe::LinuxPlatform platform;
    return verprobe::run(commandLine, platform);
}
