// Saves the settings file at the path it is given again and again, each time with the next
// number under "saves" and a large member, until it is killed. It prints "saving" once the
// first save is done.
#include "config.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    vellumark::Settings settings = vellumark::config::DEFAULTS();
    settings["cookies"] = std::string(1 << 20, 'c'); // a save takes long enough to be hit
    for (long saves = 0;; ++saves) {
        settings["saves"] = saves;
        vellumark::config::save(settings, path);
        if (saves == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
