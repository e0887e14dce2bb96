// Run by the configure step on the built-in song servers: the build stops
// on a server the game itself would refuse.
#include "songserverrule.h"

#include <cstdio>

int main(int argc, char **argv)
{
    int refused = 0;
    for (int i = 1; i < argc; ++i) {
        if (!songs::readSongServer(argv[i])) {
            std::printf("'%s' is not http://host or http://host:port (a port from 1 to 65535)\n", argv[i]);
            ++refused;
        }
    }
    return refused;
}
