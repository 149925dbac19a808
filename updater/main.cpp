/*
 * Hands the joined arguments to the checker and exits with its result.
 */
#include "linuxplatform.h"

int main(int argc, char *argv[])
{
    verprobe::LinuxPlatform platform;
    return verprobe::run(verprobe::commandLineText(argc, argv), platform);
}
